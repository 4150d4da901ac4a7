// The parallel port at device-page offsets 0x40-0x42: data, status and control registers
// passed one access at a time to the host's parallel port, with nothing buffered or simulated.
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <cstdint>

namespace corvel {

class ParallelPort {
public:
    // A port passing every access to `hostPort`.
    explicit ParallelPort(HostParallelPort& hostPort) : port(hostPort) {}

    // Offsets 0x40 (data) and 0x42 (control): a write outputs the byte, a read inputs one.
    std::uint8_t DataRegister(bool write, std::uint8_t value) {
        return Pass(ParallelRegister::Data, write, value);
    }
    std::uint8_t ControlRegister(bool write, std::uint8_t value) {
        return Pass(ParallelRegister::Control, write, value);
    }
    // Offset 0x41: a read inputs the status; a write touches no host register and returns 0.
    std::uint8_t StatusRegister(bool write) { return write ? 0x00 : port.Read(ParallelRegister::Status); }

private:
    std::uint8_t Pass(ParallelRegister reg, bool write, std::uint8_t value) {
        if (!write) return port.Read(reg);
        port.Write(reg, value);
        return 0x00;
    }

    HostParallelPort& port;
};

} // namespace corvel
