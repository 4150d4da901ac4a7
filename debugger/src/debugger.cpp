// The debugger's entry points, its commands and the stepper.
#include "corvel/debugger/debugger.h"

#include <algorithm>

#ifndef CORVEL_VERSION_TEXT
#define CORVEL_VERSION_TEXT "unknown"
#endif

namespace corvel {

namespace {

constexpr std::string_view VersionLine = "Version " CORVEL_VERSION_TEXT;

constexpr std::string_view MessageBreakpointSlotsFull = "All breakpoint slots are currently in use.";
constexpr std::string_view MessageNoBreakpoints = "There are no breakpoints defined.";
constexpr std::string_view MessageWatchSlotsFull = "All watch slots are currently in use.";
constexpr std::string_view MessageWatchIo = "You may not watch an I/O location.";
constexpr std::string_view MessageNoWatches = "There are no watches defined.";
constexpr std::string_view MessageAmbiguous = "Ambiguous command";
constexpr std::string_view MessageIllegal = "Illegal command";

constexpr std::uint8_t NopOpcode = 0xEA;
// The listing moves a page at a time by this many instructions.
constexpr int ListingPage = 19;

bool InDevicePage(std::uint16_t address) {
    return (address & 0xFF00) == (IoPageBase & 0xFF00);
}

std::uint8_t LowByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value);
}

// A number typed as an argument, or text that begins with the digit 0: a value to take as given.
bool IsNumber(const Argument& argument) {
    return argument.value != 0 || (!argument.text.empty() && argument.text[0] == '0');
}

DebuggerResult Lines() {
    return DebuggerResult{};
}

} // namespace

Debugger::Debugger(Computer& debugged, DebuggerFiles& folderFiles)
    : computer(debugged), machine(debugged.machine), files(folderFiles), engine(debugged, folderFiles),
      commandArea(VersionLine) {}

Debugger::~Debugger() = default;

// ---- Passes, entering and leaving -------------------------------------------------------------

void Debugger::Shutdown() {
    Leave();
    // The model shows the machine where the pass left it; looking must not count as a step.
    listingTop = PositionListing(machine, machine.state.PC);
    Compose(engine.QuietBranchTest());
    engine.Shutdown();
}

DebuggerResult Debugger::Enter() {
    engine.Enter();
    listingTop = PositionListing(machine, machine.state.PC);
    return Redraw(DebuggerRedraw::ScreenAndPanels);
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
    if (outputInView) return Redraw(DebuggerRedraw::ScreenAndPanels);
    std::string& input = commandArea.Input();
    // The space typed after other text arrives as a character.
    if (virtualKey == vk::Space && !input.empty()) return {};
    switch (virtualKey) {
    case vk::Back:
        if (!input.empty()) input.pop_back();
        return DebuggerResult{DebuggerRequest::None, DebuggerRedraw::CommandLines, 1};
    case vk::Return: return SubmitInput();
    case vk::Space: return Step(SplitLine{});
    case vk::Prior:
        for (int line = 0; line < ListingPage; ++line)
            listingTop = ListingBack(machine, listingTop);
        return Redraw(DebuggerRedraw::Screen);
    case vk::Next:
        for (int line = 0; line < ListingPage; ++line)
            listingTop = ListingForward(machine, listingTop);
        return Redraw(DebuggerRedraw::Screen);
    case vk::Up: listingTop = ListingBack(machine, listingTop); return Redraw(DebuggerRedraw::Screen);
    case vk::Down: listingTop = ListingForward(machine, listingTop); return Redraw(DebuggerRedraw::Screen);
    default: return {};
    }
}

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
    return SubmitInput();
}

DebuggerResult Debugger::SubmitInput() {
    const std::string line = commandArea.Submit();
    DebuggerResult result = RunCommand(SplitCommandLine(line));
    // A command that asked for no more than its lines: the five lines show the command and its
    // message, unless the terminal is in view.
    if (result.redraw == DebuggerRedraw::Nothing || result.redraw == DebuggerRedraw::CommandLines) {
        result.redraw = outputInView ? DebuggerRedraw::Nothing : DebuggerRedraw::CommandLines;
        result.commandLines = outputInView ? 0 : static_cast<int>(CommandArea::LineCount);
    }
    return result;
}

// ---- The command interpreter ------------------------------------------------------------------

DebuggerResult Debugger::Message(std::string_view text) {
    commandArea.ShowMessage(text);
    return Lines();
}

std::optional<std::uint16_t> Debugger::ResolveAddress(const Argument& argument) const {
    if (IsNumber(argument)) return argument.value;
    const std::uint16_t symbol = engine.Symbols().FindSymbolValue(argument.name);
    if (symbol != 0) return symbol;
    return std::nullopt;
}

DebuggerResult Debugger::RunCommand(const SplitLine& line) {
    const MatchResult match = MatchCommand(line.word.text);
    if (match.match == CommandMatch::Ambiguous) return Message(MessageAmbiguous);
    if (match.match == CommandMatch::Illegal) return Message(MessageIllegal);
    switch (match.command) {
    case Command::B: return Breakpoint(line);
    case Command::BC:
    case Command::BD:
    case Command::BE: return ChangeBreakpoints(line, match.command);
    case Command::D: return ShowMemory(line);
    case Command::DF: return DumpMemory();
    case Command::EM: return EnterMemory(line);
    case Command::FM: return FillMemory(line);
    case Command::G: return Go(line);
    case Command::I: return ReadPort(line);
    case Command::K: return PressKey(line);
    case Command::L: return List(line);
    case Command::MS: return Message(MessageIllegal);
    case Command::O: return WritePort(line);
    case Command::PRO: return Profile();
    case Command::R: return SetRegister(line);
    case Command::T: return Step(line);
    case Command::TC: computer.terminal.reverseVideo ^= 1; return Redraw(DebuggerRedraw::Screen);
    case Command::TF: return TraceFile(line);
    case Command::VO: return ViewOutput();
    case Command::W: return Watch(line);
    case Command::WC: return ClearWatches(line);
    case Command::ZAP: return Zap();
    default: return ChangeFlag(match.command);
    }
}

DebuggerResult Debugger::ShowMemory(const SplitLine& line) {
    if (const auto address = line.count > 0 ? ResolveAddress(line[0]) : std::nullopt) {
        memoryPanelAddress = *address;
        memoryPanelShown = true;
        return Redraw(DebuggerRedraw::Screen);
    }
    memoryPanelShown = false;
    return Redraw(DebuggerRedraw::ScreenAndPanels);
}

DebuggerResult Debugger::EnterMemory(const SplitLine& line) {
    const auto address = line.count >= 2 ? ResolveAddress(line[0]) : std::nullopt;
    if (address && IsNumber(line[1])) {
        for (int k = 1; k < line.count; ++k)
            machine.memory[static_cast<std::uint16_t>(*address + k - 1)] =
                LowByte(line[static_cast<std::size_t>(k)].value);
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::FillMemory(const SplitLine& line) {
    if (const auto address = line.count > 0 ? ResolveAddress(line[0]) : std::nullopt) {
        const unsigned count = line[0].length != 0 ? line[0].length : 1u;
        const std::uint8_t fill = line.count >= 2 ? LowByte(line[1].value) : 0;
        for (unsigned offset = 0; offset < count; ++offset) {
            const auto target = static_cast<std::uint16_t>(*address + offset);
            if (!InDevicePage(target)) machine.memory[target] = fill;
        }
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::ReadPort(const SplitLine& line) {
    // As the processor reads: the device sees the read (a received byte taken, a status
    // acknowledged); the byte itself is of no use here.
    if (const auto address = line.count > 0 ? ResolveAddress(line[0]) : std::nullopt)
        machine.IoReadTable[*address & 0xFF](0, 0);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::WritePort(const SplitLine& line) {
    if (const auto address = line.count > 0 ? ResolveAddress(line[0]) : std::nullopt)
        machine.IoWriteTable[*address & 0xFF](1, line.count >= 2 ? LowByte(line[1].value) : 0);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::PressKey(const SplitLine& line) {
    int key = vk::Space;
    if (line.count > 0) {
        const Argument& argument = line[0];
        key = argument.value != 0 ? argument.value
                                  : (argument.text.empty() ? 0 : static_cast<std::uint8_t>(argument.text[0]));
    }
    computer.keyboard.KeyDown(key, false, modifiers);
    return Lines();
}

DebuggerResult Debugger::List(const SplitLine& line) {
    if (const auto address = line.count > 0 ? ResolveAddress(line[0]) : std::nullopt) listingTop = *address;
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::SetRegister(const SplitLine& line) {
    MachineState& state = machine.state;
    const std::string& which = line[0].text;
    const std::string& second = line[1].text;
    if (line.count == 2 && !which.empty() && which[0] == 'P' && !second.empty() && second[0] == 'L') {
        state.PC = engine.PreviousPc();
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
    listingTop = PositionListing(machine, state.PC);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::ChangeFlag(Command command) {
    // The second letter names the bit by its place in "CZIDBRVN"; R... clears it, S... sets it.
    static constexpr std::string_view Letters = "CZIDBRVN";
    const std::string_view name = CommandNames[static_cast<std::size_t>(command)];
    const auto bit = static_cast<std::uint8_t>(1u << Letters.find(name[1]));
    if (name[0] == 'S')
        machine.state.P = static_cast<std::uint8_t>(machine.state.P | bit);
    else
        machine.state.P = static_cast<std::uint8_t>(machine.state.P & ~bit);
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::ViewOutput() {
    outputInView = true;
    return DebuggerResult{DebuggerRequest::None, DebuggerRedraw::Terminal};
}

DebuggerResult Debugger::Zap() {
    const std::uint16_t pc = machine.state.PC;
    const std::uint8_t length = LengthAt(machine, pc);
    for (std::uint8_t offset = 0; offset < length; ++offset)
        machine.memory[static_cast<std::uint16_t>(pc + offset)] = NopOpcode;
    return Redraw(DebuggerRedraw::Screen);
}

// ---- Breakpoints and watches ------------------------------------------------------------------

DebuggerResult Debugger::Breakpoint(const SplitLine& line) {
    Breakpoints& breakpoints = engine.BreakpointSlots();
    SplitLine atPc;
    const SplitLine* given = &line;
    if (line.count == 0) {
        atPc.arguments[0].value = machine.state.PC;
        atPc.count = 1;
        given = &atPc;
    }
    bool filled = false;
    for (int index = 0; index < given->count; ++index) {
        const Argument& argument = (*given)[static_cast<std::size_t>(index)];
        const auto address = ResolveAddress(argument);
        if (!address) continue;
        const auto slot = breakpoints.FreeSlot();
        if (!slot) {
            if (!filled) return Message(MessageBreakpointSlotsFull);
            continue;
        }
        BreakpointSlot& chosen = breakpoints.entries[*slot];
        chosen.start = *address;
        // The range never passes 0xFFFF.
        const unsigned room = 0x10000u - *address;
        chosen.length =
            static_cast<std::uint16_t>(argument.length == 0 ? 1u : std::min<unsigned>(argument.length, room));
        chosen.enabled = true;
        breakpoints.defined = true;
        filled = true;
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::ChangeBreakpoints(const SplitLine& line, Command command) {
    Breakpoints& breakpoints = engine.BreakpointSlots();
    if (line.count == 0) return Redraw(DebuggerRedraw::Screen);
    if (!breakpoints.defined) return Message(MessageNoBreakpoints);
    const auto change = [&](BreakpointSlot& slot) {
        if (command == Command::BC)
            slot.length = 0;
        else
            slot.enabled = command == Command::BE;
    };
    for (int index = line.count - 1; index >= 0; --index) {
        const Argument& argument = line[static_cast<std::size_t>(index)];
        if (argument.text == "*") {
            for (BreakpointSlot& slot : breakpoints.entries)
                change(slot);
        } else if (argument.value >= 1 && argument.value <= Breakpoints::SlotCount) {
            change(breakpoints.entries[argument.value - 1u]);
        }
    }
    if (command == Command::BC && breakpoints.AllFree()) {
        breakpoints.defined = false;
        return Redraw(DebuggerRedraw::ScreenAndPanels);
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::Watch(const SplitLine& line) {
    Watches& watches = engine.WatchSlots();
    bool filled = false;
    for (int index = 0; index < line.count; ++index) {
        const auto address = ResolveAddress(line[static_cast<std::size_t>(index)]);
        if (!address) continue;
        const auto slot = watches.FreeSlot();
        if (!slot && !filled) return Message(MessageWatchSlotsFull);
        if (InDevicePage(*address)) return Message(MessageWatchIo);
        if (slot) {
            watches.entries[*slot] = *address;
            watches.defined = true;
            filled = true;
        }
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult Debugger::ClearWatches(const SplitLine& line) {
    Watches& watches = engine.WatchSlots();
    if (line.count == 0) return Redraw(DebuggerRedraw::Screen);
    if (!watches.defined) return Message(MessageNoWatches);
    for (int index = line.count - 1; index >= 0; --index) {
        const Argument& argument = line[static_cast<std::size_t>(index)];
        if (argument.text == "*")
            watches.entries = {};
        else if (argument.value >= 1 && argument.value <= Watches::SlotCount)
            watches.entries[argument.value - 1u].reset();
    }
    if (watches.AllFree()) {
        watches.defined = false;
        return Redraw(DebuggerRedraw::ScreenAndPanels);
    }
    return Redraw(DebuggerRedraw::Screen);
}

// ---- Stepping, trace, profile and dump --------------------------------------------------------

DebuggerResult Debugger::Step(const SplitLine& line) {
    engine.StartSteps(line.count > 0 ? line[0].value : 1);
    DebuggerResult result = StepperTurn(1);
    if (result.request == DebuggerRequest::None) result.request = DebuggerRequest::StartStepping;
    return result;
}

DebuggerResult Debugger::Go(const SplitLine& line) {
    std::optional<std::uint16_t> stopAddress;
    if (line.count > 0) {
        const Argument& argument = line[0];
        // An unknown name or an empty argument finds 0: such a run stops only at 0x0000.
        stopAddress = argument.value != 0 ? argument.value : engine.Symbols().FindSymbolValue(argument.name);
    }
    engine.StartGo(stopAddress);
    return DebuggerResult{DebuggerRequest::StartStepping};
}

DebuggerResult Debugger::StepperTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance) {
    if (!engine.Running()) return {};
    const RunTurnResult turn = engine.RunTurn(maxSteps, cycleAllowance);
    DebuggerResult result;
    if (!turn.stop) {
        // A run of more than one step shows the machine's terminal from its first step on.
        if (!outputInView) {
            outputInView = true;
            result.redraw = DebuggerRedraw::Terminal;
        }
    } else {
        // The run is over: the listing placed around PC, the screen drawn with its panels cleared.
        listingTop = PositionListing(machine, machine.state.PC);
        result = Redraw(DebuggerRedraw::ScreenAndPanels);
        result.request = DebuggerRequest::StopStepping;
    }
    result.cycles = turn.cycles;
    return result;
}

DebuggerResult Debugger::TraceFile(const SplitLine& line) {
    const std::string& given = line[0].text;
    engine.OpenTrace(line.count > 0 && !given.empty() ? given : DebugEngine::TraceFileName);
    return Lines();
}

DebuggerResult Debugger::Profile() {
    engine.StartProfile();
    return Lines();
}

DebuggerResult Debugger::DumpMemory() {
    files.WriteWhole(DumpFileName, std::string_view(reinterpret_cast<const char*>(machine.memory.data()),
                                                    machine.memory.size()));
    return Lines();
}

} // namespace corvel
