// The host ports of both front ends.
#include "corvel/host/host_ports.h"

#include "corvel/host/linux_parallel_port.h"
#include "corvel/host/qt_serial_port.h"

#include <QCoreApplication>
#include <clocale>
#include <optional>
#include <string>

namespace corvel {

struct HostPorts::Application {
    Application() {
        if (QCoreApplication::instance() != nullptr) return;
        // QCoreApplication adopts the user's locale; the run's output keeps the one it had.
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        application.emplace(argumentCount, arguments);
        std::setlocale(LC_ALL, locale.c_str());
    }

    // QCoreApplication keeps references to both for its lifetime.
    int argumentCount = 1;
    char programName[7] = "corvel";
    char* arguments[2] = {programName, nullptr};
    std::optional<QCoreApplication> application;
};

HostPorts::HostPorts()
    : application(std::make_unique<Application>()), device(std::make_unique<QtHostSerialPort>(paths)),
      serial(std::make_unique<SerialPortSwitch>(*device, paths,
                                                [this](const std::string& line) { notices.Post(line); })),
      parallel(std::make_unique<LinuxParallelPort>()) {}

HostPorts::~HostPorts() = default;

} // namespace corvel
