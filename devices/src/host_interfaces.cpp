// The serial port number to device path mapping, and the reading of a port's setting.
#include "corvel/devices/host_interfaces.h"

#include "corvel/core/text.h"

#include <algorithm>
#include <utility>

namespace corvel {

namespace {

// COM1-COM4; every other number names no port.
bool IsPortNumber(unsigned portNumber) {
    // Callers index with portNumber - 1, which for an unsigned 0 would wrap far past the array.
    return portNumber >= 1 && portNumber <= SerialPortPaths::PortCount;
}

} // namespace

// Case is ignored. Text that is neither "pty", "tcp" nor begins with "tcp:" returns the target as
// default-constructed, with no problem reported.
SerialPortTarget ParseSerialPortSetting(std::string_view setting) {
    SerialPortTarget target;
    if (EqualsIgnoringCase(setting, "pty")) {
        target.kind = SerialPortTarget::Kind::PseudoTerminal;
        return target;
    }
    // A bare "tcp" goes on to the port check, so it is reported as lacking a port.
    if (!StartsWithIgnoringCase(setting, "tcp:") && !EqualsIgnoringCase(setting, "tcp")) return target;
    // For "tcp", 3 characters long, the minimum gives an empty view; substr(4) would throw
    // std::out_of_range.
    const std::string_view digits = setting.substr(std::min<std::size_t>(setting.size(), 4));
    // Digits only: a blank or a sign before them is not counted among them.
    const LeadingNumber port = ReadLeadingNumber(digits, 10);
    // The digits must fill the whole rest: "tcp:80x" has 2 digits in 3 characters and is refused.
    // The upper limit keeps the cast to 16 bits lossless.
    if (port.digits != 0 && port.digits == digits.size() && port.value >= 1 && port.value <= 65535) {
        target.kind = SerialPortTarget::Kind::Tcp;
        target.tcpPort = static_cast<std::uint16_t>(port.value);
        return target;
    }
    target.kind = SerialPortTarget::Kind::Invalid;
    target.problem = std::string(setting) + " names no TCP port: write tcp:PORT with a PORT from 1 to 65535.";
    return target;
}

SerialPortPaths::SerialPortPaths() : paths(Defaults()) {}

std::array<std::string, SerialPortPaths::PortCount> SerialPortPaths::Defaults() {
    std::array<std::string, PortCount> defaults;
    for (unsigned port = 1; port <= PortCount; ++port)
        defaults[port - 1] = DefaultDevicePath(port);
    return defaults;
}

std::string SerialPortPaths::DevicePath(unsigned portNumber) const {
    return IsPortNumber(portNumber) ? paths[portNumber - 1] : std::string();
}

// A number that names no port is ignored, and the caller is not told.
void SerialPortPaths::SetDevicePath(unsigned portNumber, std::string path) {
    if (IsPortNumber(portNumber)) paths[portNumber - 1] = std::move(path);
}

std::string SerialPortPaths::Connection(unsigned portNumber) const {
    return IsPortNumber(portNumber) ? connections[portNumber - 1] : std::string();
}

// Connections are stored apart from device paths, so setting one leaves the other unchanged. The
// text is kept as given, without being parsed here.
void SerialPortPaths::SetConnection(unsigned portNumber, std::string text) {
    if (IsPortNumber(portNumber)) connections[portNumber - 1] = std::move(text);
}

std::string SerialPortPaths::DefaultDevicePath(unsigned portNumber) {
    return IsPortNumber(portNumber) ? "/dev/ttyS" + std::to_string(portNumber - 1) : std::string();
}

} // namespace corvel
