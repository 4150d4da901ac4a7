// Fakes of the host interfaces for tests: held keys set by hand, a beep that counts, a
// scripted serial port and a parallel port that logs every register access. FakeHost bundles
// one of each so a test builds a whole computer in one line:
//   FakeHost host; auto computer = std::make_unique<corvel::Computer>(host.Interfaces());
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace corvel::test {

// The keys held down, as the test sets them.
class FakeKeyState final : public KeyState {
public:
    std::set<int> heldKeys;
    bool IsKeyHeld(int virtualKey) const override { return heldKeys.count(virtualKey) != 0; }
};

// Counts the rings.
class RecordingBell final : public Bell {
public:
    int rings = 0;
    void Ring() override { ++rings; }
};

// A serial port whose far end is the test: `incoming` holds bytes that have arrived, `written`
// collects bytes sent, `lineSettingsApplied` every line setting in order.
class FakeSerialPort final : public HostSerialPort {
public:
    // Port numbers that open; an empty set makes every open fail.
    std::set<unsigned> availablePorts{1, 2, 3, 4};
    SerialModemLines modemLines;
    std::deque<std::uint8_t> incoming;
    std::vector<std::uint8_t> written;
    std::vector<SerialLineSettings> lineSettingsApplied;
    unsigned openPort = 0; // 0 while closed
    int openAttempts = 0;
    int openCount = 0;
    int closeCount = 0;
    int readCalls = 0;
    int modemLineReads = 0;

    bool Open(unsigned portNumber) override;
    bool IsOpen() const override { return openPort != 0; }
    void Close() override;
    void ApplyLineSettings(const SerialLineSettings& settings) override;
    std::size_t ReadAvailable(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(std::uint8_t byte) override;
    SerialModemLines ReadModemLines() override;

    // The far end goes away: the port reports itself closed, as the real one does.
    void Vanish() { openPort = 0; }
    // The line settings last applied; the defaults when none were.
    SerialLineSettings CurrentLineSettings() const {
        return lineSettingsApplied.empty() ? SerialLineSettings{} : lineSettingsApplied.back();
    }
};

// A parallel port with three plain registers; every access is logged in order.
class FakeParallelPort final : public HostParallelPort {
public:
    struct Access {
        bool write;
        ParallelRegister reg;
        std::uint8_t value;
        friend bool operator==(const Access&, const Access&) = default;
    };
    std::array<std::uint8_t, 3> registers{0x00, 0x7F, 0x0C};
    std::vector<Access> log;

    std::uint8_t Read(ParallelRegister reg) override;
    void Write(ParallelRegister reg, std::uint8_t value) override;
};

// One fake of each host service.
struct FakeHost {
    FakeKeyState keys;
    RecordingBell bell;
    FakeSerialPort serialPort;
    FakeParallelPort parallelPort;
    HostInterfaces Interfaces() { return HostInterfaces{keys, bell, serialPort, parallelPort}; }
};

} // namespace corvel::test
