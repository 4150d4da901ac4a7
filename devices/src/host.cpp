// The serial port number to device path mapping.
#include "corvel/devices/host.h"

#include <utility>

namespace corvel {

SerialPortPaths::SerialPortPaths() : paths(Defaults()) {}

// Port numbers start at 1 and array slots at 0, so port 1 fills slot 0.
std::array<std::string, SerialPortPaths::PortCount> SerialPortPaths::Defaults() {
    std::array<std::string, PortCount> defaults;
    for (unsigned port = 1; port <= PortCount; ++port)
        defaults[port - 1] = DefaultDevicePath(port);
    return defaults;
}

std::string SerialPortPaths::DevicePath(unsigned portNumber) const {
    // Zero has to be turned away too: the number is unsigned, so 0 - 1 would wrap to a huge index.
    if (portNumber < 1 || portNumber > PortCount) return {};
    return paths[portNumber - 1];
}

void SerialPortPaths::SetDevicePath(unsigned portNumber, std::string path) {
    if (portNumber < 1 || portNumber > PortCount) return;
    paths[portNumber - 1] = std::move(path);
}

std::string SerialPortPaths::DefaultDevicePath(unsigned portNumber) {
    if (portNumber < 1 || portNumber > PortCount) return {};
    // Linux counts its serial devices from 0, so port 1 becomes /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

} // namespace corvel
