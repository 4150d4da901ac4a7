// The serial and parallel ports of a build without the host's port implementations: nothing is
// ever connected to them.
#pragma once

#include "corvel/devices/host.h"

namespace corvel {

// A serial port that is never there: every open fails.
class AbsentSerialPort final : public HostSerialPort {
public:
    bool Open(unsigned) override { return false; }
    bool IsOpen() const override { return false; }
    void Close() override {}
    void ApplyLineSettings(const SerialLineSettings&) override {}
    std::size_t ReadAvailable(std::uint8_t*, std::size_t) override { return 0; }
    void Write(std::uint8_t) override {}
    SerialModemLines ReadModemLines() override { return {}; }
};

// A parallel port with nothing connected: its registers read as an idle bus.
class AbsentParallelPort final : public HostParallelPort {
public:
    std::uint8_t Read(ParallelRegister) override { return 0xFF; }
    void Write(ParallelRegister, std::uint8_t) override {}
};

} // namespace corvel
