// The fakes' behaviour where it is more than a field.
#include "corvel/test/fake_host.h"

namespace corvel::test {

// Gives the fake ports their state-dependent behaviour. In the serial port openPort is the switch:
// Open sets it for an available number while nothing is open, and only then do reads, writes, line
// settings and modem lines have an effect. Open attempts, read calls and modem line reads are
// counted even while it is closed. The parallel port logs each access beside its registers.
bool FakeSerialPort::Open(unsigned portNumber) {
    ++openAttempts;
    if (openPort != 0 || availablePorts.count(portNumber) == 0) return false;
    openPort = portNumber;
    ++openCount;
    return true;
}

void FakeSerialPort::Close() {
    // A port already closed, or one that vanished, adds nothing to closeCount.
    if (openPort != 0) ++closeCount;
    openPort = 0;
}

void FakeSerialPort::ApplyLineSettings(const SerialLineSettings& settings) {
    if (openPort != 0) lineSettingsApplied.push_back(settings);
}

std::size_t FakeSerialPort::ReadAvailable(std::uint8_t* buffer, std::size_t capacity) {
    ++readCalls;
    if (openPort == 0) return 0;
    std::size_t count = 0;
    while (count < capacity && !incoming.empty()) {
        buffer[count++] = incoming.front();
        incoming.pop_front();
    }
    return count;
}

void FakeSerialPort::Write(std::uint8_t byte) {
    if (openPort != 0) written.push_back(byte);
}

SerialModemLines FakeSerialPort::ReadModemLines() {
    ++modemLineReads;
    return openPort != 0 ? modemLines : SerialModemLines{};
}

std::uint8_t FakeParallelPort::Read(ParallelRegister reg) {
    const std::uint8_t value = registers[static_cast<std::size_t>(reg)];
    log.push_back({false, reg, value});
    return value;
}

void FakeParallelPort::Write(ParallelRegister reg, std::uint8_t value) {
    log.push_back({true, reg, value});
    // Status keeps its value, though the attempted write is in the log.
    if (reg != ParallelRegister::Status) registers[static_cast<std::size_t>(reg)] = value;
}

} // namespace corvel::test
