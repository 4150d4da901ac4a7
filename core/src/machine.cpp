// The machine object's set-up and the CPU reset.
#include "corvel/core/machine.h"

namespace corvel {

std::uint8_t UnmappedRegister(void*, std::uint8_t access, std::uint8_t) {
    return access;
}

Machine::Machine() {
    IoReadTable.fill(IoSlot{UnmappedRegister, nullptr});
    IoWriteTable.fill(IoSlot{UnmappedRegister, nullptr});
}

void Machine::ClaimRead(std::uint8_t offset, IoHandler handler, void* device) {
    IoReadTable[offset] = IoSlot{handler, device};
}

void Machine::ClaimWrite(std::uint8_t offset, IoHandler handler, void* device) {
    IoWriteTable[offset] = IoSlot{handler, device};
}

void Machine::ClaimBoth(std::uint8_t offset, IoHandler handler, void* device) {
    ClaimRead(offset, handler, device);
    ClaimWrite(offset, handler, device);
}

void Machine::ResetMachine() {
    state.A = 0;
    state.X = 0;
    state.Y = 0;
    state.P = flag::R; // I stays clear: IRQs are accepted at once after a reset
    state.PC = ReadWord(0xFFFC);
    state.S = 0x01FF;
    state.irqLine = 1;
    state.nmiLine = 1;
    state.waiting = 0;
    state.stopped = 0;
}

} // namespace corvel
