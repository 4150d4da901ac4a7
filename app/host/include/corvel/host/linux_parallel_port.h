// The host parallel port on Linux through the ppdev driver (/dev/parport0). Where the device
// cannot be opened and claimed, every register reads 0xFF and writes are dropped, so the
// machine runs on without a printer.
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <string>

namespace corvel {

class LinuxParallelPort final : public HostParallelPort {
public:
    // What a register reads with no port: an empty PC bus floats high, so a missing card at
    // 0x378 reads all ones, and firmware written for one sees the same here.
    static constexpr std::uint8_t AbsentPortValue = 0xFF;

    // Opens and claims the ppdev device at `devicePath`; stays without a port if it cannot.
    explicit LinuxParallelPort(const std::string& devicePath = "/dev/parport0");
    ~LinuxParallelPort() override;
    LinuxParallelPort(const LinuxParallelPort&) = delete;
    LinuxParallelPort& operator=(const LinuxParallelPort&) = delete;

    // True when the host port was opened and claimed.
    bool IsAvailable() const { return descriptor >= 0; }

    std::uint8_t Read(ParallelRegister reg) override;
    void Write(ParallelRegister reg, std::uint8_t value) override;

private:
    int descriptor = -1;
};

} // namespace corvel
