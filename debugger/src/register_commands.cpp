// The register commands: a register set (R), PC put back to the last step's instruction (R P L),
// and the status flags set and cleared one at a time (SC ... SN, RC ... RN).
#include "commands.h"

namespace corvel {

DebuggerResult SetRegister(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    Machine& machine = debugger.machine;
    MachineState& state = machine.state;
    const std::string& which = line[0].text;
    const std::string& second = line[1].text;
    if (line.count == 2 && !which.empty() && which[0] == 'P' && !second.empty() && second[0] == 'L') {
        state.PC = debugger.engine.PreviousPc();
    } else {
        // Names are not looked up here: R P START changes nothing.
        if (line.count < 2 || !IsNumber(line[1]) || which.empty()) return Redraw(DebuggerRedraw::Screen);
        const std::uint16_t value = line[1].value;
        switch (which[0]) {
        case 'A': state.A = LowByte(value); break;
        case 'X': state.X = LowByte(value); break;
        case 'Y': state.Y = LowByte(value); break;
        case 'P': state.PC = value; break;
        case 'S': state.S = static_cast<std::uint16_t>(0x0100 | LowByte(value)); break;
        default: return Redraw(DebuggerRedraw::Screen);
        }
    }
    debugger.screen.listingTop = PositionListing(machine, state.PC);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult ChangeFlag(CommandContext& debugger, const CommandCall& call) {
    // The second letter of the row's name is the flag's letter (FlagLetters, from bit 7 down);
    // R... clears it, S... sets it.
    const std::string_view name = call.row.name;
    const auto bit = static_cast<std::uint8_t>(0x80u >> std::string_view(FlagLetters).find(name[1]));
    std::uint8_t& status = debugger.machine.state.P;
    if (name[0] == 'S')
        status = static_cast<std::uint8_t>(status | bit);
    else
        status = static_cast<std::uint8_t>(status & ~bit);
    return Redraw(DebuggerRedraw::Screen);
}

} // namespace corvel
