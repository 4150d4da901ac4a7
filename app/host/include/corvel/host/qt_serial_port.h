// The host serial port on Linux, over QSerialPort. Port numbers 1-4 name the device paths of a
// SerialPortPaths (any path works, a pseudo-terminal included). The machine polls from one
// thread, so nothing here needs a running Qt event loop, and nothing waits for data.
#pragma once

#include "corvel/devices/host.h"

#include <chrono>
#include <memory>

class QSerialPort;

namespace corvel {

class QtHostSerialPort final : public HostSerialPort {
public:
    // Bytes the port may hold unsent before a write waits for the line; a slow line paces the
    // machine as a synchronous write would.
    static constexpr long long PendingWriteLimit = 4096;
    // The longest a write waits for the line to take bytes. A port that takes nothing in that
    // time is stalled: bytes written meanwhile are dropped, without waiting again, until it
    // takes bytes once more.
    static constexpr int WriteStallMilliseconds = 100;
    static constexpr std::chrono::milliseconds StalledLineRetryInterval{1};
    // After a failed open, opens of the same port fail at once for this long. Opening through
    // QSerialPort costs milliseconds (lock file, exclusive-access checks), and firmware polling
    // the status of a busy port would otherwise run at a few hundred accesses a second.
    static constexpr std::chrono::milliseconds OpenRetryInterval{50};
    // After a look at the device that found nothing, the next look waits this long: firmware
    // polls the status hundreds of thousands of times a second and each look is a system call.
    // A byte takes 87 microseconds on the line even at 115200 baud, so none waits noticeably.
    static constexpr std::chrono::microseconds InputPollInterval{100};
    // The modem lines change at human speed; a reading serves this long.
    static constexpr std::chrono::milliseconds ModemLinePollInterval{1};
    // The most received bytes held for the machine, as a UART's FIFO and its driver hold them.
    // Where an event loop runs (the window), Qt reads the port in the background; without a bound
    // a far end sending faster than the firmware reads would grow memory without end. Once this
    // much waits, nothing more is taken from the device and the far end is held back.
    static constexpr long long ReadBufferLimit = 4096;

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
    bool writeStalled = false;
    std::chrono::steady_clock::time_point lastStalledWriteTime;
    bool modemLinesSupported = true; // false once the open device said it has none
    bool lastInputPollEmpty = false;
    std::chrono::steady_clock::time_point lastInputPollTime;
    SerialModemLines lastModemLines;
    std::chrono::steady_clock::time_point lastModemLinePollTime;
    unsigned failedPortNumber = 0; // the port whose last open failed, 0 for none
    std::chrono::steady_clock::time_point failedOpenTime;
};

} // namespace corvel
