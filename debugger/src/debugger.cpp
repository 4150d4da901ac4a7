// The debugger's entry points: passes, entering, keys, typed characters and command lines, and the
// interpreter that runs a line through the command table.
#include "corvel/debugger/debugger.h"

#include "commands.h"

#ifndef CORVEL_VERSION_TEXT
// The fallback must stay a string literal, because VersionLine joins it to "Version " by literal
// concatenation.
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
    // An entry that stopped the machine (a run of the debugger's or a free run) is named once.
    if (const auto fired = engine.EntryList().TakeUnreported()) {
        commandArea.ShowText(FiredText(*fired));
        if (result.redraw == DebuggerRedraw::Nothing || result.redraw == DebuggerRedraw::CommandLines) {
            result.redraw = DebuggerRedraw::CommandLines;
            result.commandLines = static_cast<int>(CommandArea::LineCount);
        }
    }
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
    const RunTurnResult turn = engine.RunTurn(maxSteps, cycleAllowance);
    // A step by source lines tells the line it reached, as SL does.
    if (turn.stop == StopReason::SourceLine) {
        if (const std::optional<std::string> line = SourceLineText(engine.Sources(), machine.state.PC))
            commandArea.ShowText(*line);
    }
    return Shown(ShowRunTurn(view, machine, turn));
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
    // So with a long result in view, except for the keys that move through it.
    if (view.textView.Shown()) {
        if (virtualKey == vk::Prior || virtualKey == vk::Next) {
            const bool moved = virtualKey == vk::Prior ? view.textView.PageUp() : view.textView.PageDown();
            return Redraw(moved ? DebuggerRedraw::TextView : DebuggerRedraw::Nothing);
        }
        return Shown(Redraw(DebuggerRedraw::ScreenAndPanels));
    }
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
    // A line submitted while a long result is in view (a script's) puts the debugger screen back.
    const bool resultWasShown = view.textView.Shown();
    view.textView.Close();
    const std::string submitted = commandArea.Submit();
    const SplitLine line = SplitCommandLine(submitted);
    const MatchResult match = MatchCommand(line.word.text);
    DebuggerResult result;
    if (match.match == CommandMatch::Found)
        result = RunCommand(*match.row, line, submitted);
    else
        commandArea.ShowMessage(match.match == CommandMatch::Ambiguous ? MessageAmbiguous : MessageIllegal);
    // A command that asked for no more than its lines: the five lines show the command and its
    // message, unless the terminal is in view.
    if (resultWasShown && !view.outputInView &&
        (result.redraw == DebuggerRedraw::Nothing || result.redraw == DebuggerRedraw::CommandLines))
        result.redraw = DebuggerRedraw::ScreenAndPanels;
    if (result.redraw == DebuggerRedraw::Nothing || result.redraw == DebuggerRedraw::CommandLines) {
        result.redraw = view.outputInView ? DebuggerRedraw::Nothing : DebuggerRedraw::CommandLines;
        result.commandLines = view.outputInView ? 0 : static_cast<int>(CommandArea::LineCount);
    }
    return result;
}

DebuggerResult Debugger::RunCommand(const CommandRow& row, const SplitLine& line, std::string_view text) {
    CommandContext context = Context();
    return row.handler(context, CommandCall{row, line, text});
}

std::size_t RestOfLine(std::string_view line) {
    constexpr std::string_view separators = " ,-=";
    std::size_t at = line.find_first_not_of(separators);
    if (at == std::string_view::npos) return line.size();
    at = line.find_first_of(separators, at);
    return at == std::string_view::npos ? line.size() : at;
}

DebuggerResult Debugger::ShowLongResult(std::vector<std::string> lines) {
    CommandContext context = Context();
    return context.ShowLongResult(std::move(lines));
}

// ---- What the commands share ------------------------------------------------------------------

DebuggerResult CommandContext::ShowLongResult(std::vector<std::string> lines) {
    screen.outputInView = false;
    screen.textView.Open(std::move(lines));
    return Redraw(DebuggerRedraw::TextView);
}

std::optional<std::uint16_t> CommandContext::ResolveAddress(const Argument& argument) const {
    if (IsNumber(argument)) return argument.value;
    const std::uint16_t symbol = engine.Symbols().FindSymbolValue(argument.name);
    if (symbol != 0) return symbol;
    return std::nullopt;
}

} // namespace corvel
