// The host's serial and parallel ports as both front ends make them: the serial port over
// QSerialPort with its COM device paths, or a pseudo-terminal or TCP bridge where a port's setting
// asks for one, and the parallel port over ppdev.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/host/notice_stream.h"
#include "corvel/host/serial_port_switch.h"

#include <memory>
#include <string>

namespace corvel {

class HostPorts {
public:
    // The ports of this host. QSerialPort watches its device with socket notifiers, which need an
    // application object on the thread: one is made here when the program has none yet (nothing
    // runs its event loop; the port is polled), leaving the process locale as it was.
    HostPorts();
    ~HostPorts();
    // The serial port keeps a reference to the paths: the ports stay where they were made.
    HostPorts(const HostPorts&) = delete;

    // The device path behind each COM number; the simulator fills it from the settings.
    SerialPortPaths& Paths() { return paths; }
    SerialPortSwitch& Serial() { return *serial; }
    HostParallelPort& Parallel() { return *parallel; }
    // Where the serial bridges' lines for the user go (a pseudo-terminal's path, a client that
    // came or went, a setting that cannot be used): standard error, "corvel: " before each,
    // unless a front end names another descriptor; written only as it takes them without waiting
    // (NoticeStream). Never a modal box: the machine runs on.
    void SetNoticeDescriptor(int descriptor) { notices.SetDescriptor(descriptor); }

private:
    // Destroyed last: the serial port's notifiers belong to it.
    struct Application;
    std::unique_ptr<Application> application;
    SerialPortPaths paths;
    std::unique_ptr<HostSerialPort> device;
    NoticeStream notices{2}; // outlives the bridges, which tell what they counted as they go
    std::unique_ptr<SerialPortSwitch> serial;
    std::unique_ptr<HostParallelPort> parallel;
};

} // namespace corvel
