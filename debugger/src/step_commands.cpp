// The commands beyond the table's stepping: step over (N) and step out (U) start the engine's runs
// of those kinds; the history (H) lists the last instructions the stepping runs executed; the
// cycle counter (CY) shows the total, the last run's and the stopwatch's cycles, and restarts the
// stopwatch. They read what follows the command word as typed.
#include "commands.h"
#include "corvel/core/text.h"

#include <string>

namespace corvel {

namespace {

// H without a count shows this many of the newest records.
constexpr std::uint16_t HistoryShown = 0x10;

// What follows the command word as typed, the blanks around it left out.
std::string_view Rest(const CommandCall& call) {
    std::string_view rest = call.text.substr(RestOfLine(call.text));
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    return rest;
}

// A count typed after the command word: hexadecimal as every number of the debugger, none when
// nothing was typed; refused (false) when the text is no number.
bool ReadCount(std::string_view text, std::optional<std::uint16_t>& count) {
    count.reset();
    if (text.empty()) return true;
    count = ParseAddress(text);
    return count.has_value();
}

// `value` in decimal with a comma between each group of three digits: 1,234,567.
std::string GroupedDecimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at != 0 && (digits.size() - at) % 3 == 0) grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

} // namespace

DebuggerResult StepOver(CommandContext& debugger, const CommandCall& call) {
    const std::string_view rest = Rest(call);
    std::optional<std::uint16_t> count;
    if (!ReadCount(rest, count))
        return debugger.Message("N takes a count of steps in hexadecimal, not " + std::string(rest));
    debugger.engine.StartOver(count.value_or(1));
    // As with T: the first step runs at once, and a step over an instruction that enters no frame
    // ends within the command.
    DebuggerResult result =
        ShowRunTurn(debugger.screen, debugger.machine, debugger.engine.RunTurn(1, UINT64_MAX));
    if (result.request == DebuggerRequest::None) result.request = DebuggerRequest::StartStepping;
    return result;
}

DebuggerResult StepOut(CommandContext& debugger, const CommandCall& call) {
    const std::string_view rest = Rest(call);
    if (!rest.empty()) return debugger.Message("U takes nothing after it");
    // As with G: the run's steps begin at the next stepper turn.
    debugger.engine.StartOut();
    return DebuggerResult{DebuggerRequest::StartStepping};
}

DebuggerResult ShowHistory(CommandContext& debugger, const CommandCall& call) {
    const std::string_view rest = Rest(call);
    std::optional<std::uint16_t> count;
    if (!ReadCount(rest, count) || count == 0)
        return debugger.Message("H takes a number of instructions in hexadecimal, not " + std::string(rest));
    const InstructionHistory& history = debugger.engine.History();
    if (history.Count() == 0)
        return debugger.Message("No instructions yet: the history keeps the debugger's steps");
    return debugger.ShowLongResult(
        history.Lines(debugger.machine, debugger.engine.Symbols(), count.value_or(HistoryShown)));
}

DebuggerResult ShowCycles(CommandContext& debugger, const CommandCall& call) {
    const std::string_view rest = Rest(call);
    if (rest == "R")
        debugger.engine.RestartStopwatch();
    else if (!rest.empty())
        return debugger.Message("CY takes R (restart the stopwatch) or nothing, not " + std::string(rest));
    const DebugEngine::CycleCounts cycles = debugger.engine.Cycles();
    return debugger.Message("Cycles " + GroupedDecimal(cycles.total) + ", last run " +
                            GroupedDecimal(cycles.lastRun) + ", stopwatch " +
                            GroupedDecimal(cycles.stopwatch));
}

} // namespace corvel
