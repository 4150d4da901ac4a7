// The host serial port the machine sees: each open looks at the setting of the port number
// chosen and goes to the serial device it names, or to the bridge ("pty", "tcp:PORT") it asks for.
// A bridge is made at its first open and kept while its port keeps that setting, so the
// pseudo-terminal's path and the listener stay the same across the machine's closes. A setting
// that cannot be bridged (a bad TCP port, one in use) is told once and leaves the port closed.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/host/serial_bridges.h"

#include <functional>
#include <memory>
#include <string>

namespace corvel {

class SerialPortSwitch final : public HostSerialPort {
public:
    // Opens devices through `device` and bridges itself; the paths come from `paths`, where the
    // bridges' connections are written for the user to see, and `notice` tells the user each
    // line (a bridge made, its far end, a setting that cannot be used). All must outlive it.
    SerialPortSwitch(HostSerialPort& device, SerialPortPaths& paths,
                     std::function<void(const std::string&)> notice);
    ~SerialPortSwitch() override;
    SerialPortSwitch(const SerialPortSwitch&) = delete;
    SerialPortSwitch& operator=(const SerialPortSwitch&) = delete;

    bool Open(unsigned portNumber) override;
    bool IsOpen() const override { return active != nullptr && active->IsOpen(); }
    void Close() override;
    void ApplyLineSettings(const SerialLineSettings& settings) override;
    std::size_t ReadAvailable(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(std::uint8_t byte) override;
    void FlushWrites() override;
    SerialModemLines ReadModemLines() override;

    // The bridge kept, if any (for tests).
    const SerialBridge* Bridge() const { return bridge.get(); }

private:
    // Makes the bridge `target` asks for port `portNumber`; none when it cannot, with the reason.
    std::unique_ptr<SerialBridge> MakeBridge(unsigned portNumber, const SerialPortTarget& target,
                                             std::string& problem);
    void DropBridge();

    HostSerialPort& device;
    SerialPortPaths& paths;
    std::function<void(const std::string&)> notice;
    HostSerialPort* active = nullptr; // the port the machine opened last
    std::unique_ptr<SerialBridge> bridge;
    unsigned bridgePort = 0;
    std::string bridgeSetting;
    // The setting whose bridge could not be made: told once, tried again after a pause.
    serial_pacing::OpenRetry retry;
};

} // namespace corvel
