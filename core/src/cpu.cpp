// Placeholder interpreter: every opcode is a one-byte, two-cycle no-op until the real one lands.
#include "corvel/core/machine.h"

namespace corvel {

std::uint32_t Machine::ExecuteInstruction() {
    state.PC = static_cast<std::uint16_t>(state.PC + 1);
    return 2 + ServiceInterrupts();
}

std::uint32_t Machine::ServiceInterrupts() { return 0; }

} // namespace corvel
