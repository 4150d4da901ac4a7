// The memory commands: the memory panel (D), the listing's start (L), entering and filling bytes
// (EM, FM), NOPs over the instruction at PC (ZAP), and the dump of the memory image (DF).
#include "commands.h"

namespace corvel {

namespace {

constexpr std::uint8_t NopOpcode = 0xEA;
constexpr const char* DumpFileName = "Output.bin";

} // namespace

DebuggerResult ShowMemory(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    ScreenState& screen = debugger.screen;
    if (const auto address = line.count > 0 ? debugger.ResolveAddress(line[0]) : std::nullopt) {
        screen.memoryPanelAddress = *address;
        screen.memoryPanelShown = true;
        return Redraw(DebuggerRedraw::Screen);
    }
    screen.memoryPanelShown = false;
    return Redraw(DebuggerRedraw::ScreenAndPanels);
}

DebuggerResult DumpMemory(CommandContext& debugger, const CommandCall&) {
    const auto& memory = debugger.machine.memory;
    debugger.files.WriteWhole(DumpFileName,
                              std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size()));
    return {};
}

DebuggerResult EnterMemory(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    const auto address = line.count >= 2 ? debugger.ResolveAddress(line[0]) : std::nullopt;
    if (address && IsNumber(line[1])) {
        for (int k = 1; k < line.count; ++k)
            debugger.machine.memory[static_cast<std::uint16_t>(*address + k - 1)] =
                LowByte(line[static_cast<std::size_t>(k)].value);
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult FillMemory(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    if (const auto address = line.count > 0 ? debugger.ResolveAddress(line[0]) : std::nullopt) {
        const unsigned count = line[0].length != 0 ? line[0].length : 1u;
        const std::uint8_t fill = line.count >= 2 ? LowByte(line[1].value) : 0;
        for (unsigned offset = 0; offset < count; ++offset) {
            const auto target = static_cast<std::uint16_t>(*address + offset);
            if (!InDevicePage(target)) debugger.machine.memory[target] = fill;
        }
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult List(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    if (const auto address = line.count > 0 ? debugger.ResolveAddress(line[0]) : std::nullopt)
        debugger.screen.listingTop = *address;
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Zap(CommandContext& debugger, const CommandCall&) {
    Machine& machine = debugger.machine;
    const std::uint16_t pc = machine.state.PC;
    const std::uint8_t length = LengthAt(machine, pc);
    for (std::uint8_t offset = 0; offset < length; ++offset)
        machine.memory[static_cast<std::uint16_t>(pc + offset)] = NopOpcode;
    return Redraw(DebuggerRedraw::Screen);
}

} // namespace corvel
