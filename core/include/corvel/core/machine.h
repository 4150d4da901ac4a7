// The 65C02 machine core: CPU registers, the 64 KB address space with its write rules and the
// device page at 0xA000, and the instruction interpreter. Needs only the standard library, so
// the core can be embedded in tools outside the simulator.
//
// Usage: construct a Machine, fill `memory`, claim device-page offsets with ClaimRead/ClaimWrite,
// call ResetMachine, then call ExecuteInstruction in a loop. Pull `state.irqLine` or
// `state.nmiLine` to 0 between calls to interrupt the CPU.
#pragma once

#include <array>
#include <cstdint>

namespace corvel {

// The device page: data accesses whose high byte equals this page's go to the handler tables.
inline constexpr std::uint16_t IoPageBase = 0xA000;

// First address of the firmware range (read-only to the CPU except the RAM block below).
inline constexpr std::uint16_t FirmwareBase = 0x8000;
// The 128-byte RAM block inside the firmware range.
inline constexpr std::uint16_t RamBlockBase = 0xA600;
inline constexpr std::uint16_t RamBlockSize = 0x80;

// The status register's bits, "NVRBDIZC" from bit 7 down.
namespace flag {
inline constexpr std::uint8_t C = 0x01;
inline constexpr std::uint8_t Z = 0x02;
inline constexpr std::uint8_t I = 0x04;
inline constexpr std::uint8_t D = 0x08;
inline constexpr std::uint8_t B = 0x10;
inline constexpr std::uint8_t R = 0x20;
inline constexpr std::uint8_t V = 0x40;
inline constexpr std::uint8_t N = 0x80;
} // namespace flag

// The CPU's registers and input lines. S holds the full stack address, 0x0100-0x01FF.
struct MachineState {
    std::uint8_t A = 0;
    std::uint8_t X = 0;
    std::uint8_t Y = 0;
    std::uint8_t P = flag::R;
    std::uint16_t PC = 0;
    std::uint16_t S = 0x01FF;
    std::uint8_t irqLine = 1; // 1 released, 0 pulled
    std::uint8_t nmiLine = 1; // 1 released, 0 pulled
    std::uint8_t waiting = 0; // set by WAI until a line is found pulled
    std::uint8_t stopped = 0; // set by STP until the next ResetMachine
};

// A device-register handler. `access` is 0 for a read (then `value` is 0) and 1 for a write;
// the result is the byte read (ignored on a write). `device` is the object the handler serves.
using IoHandler = std::uint8_t (*)(void* device, std::uint8_t access, std::uint8_t value);

// One slot of a handler table: the handler and the device object it is called with.
struct IoSlot {
    IoHandler handler;
    void* device;
    std::uint8_t operator()(std::uint8_t access, std::uint8_t value) const { return handler(device, access, value); }
};

// Every offset that no device claims: reads 0, ignores writes (it returns its access indicator).
std::uint8_t UnmappedRegister(void* device, std::uint8_t access, std::uint8_t value);

class Machine {
public:
    MachineState state;
    // MemoryImage: the flat 64 KB address space, indexed by the 16-bit address.
    std::array<std::uint8_t, 0x10000> memory{};
    // The device page's handlers, by offset. Filled before the machine first runs.
    std::array<IoSlot, 256> IoReadTable;
    std::array<IoSlot, 256> IoWriteTable;

    // A machine with zeroed memory, reset registers and every device offset unmapped.
    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Installs `handler` for reads (ClaimRead), writes (ClaimWrite) or both of one device offset.
    void ClaimRead(std::uint8_t offset, IoHandler handler, void* device);
    void ClaimWrite(std::uint8_t offset, IoHandler handler, void* device);
    void ClaimBoth(std::uint8_t offset, IoHandler handler, void* device);

    // A data read: the device page goes to IoReadTable, everything else to memory.
    std::uint8_t BusRead(std::uint16_t address) {
        if ((address & 0xFF00) == (IoPageBase & 0xFF00)) return IoReadTable[address & 0xFF](0, 0);
        return memory[address];
    }

    // A data write: the device page goes to IoWriteTable; RAM and the RAM block store; the rest
    // of the firmware range drops the write.
    void BusWrite(std::uint16_t address, std::uint8_t value) {
        if ((address & 0xFF00) == (IoPageBase & 0xFF00)) {
            IoWriteTable[address & 0xFF](1, value);
        } else if (address < FirmwareBase || (address & 0xFF80) == RamBlockBase) {
            memory[address] = value;
        }
    }

    // A little-endian word straight from memory; wraps at 0xFFFF but not inside page zero.
    std::uint16_t ReadWord(std::uint16_t address) const {
        return static_cast<std::uint16_t>(memory[address] |
                                          memory[static_cast<std::uint16_t>(address + 1)] << 8);
    }

    // The stack in page 1; S wraps inside the page in both directions.
    void PushByte(std::uint8_t value) {
        memory[state.S] = value;
        state.S = state.S == 0x0100 ? 0x01FF : static_cast<std::uint16_t>(state.S - 1);
    }
    std::uint8_t PullByte() {
        state.S = state.S >= 0x01FF ? 0x0100 : static_cast<std::uint16_t>(state.S + 1);
        return memory[state.S];
    }

    // The CPU reset: registers cleared, P = 0x20 (I clear), PC from 0xFFFC, S = 0x01FF, both lines
    // released, WAI and STP ended. Memory and devices are untouched.
    void ResetMachine();

    // Executes one instruction, then the interrupt check; returns the cycles taken (1 to 15).
    std::uint32_t ExecuteInstruction();

    // The interrupt check that ends every instruction; returns the cycles of an interrupt entry (0 or 7).
    std::uint32_t ServiceInterrupts();
};

} // namespace corvel
