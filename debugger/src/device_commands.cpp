// The device commands: a device register read or written as the processor would (I, O), a key
// pressed on the machine's keyboard (K), and the terminal's colours swapped (TC) or the terminal
// shown in place of the debugger screen (VO).
#include "commands.h"

namespace corvel {

DebuggerResult ReadPort(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    // As the processor reads: the device sees the read (a received byte taken, a status
    // acknowledged); the byte itself is of no use here.
    if (const auto address = line.count > 0 ? debugger.ResolveAddress(line[0]) : std::nullopt)
        debugger.machine.IoReadTable[*address & 0xFF](0, 0);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult PressKey(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    int key = vk::Space;
    if (line.count > 0) {
        const Argument& argument = line[0];
        key = argument.value != 0 ? argument.value
                                  : (argument.text.empty() ? 0 : static_cast<std::uint8_t>(argument.text[0]));
    }
    debugger.computer.keyboard.KeyDown(key, false, debugger.modifiers);
    return {};
}

DebuggerResult WritePort(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    if (const auto address = line.count > 0 ? debugger.ResolveAddress(line[0]) : std::nullopt)
        debugger.machine.IoWriteTable[*address & 0xFF](1, line.count >= 2 ? LowByte(line[1].value) : 0);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult SwapTerminalColours(CommandContext& debugger, const CommandCall&) {
    debugger.computer.terminal.reverseVideo ^= 1;
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult ViewOutput(CommandContext& debugger, const CommandCall&) {
    debugger.screen.outputInView = true;
    return DebuggerResult{DebuggerRequest::None, DebuggerRedraw::Terminal};
}

} // namespace corvel
