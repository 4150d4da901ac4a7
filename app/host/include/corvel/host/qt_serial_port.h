// The host serial port on Linux, over QSerialPort. Port numbers 1-4 name the device paths of a
// SerialPortPaths (any path works, a pseudo-terminal included). The machine polls from one
// thread, so nothing here needs a running Qt event loop, and nothing waits for data.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/host/serial_pacing.h"

#include <chrono>
#include <memory>

class QSerialPort;

namespace corvel {

class QtHostSerialPort final : public HostSerialPort {
public:
    // Where an event loop runs (the window), Qt reads the port in the background; without a bound
    // a far end sending faster than the firmware reads would grow memory without end: Qt holds at
    // most serial_pacing::ReadBufferLimit bytes and the far end is held back. The other limits of
    // serial_pacing.h hold here as for every host port.
    static constexpr long long ReadBufferLimit = static_cast<long long>(serial_pacing::ReadBufferLimit);

    // A closed port that looks up device paths in `paths`, which must outlive it.
    explicit QtHostSerialPort(const SerialPortPaths& paths);
    ~QtHostSerialPort() override;
    QtHostSerialPort(const QtHostSerialPort&) = delete;
    QtHostSerialPort& operator=(const QtHostSerialPort&) = delete;

    bool Open(unsigned portNumber) override;
    bool IsOpen() const override;
    void Close() override;
    void ApplyLineSettings(const SerialLineSettings& settings) override;
    std::size_t ReadAvailable(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(std::uint8_t byte) override;
    SerialModemLines ReadModemLines() override;

    // Received bytes Qt holds for the machine, not yet read.
    std::size_t BufferedInput() const;

private:
    // Hands queued bytes to the driver without waiting.
    void FlushPending();
    // Closes the port when its device has gone (a read or resource error); forgets other errors.
    void CloseIfGone();

    const SerialPortPaths& devicePaths;
    std::unique_ptr<QSerialPort> port;
    serial_pacing::WriteStall stall;
    bool modemLinesSupported = true; // false once the open device said it has none
    bool lastInputPollEmpty = false;
    std::chrono::steady_clock::time_point lastInputPollTime;
    SerialModemLines lastModemLines;
    std::chrono::steady_clock::time_point lastModemLinePollTime;
    serial_pacing::OpenRetry retry;
};

} // namespace corvel
