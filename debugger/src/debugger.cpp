// The debugger's entry points, its commands and the stepper.
#include "corvel/debugger/debugger.h"

#include <algorithm>
#include <cstdio>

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

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned value, int digits, const char* alphabet) {
    for (int digit = digits - 1; digit >= 0; --digit)
        out += alphabet[(value >> (4 * digit)) & 0xF];
}

} // namespace

Debugger::Debugger(Computer& debugged, DebuggerFiles& folderFiles)
    : computer(debugged), machine(debugged.machine), files(folderFiles), commandArea(VersionLine) {}

Debugger::~Debugger() = default;

// ---- Passes, entering and leaving -------------------------------------------------------------

std::optional<std::string> Debugger::Startup(const std::string& symbolPath) {
    stepping = false;
    stepsRemaining = 0;
    breakpoints.Clear();
    watches.Clear();
    SymbolFileResult loaded = LoadSymbolFile(symbolPath);
    symbols = std::move(loaded.table);
    return std::move(loaded.message);
}

void Debugger::Shutdown() {
    Leave();
    // The model shows the machine where the pass left it; looking must not count as a step.
    listingTop = PositionListing(machine, machine.state.PC);
    quietBranchTest = true;
    Compose();
    quietBranchTest = false;
    symbols.Release();
}

DebuggerResult Debugger::Enter() {
    stepping = false;
    stepsRemaining = 0;
    // Before the first step R P L goes back to where the debugger was first entered.
    if (!previousPcKnown) previousPC = machine.state.PC;
    previousPcKnown = true;
    listingTop = PositionListing(machine, machine.state.PC);
    return Redraw(DebuggerRedraw::ScreenAndPanels);
}

void Debugger::Leave() {
    stepping = false;
    stepsRemaining = 0;
    if (profilingOn && countedSinceWrite) WriteProfile();
    traceFile.reset();
}

// ---- Keys -------------------------------------------------------------------------------------

DebuggerResult Debugger::KeyDown(int virtualKey, const KeyModifiers& keyModifiers) {
    modifiers = keyModifiers;
    if (stepping) {
        // The run ends at the next stepper turn, without a further step.
        if (virtualKey == vk::Escape) stepsRemaining = 0;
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
    if (stepping) return {};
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
    if (stepping) return {};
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
    const std::uint16_t symbol = symbols.FindSymbolValue(argument.name);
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
        state.PC = previousPC;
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
    stepsRemaining = line.count > 0 ? line[0].value : 1;
    runToAddress.reset();
    BeginRun();
    DebuggerResult result = StepperTurn(1);
    if (result.request == DebuggerRequest::None) result.request = DebuggerRequest::StartStepping;
    return result;
}

DebuggerResult Debugger::Go(const SplitLine& line) {
    stepsRemaining = -1;
    runToAddress.reset();
    if (line.count > 0) {
        const Argument& argument = line[0];
        // An unknown name or an empty argument finds 0: such a run stops only at 0x0000.
        runToAddress = argument.value != 0 ? argument.value : symbols.FindSymbolValue(argument.name);
    }
    BeginRun();
    return DebuggerResult{DebuggerRequest::StartStepping};
}

void Debugger::BeginRun() {
    stepping = true;
    firstStepOfRun = true;
    stopsFilled = false;
}

void Debugger::FillStops() {
    StopTable& stops = machine.stops;
    if (stopsFilled && stops.owner == this) return;
    stops.Clear();
    stops.owner = this;
    for (const BreakpointSlot& slot : breakpoints.entries) {
        if (slot.enabled && slot.InUse())
            stops.Mark(slot.start, slot.length, StopTable::Code | StopTable::Data);
    }
    if (runToAddress) stops.Mark(*runToAddress, 1, StopTable::Code);
    stopsFilled = true;
}

bool Debugger::GuardedStep() {
    ++profileCounts[machine.memory[machine.state.PC]];
    countedSinceWrite = true;
    try {
        lastCycles = machine.ExecuteInstruction();
    } catch (...) {
        // A failure inside a device or the core ends the step where it failed; the run goes on.
        return false;
    }
    return true;
}

bool Debugger::BranchTaken(std::uint16_t target) {
    // The branch is run for its answer only: no interrupt entry may follow it (that would push
    // onto the stack and release a line the user is looking at), and the machine is put back as it
    // was. What a debugger step counts stays counted, unless the look is a quiet one.
    const MachineState kept = machine.state;
    const std::uint8_t opcode = machine.memory[kept.PC];
    const std::uint32_t keptCount = profileCounts[opcode];
    const std::uint32_t keptCycles = lastCycles;
    const bool keptCounted = countedSinceWrite;
    machine.state.irqLine = 1;
    machine.state.nmiLine = 1;
    GuardedStep();
    const bool taken = machine.state.PC == target;
    machine.state = kept;
    if (quietBranchTest) {
        profileCounts[opcode] = keptCount;
        lastCycles = keptCycles;
        countedSinceWrite = keptCounted;
    }
    return taken;
}

bool Debugger::RunStopsHere() const {
    const std::uint16_t pc = machine.state.PC;
    if (runToAddress && pc == *runToAddress) return true;
    if (!breakpoints.AnyEnabled()) return false;
    const OperandAddressSet operands = OperandAddresses(machine);
    return breakpoints.Hit(pc, &operands);
}

DebuggerResult Debugger::StepperTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance) {
    DebuggerResult result;
    if (!stepping) return result;
    // A traced or profiled step has work of its own after it; the others run in the CPU's guarded
    // watched run, whose table holds the breakpoints and the run's stop address, looked up before
    // every instruction as the test after a single step makes it. The first step of a run is
    // taken alone: it runs even where the table would stop.
    const bool stepAlone = traceFile || profilingOn;
    std::uint32_t step = 0;
    while (step < maxSteps && stepsRemaining != 0 && result.cycles < cycleAllowance) {
        if (!stepAlone && !firstStepOfRun) {
            FillStops();
            std::uint64_t steps = maxSteps - step;
            if (stepsRemaining > 0) steps = std::min(steps, static_cast<std::uint64_t>(stepsRemaining));
            const RunOutcome run =
                machine.RunWatched(cycleAllowance - result.cycles, steps, WatchedRun::Guarded);
            result.cycles += run.cycles;
            step += static_cast<std::uint32_t>(run.instructions);
            if (run.instructions != 0) previousPC = run.lastAddress;
            if (stepsRemaining > 0) stepsRemaining -= static_cast<std::int64_t>(run.instructions);
            // Ended by a budget, the batch's last step still has its test to make.
            if (run.stop == RunStop::Watched || (stepsRemaining != 0 && RunStopsHere())) stepsRemaining = 0;
            continue;
        }
        firstStepOfRun = false;
        ++step;
        previousPC = machine.state.PC;
        previousPcKnown = true;
        GuardedStep();
        result.cycles += lastCycles;
        if (traceFile) WriteTraceLine();
        if (RunStopsHere())
            stepsRemaining = 0;
        else if (stepsRemaining > 0)
            --stepsRemaining;
    }
    if (stepsRemaining != 0) {
        // A run of more than one step shows the machine's terminal from its first step on.
        if (!outputInView) {
            outputInView = true;
            result.redraw = DebuggerRedraw::Terminal;
        }
        return result;
    }
    const std::uint64_t cycles = result.cycles;
    result = EndRun();
    result.cycles = cycles;
    return result;
}

DebuggerResult Debugger::EndRun() {
    stepping = false;
    listingTop = PositionListing(machine, machine.state.PC);
    DebuggerResult result = Redraw(DebuggerRedraw::ScreenAndPanels);
    result.request = DebuggerRequest::StopStepping;
    return result;
}

void Debugger::WriteTraceLine() {
    const MachineState& state = machine.state;
    std::string& line = traceLine;
    line.clear();
    AppendListingLine(line, machine, symbols, previousPC, this);
    if (line.size() < 40) line.append(40 - line.size(), ' ');
    line += " a=";
    AppendHex(line, state.A, 2, LowerHex);
    line += " x=";
    AppendHex(line, state.X, 2, LowerHex);
    line += " y=";
    AppendHex(line, state.Y, 2, LowerHex);
    line += " sp=";
    AppendHex(line, state.S, 3, LowerHex);
    line += " ps=";
    for (int bit = 7; bit >= 0; --bit)
        line += (state.P >> bit) & 1 ? "NVRBDIZC"[7 - bit] : '.';
    line += " clk=";
    AppendHex(line, lastCycles, 2, LowerHex);
    line += ' ';
    for (const auto& slot : watches.entries) {
        if (!slot) continue;
        AppendHex(line, *slot, 4, UpperHex);
        line += ':';
        AppendHex(line, machine.memory[*slot], 2, UpperHex);
        line += ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), traceFile.get());
}

DebuggerResult Debugger::TraceFile(const SplitLine& line) {
    traceFile.reset();
    const std::string& given = line[0].text;
    traceFile = files.Create(line.count > 0 && !given.empty() ? given : TraceFileName);
    return Lines();
}

DebuggerResult Debugger::Profile() {
    profileCounts = {};
    profilingOn = true;
    countedSinceWrite = false;
    return Lines();
}

void Debugger::WriteProfile() {
    // Most frequent first, the lowest opcode first among equal counts.
    std::array<std::uint8_t, 256> order{};
    for (std::size_t opcode = 0; opcode < order.size(); ++opcode)
        order[opcode] = static_cast<std::uint8_t>(opcode);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::uint8_t a, std::uint8_t b) { return profileCounts[a] > profileCounts[b]; });
    std::string text;
    for (std::uint8_t opcode : order) {
        if (profileCounts[opcode] == 0) break;
        char row[48];
        std::snprintf(row, sizeof row, "%9u  %02X  %s\n", profileCounts[opcode], opcode,
                      OpcodeTable[opcode].mnemonic);
        text += row;
    }
    // The counts stay when the file cannot be written, so nothing counted is lost.
    if (!files.WriteWhole(ProfileFileName, text)) return;
    profileCounts = {};
    countedSinceWrite = false;
}

DebuggerResult Debugger::DumpMemory() {
    files.WriteWhole(DumpFileName, std::string_view(reinterpret_cast<const char*>(machine.memory.data()),
                                                    machine.memory.size()));
    return Lines();
}

} // namespace corvel
