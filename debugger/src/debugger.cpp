// The debugger's entry points: passes, entering, keys, typed characters and command lines, and the
// interpreter that runs a line through the command table.
#include "corvel/debugger/debugger.h"

#include "commands.h"

#ifndef CORVEL_VERSION_TEXT
#define CORVEL_VERSION_TEXT "unknown"
#endif

namespace corvel {

namespace {

constexpr std::string_view VersionLine = "Version " CORVEL_VERSION_TEXT;

constexpr std::string_view MessageAmbiguous = "Ambiguous command";
constexpr std::string_view MessageIllegal = "Illegal command";

// The listing moves a page at a time by this many instructions.
constexpr int ListingPage = 19;

} // namespace

Debugger::Debugger(Computer& debugged, DebuggerFiles& folderFiles)
    : computer(debugged), machine(debugged.machine), files(folderFiles), engine(debugged, folderFiles),
      commandArea(VersionLine) {}

Debugger::~Debugger() = default;

CommandContext Debugger::Context() {
    return CommandContext{engine, computer, machine, files, commandArea, view, modifiers};
}

DebuggerResult Debugger::Shown(DebuggerResult result) {
    if (result.redraw == DebuggerRedraw::Screen || result.redraw == DebuggerRedraw::ScreenAndPanels)
        Compose(engine);
    return result;
}

// ---- Passes, entering and leaving -------------------------------------------------------------

void Debugger::Shutdown() {
    Leave();
    // The model shows the machine where the pass left it; looking must not count as a step.
    view.listingTop = PositionListing(machine, machine.state.PC);
    Compose(engine.QuietBranchTest());
    engine.Shutdown();
}

DebuggerResult Debugger::Enter() {
    engine.Enter();
    view.listingTop = PositionListing(machine, machine.state.PC);
    return Shown(Redraw(DebuggerRedraw::ScreenAndPanels));
}

DebuggerResult Debugger::MachineChanged() {
    std::uint16_t line = view.listingTop;
    bool shown = false;
    for (int k = 0; k < ListingLineCount && !shown; ++k, line = ListingForward(machine, line))
        shown = line == machine.state.PC;
    if (!shown) view.listingTop = PositionListing(machine, machine.state.PC);
    return Shown(Redraw(DebuggerRedraw::Screen));
}

DebuggerResult ShowRunTurn(ScreenState& screen, const Machine& machine, const RunTurnResult& turn) {
    DebuggerResult result;
    if (!turn.stop) {
        // A run of more than one step shows the machine's terminal from its first step on.
        if (!screen.outputInView) {
            screen.outputInView = true;
            result.redraw = DebuggerRedraw::Terminal;
        }
    } else {
        screen.listingTop = PositionListing(machine, machine.state.PC);
        result = DebuggerResult{DebuggerRequest::StopStepping, DebuggerRedraw::ScreenAndPanels};
    }
    result.cycles = turn.cycles;
    return result;
}

DebuggerResult Debugger::StepperTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance) {
    if (!engine.Running()) return {};
    return Shown(ShowRunTurn(view, machine, engine.RunTurn(maxSteps, cycleAllowance)));
}

// ---- Keys -------------------------------------------------------------------------------------

DebuggerResult Debugger::KeyDown(int virtualKey, const KeyModifiers& keyModifiers) {
    modifiers = keyModifiers;
    if (engine.Running()) {
        // The run ends at the next stepper turn, without a further step.
        if (virtualKey == vk::Escape) engine.Pause();
        return {};
    }
    if (virtualKey == vk::Escape) return DebuggerResult{DebuggerRequest::Leave};
    // With the terminal in view a key only brings the debugger screen back.
    if (view.outputInView) return Shown(Redraw(DebuggerRedraw::ScreenAndPanels));
    std::string& input = commandArea.Input();
    // The space typed after other text arrives as a character.
    if (virtualKey == vk::Space && !input.empty()) return {};
    std::uint16_t& top = view.listingTop;
    switch (virtualKey) {
    case vk::Back:
        if (!input.empty()) input.pop_back();
        return DebuggerResult{DebuggerRequest::None, DebuggerRedraw::CommandLines, 1};
    case vk::Return: return Shown(SubmitInput());
    case vk::Space: {
        // Space on an empty input line is T: one step.
        static const CommandRow& stepRow = *MatchCommand("T").row;
        return Shown(RunCommand(stepRow, SplitLine{}));
    }
    case vk::Prior:
        for (int line = 0; line < ListingPage; ++line)
            top = ListingBack(machine, top);
        return Shown(Redraw(DebuggerRedraw::Screen));
    case vk::Next:
        for (int line = 0; line < ListingPage; ++line)
            top = ListingForward(machine, top);
        return Shown(Redraw(DebuggerRedraw::Screen));
    case vk::Up: top = ListingBack(machine, top); return Shown(Redraw(DebuggerRedraw::Screen));
    case vk::Down: top = ListingForward(machine, top); return Shown(Redraw(DebuggerRedraw::Screen));
    default: return {};
    }
}

// ---- The command line -------------------------------------------------------------------------

DebuggerResult Debugger::CharTyped(std::uint8_t character) {
    if (engine.Running()) return {};
    std::string& input = commandArea.Input();
    if (character == ' ' && input.empty()) return {};
    if (character < 0x20 || character > 0x7E) return {};
    if (input.size() < CommandArea::InputLimit) {
        input += static_cast<char>(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
    }
    return DebuggerResult{DebuggerRequest::None, DebuggerRedraw::CommandLines, 1};
}

std::string Debugger::TypedLine(std::string_view line, bool* cut) {
    std::string input;
    if (cut) *cut = false;
    for (char c : line) {
        const auto character = static_cast<std::uint8_t>(c);
        if (character < 0x20 || character > 0x7E || (character == ' ' && input.empty())) continue;
        if (input.size() >= CommandArea::InputLimit) {
            if (cut) *cut = true;
            break;
        }
        input += static_cast<char>(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
    }
    return input;
}

DebuggerResult Debugger::Submit(std::string_view line) {
    if (engine.Running()) return {};
    commandArea.Input() = TypedLine(line);
    return Shown(SubmitInput());
}

DebuggerResult Debugger::SubmitInput() {
    const std::string typed = commandArea.Submit();
    const SplitLine line = SplitCommandLine(typed);
    const MatchResult match = MatchCommand(line.word.text);
    DebuggerResult result;
    if (match.match == CommandMatch::Found)
        result = RunCommand(*match.row, line, TextAfterCommandWord(typed));
    else
        commandArea.ShowMessage(match.match == CommandMatch::Ambiguous ? MessageAmbiguous : MessageIllegal);
    // A command that asked for no more than its lines: the five lines show the command and its
    // message, unless the terminal is in view.
    if (result.redraw == DebuggerRedraw::Nothing || result.redraw == DebuggerRedraw::CommandLines) {
        result.redraw = view.outputInView ? DebuggerRedraw::Nothing : DebuggerRedraw::CommandLines;
        result.commandLines = view.outputInView ? 0 : static_cast<int>(CommandArea::LineCount);
    }
    return result;
}

DebuggerResult Debugger::RunCommand(const CommandRow& row, const SplitLine& line, std::string_view rest) {
    CommandContext context = Context();
    return row.handler(context, CommandCall{row, line, rest});
}

// ---- What the commands share ------------------------------------------------------------------

std::optional<std::uint16_t> CommandContext::ResolveAddress(const Argument& argument) const {
    if (IsNumber(argument)) return argument.value;
    const std::uint16_t symbol = engine.Symbols().FindSymbolValue(argument.name);
    if (symbol != 0) return symbol;
    return std::nullopt;
}

} // namespace corvel
