// The run commands: steps (T, and Space on an empty input line) and go (G) start the engine's
// stepping runs; the trace file (TF) and the profile (PRO) record what their steps do.
#include "commands.h"

namespace corvel {

DebuggerResult Step(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    debugger.engine.StartSteps(line.count > 0 ? line[0].value : 1);
    // The first step runs at once: a single step ends within the command.
    DebuggerResult result =
        ShowRunTurn(debugger.screen, debugger.machine, debugger.engine.RunTurn(1, UINT64_MAX));
    if (result.request == DebuggerRequest::None) result.request = DebuggerRequest::StartStepping;
    return result;
}

DebuggerResult Go(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    std::optional<std::uint16_t> stopAddress;
    if (line.count > 0) {
        const Argument& argument = line[0];
        // An unknown name or an empty argument finds 0: such a run stops only at 0x0000.
        stopAddress =
            argument.value != 0 ? argument.value : debugger.engine.Symbols().FindSymbolValue(argument.name);
    }
    // The run's steps begin at the next stepper turn.
    debugger.engine.StartGo(stopAddress);
    return DebuggerResult{DebuggerRequest::StartStepping};
}

DebuggerResult LeaveDebugger(CommandContext&, const CommandCall&) {
    return DebuggerResult{DebuggerRequest::Leave};
}

DebuggerResult TraceFile(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    const std::string& given = line[0].text;
    debugger.engine.OpenTrace(line.count > 0 && !given.empty() ? given : DebugEngine::TraceFileName);
    return {};
}

DebuggerResult Profile(CommandContext& debugger, const CommandCall&) {
    debugger.engine.StartProfile();
    return {};
}

} // namespace corvel
