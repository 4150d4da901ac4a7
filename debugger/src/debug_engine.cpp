// The engine's passes, its debug information, and run control: stepping runs in turns, the stop
// test, and the listing's look at a branch.
#include "corvel/debugger/debug_engine.h"

#include <algorithm>

namespace corvel {

DebugEngine::DebugEngine(Computer& debugged, DebuggerFiles& folderFiles)
    : machine(debugged.machine), files(folderFiles) {}

DebugEngine::~DebugEngine() = default;

// ---- Passes, entering and leaving -------------------------------------------------------------

std::optional<std::string> DebugEngine::Startup(const std::string& symbolPath) {
    DropRun();
    lastStop.reset();
    breakpoints.Clear();
    watches.Clear();
    entries.Clear();
    sources.Clear();
    // A pass starts the machine afresh: what the history holds before it is behind a gap.
    cyclesRecorded = UINT64_MAX;
    callStack.Clear();
    stopwatchStart = machine.cycleCount;
    SymbolFileResult loaded = LoadSymbolFile(symbolPath);
    symbols = std::move(loaded.table);
    return std::move(loaded.message);
}

std::optional<std::string> DebugEngine::LoadDebugInfo(const std::string& path, bool withLabels) {
    const DebugInfoRead read = LoadDebugInfoFile(path);
    if (!read.info) {
        if (read.error.empty()) return std::nullopt;
        return "The debug information file " + path + " cannot be used (" + read.error +
               "). Its labels and source lines are left out.";
    }
    sources.Add(*read.info, path);
    if (withLabels) symbols.Merge(DebugInfoLabels(*read.info));
    return std::nullopt;
}

void DebugEngine::Enter() {
    DropRun();
    if (machine.cycleCount != cyclesRecorded) NoteUnrecordedRun();
    // Before the first step R P L goes back to where the debugger was first entered.
    if (!previousPcKnown) previousPC = machine.state.PC;
    previousPcKnown = true;
}

void DebugEngine::Leave() {
    DropRun();
    // The free run that follows is the last run when the debugger is entered again.
    runStart = machine.cycleCount;
    if (profilingOn && countedSinceWrite) WriteProfile();
    traceFile.reset();
}

// ---- Run control ------------------------------------------------------------------------------

void DebugEngine::StartSteps(std::uint16_t count) {
    DropRun();
    stepsRemaining = count;
    StartRun();
}

void DebugEngine::StartGo(std::optional<std::uint16_t> stopAddress) {
    DropRun();
    stepsRemaining = -1;
    runToAddress = stopAddress;
    runKind = RunKind::Go;
    StartRun();
}

void DebugEngine::StartLineStep(LineStep how) {
    DropRun();
    stepsRemaining = -1;
    lineStep = how;
    lineStepFrom = sources.LineAt(machine.state.PC);
    runKind = RunKind::Go;
    StartRun();
}

void DebugEngine::DropRun() {
    running = false;
    stepsRemaining = 0;
    runToAddress.reset();
    lineStep.reset();
    lineStepFrom.reset();
    openCallFloor.reset();
    runKind = RunKind::Steps;
    overReturn.reset();
    outDepth.reset();
}

void DebugEngine::StartRun() {
    running = true;
    runStart = machine.cycleCount;
    // The machine may have run since the debugger last stepped (a front end driving the engine).
    if (machine.cycleCount != cyclesRecorded) NoteUnrecordedRun();
    runEnd.reset();
    if (stepsRemaining == 0) runEnd = StopReason::Steps;
    firstStepOfRun = true;
    stopsFilled = false;
}

void DebugEngine::Pause() {
    if (running && !runEnd) runEnd = StopReason::Pause;
}

void DebugEngine::FillStops() {
    StopTable& stops = machine.stops;
    if (stopsFilled && stops.owner == this && entriesMarked == entries.Version()) return;
    stops.Clear();
    stops.owner = this;
    entries.MarkStops(stops);
    entriesMarked = entries.Version();
    for (const BreakpointSlot& slot : breakpoints.entries) {
        if (slot.enabled && slot.InUse())
            stops.Mark(slot.start, slot.length, StopTable::Code | StopTable::Data);
    }
    if (runToAddress) stops.Mark(*runToAddress, 1, StopTable::Code);
    if (overReturn) stops.Mark(overReturn->address, 1, StopTable::Code);
    // A step out looks at every return, taking it alone to see where S is after it.
    stops.stopAtReturn = outDepth.has_value();
    stopsFilled = true;
}

bool DebugEngine::GuardedStep() {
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

void DebugEngine::RecordedStep() {
    const MachineState& state = machine.state;
    StepHistory& records = *stepRecords;
    records.Restart(history.WriteWindow());
    const StepHistory::Kind kind = StepHistory::KindOf(machine.memory[state.PC]);
    if (kind != StepHistory::Instruction) records.NoteFrameRecord(records.next);
    *records.next++ = StepHistory::Pack(state.PC, state.A, state.X, state.Y, state.P, state.S, kind);
    const std::uint64_t entered = machine.interruptEntries;
    GuardedStep();
    if (machine.interruptEntries != entered) {
        records.NoteFrameRecord(records.next);
        *records.next++ = machine.lastEntryRecord;
    }
    TakeRecords();
}

void DebugEngine::TakeRecords() {
    const std::span<const std::uint64_t> records(stepRecords->first, stepRecords->next);
    callStack.Follow(records, std::span(stepRecords->frameRecords.data(), stepRecords->frameRecordCount),
                     machine.state.PC, machine.state.S);
    history.Commit(stepRecords->next);
    cyclesRecorded = machine.cycleCount;
}

void DebugEngine::NoteUnrecordedRun() {
    const MachineState& state = machine.state;
    if (history.Count() != 0 && StepHistory::KindOfRecord(history.Newest()) != StepHistory::Gap)
        history.Append(
            StepHistory::Pack(state.PC, state.A, state.X, state.Y, state.P, state.S, StepHistory::Gap));
    callStack.Clear();
    cyclesRecorded = machine.cycleCount;
}

bool DebugEngine::EntryFires(bool codeHit) {
    if (machine.WatchedAccessCount() != 0 && entries.CheckAccesses(machine)) return true;
    if (!codeHit) return false;
    if (entries.CheckCode(machine)) return true;
    // Not fired here: the instruction runs, then the watched run goes on.
    firstStepOfRun = true;
    return false;
}

void DebugEngine::FollowCalls(std::uint8_t opcode, std::uint16_t stackBefore) {
    const MachineState& state = machine.state;
    if (openCallFloor) {
        // Back at the depth before the call, or above it (a routine that drops its return address
        // leaves too): the call is over. An interrupt taken as it returns keeps it open.
        if (state.S >= *openCallFloor) openCallFloor.reset();
        return;
    }
    constexpr std::uint8_t Jsr = 0x20;
    constexpr std::uint8_t Brk = 0x00;
    if (opcode == Jsr || opcode == Brk) {
        openCallFloor = stackBefore;
        return;
    }
    // An interrupt taken after the instruction: PC at a handler, three bytes pushed.
    const auto vector = [this](std::uint16_t at) {
        return static_cast<std::uint16_t>(machine.memory[at] | machine.memory[at + 1] << 8);
    };
    if (state.PC == vector(0xFFFA) || state.PC == vector(0xFFFE))
        openCallFloor = static_cast<std::uint16_t>(state.S + 3);
}

std::optional<StopReason> DebugEngine::StopHere() const {
    const std::uint16_t pc = machine.state.PC;
    const std::uint16_t s = machine.state.S;
    if (runToAddress && pc == *runToAddress) return StopReason::StopAddress;
    if (overReturn && pc == overReturn->address && s >= overReturn->depth) return StopReason::Steps;
    if (outDepth && s >= *outDepth) {
        const std::uint8_t opcode = machine.memory[previousPC];
        if (opcode == 0x60 || opcode == 0x40) return StopReason::Steps; // RTS, RTI
    }
    if (breakpoints.AnyEnabled()) {
        const OperandAddressSet operands = OperandAddresses(machine);
        if (breakpoints.Hit(pc, &operands)) return StopReason::Breakpoint;
    }
    if (lineStep && !openCallFloor) {
        const std::optional<SourceLine> line = sources.LineAt(pc);
        if (line && line != lineStepFrom) return StopReason::SourceLine;
    }
    return std::nullopt;
}

RunTurnResult DebugEngine::RunTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance) {
    RunTurnResult result;
    if (!running) return result;
    // A traced or profiled step has work of its own after it; the others run in the CPU's guarded
    // watched run, whose table holds the breakpoints and the run's stop address, looked up before
    // every instruction as the test after a single step makes it. The first step of a run is
    // taken alone: it runs even where the table would stop; so is an instruction on a mark whose
    // test does not hold there, and the instruction that begins each step over (to see whether it
    // enters a frame). A run by source lines looks at every step's line and calls.
    const bool stepAlone = traceFile || profilingOn || lineStep;
    std::uint32_t step = 0;
    while (step < maxSteps && !runEnd && result.cycles < cycleAllowance) {
        if (!stepAlone && !firstStepOfRun && !(runKind == RunKind::Over && !overReturn)) {
            FillStops();
            std::uint64_t steps = maxSteps - step;
            const bool counted = runKind == RunKind::Steps && stepsRemaining > 0;
            if (counted) steps = std::min(steps, static_cast<std::uint64_t>(stepsRemaining));
            // The records of a batch must fit the history's buffer.
            steps = std::min<std::uint64_t>(steps, StepHistory::Size / 2);
            stepRecords->Restart(history.WriteWindow());
            // A go run records the frames' registers alone, keeping its speed; the others all.
            stepRecords->registers = runKind != RunKind::Go;
            machine.history = stepRecords.get();
            const RunOutcome run =
                machine.RunWatched(cycleAllowance - result.cycles, steps, WatchedRun::Guarded);
            machine.history = nullptr;
            TakeRecords();
            result.cycles += run.cycles;
            step += static_cast<std::uint32_t>(run.instructions);
            if (run.instructions != 0) previousPC = run.lastAddress;
            if (counted) stepsRemaining -= static_cast<std::int64_t>(run.instructions);
            // Ended by a budget, the batch's last step still has its test to make. A mark whose
            // test does not hold here (a return address reached deeper in a recursion, a return
            // that stays inside the frame, an entry whose condition is false) lets the instruction
            // run alone, then the batch goes on.
            const bool codeHit = run.stop == RunStop::Watched;
            const std::optional<StopReason> here = StopHere();
            if (codeHit && here)
                runEnd = here;
            else if (EntryFires(codeHit))
                runEnd = StopReason::Entry;
            else if (!codeHit)
                runEnd = counted && stepsRemaining == 0 ? std::optional(StopReason::Steps) : here;
        } else {
            firstStepOfRun = false;
            ++step;
            previousPC = machine.state.PC;
            previousPcKnown = true;
            // The table marks the entries' watched ranges, which the single step notes.
            FillStops();
            const std::uint8_t opcode = machine.memory[machine.state.PC];
            const std::uint16_t stackBefore = machine.state.S;
            const std::uint64_t enteredBefore = callStack.Entered();
            RecordedStep();
            if (lineStep == LineStep::Over) FollowCalls(opcode, stackBefore);
            result.cycles += lastCycles;
            if (traceFile) WriteTraceLine();
            // A step over whose instruction entered frames runs on until the first of them returns.
            const std::uint64_t entered = callStack.Entered() - enteredBefore;
            const std::vector<CallFrame>& frames = callStack.Frames();
            if (runKind == RunKind::Over && !overReturn && entered != 0 && entered <= frames.size()) {
                const CallFrame& frame = frames[frames.size() - entered];
                overReturn = OverReturn{frame.ReturnAddress(), frame.stackPointer};
                stopsFilled = false;
            }
            runEnd = EntryFires(false) ? std::optional(StopReason::Entry) : StopHere();
            if (!runEnd && stepsRemaining > 0) {
                if (runKind == RunKind::Steps && --stepsRemaining == 0) runEnd = StopReason::Steps;
                // A step over of an instruction that entered no frame is done.
                if (runKind == RunKind::Over && !overReturn && --stepsRemaining == 0)
                    runEnd = StopReason::Steps;
            }
        }
        // A step over came back from its frame: the next one begins, unless that was the last.
        if (runEnd == StopReason::Steps && runKind == RunKind::Over && overReturn) {
            overReturn.reset();
            stopsFilled = false;
            if (--stepsRemaining > 0) runEnd.reset();
        }
    }
    if (runEnd) {
        lastStop = runEnd;
        DropRun();
        stopsFilled = false;
        result.stop = runEnd;
    }
    return result;
}

// ---- The machine changed while it stands halted ----------------------------------------------

void DebugEngine::SetRegister(Register which, std::uint16_t value) {
    MachineState& state = machine.state;
    const auto low = static_cast<std::uint8_t>(value);
    switch (which) {
    case Register::A: state.A = low; break;
    case Register::X: state.X = low; break;
    case Register::Y: state.Y = low; break;
    case Register::S: state.S = static_cast<std::uint16_t>(0x0100 | low); break;
    case Register::P: state.P = low; break;
    case Register::PC: state.PC = value; break;
    }
}

std::size_t DebugEngine::WriteMemory(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    const std::size_t stored = std::min<std::size_t>(bytes.size(), 0x10000u - address);
    std::copy_n(bytes.begin(), stored, machine.memory.begin() + address);
    return stored;
}

// ---- The listing's look at a branch -----------------------------------------------------------

bool DebugEngine::BranchTaken(std::uint16_t target) {
    // The branch is run for its answer only: no interrupt entry may follow it (that would push
    // onto the stack and release a line the user is looking at), and the machine is put back as it
    // was. What a debugger step counts stays counted.
    const MachineState kept = machine.state;
    machine.state.irqLine = 1;
    machine.state.nmiLine = 1;
    const bool recorded = machine.cycleCount == cyclesRecorded;
    GuardedStep();
    const bool taken = machine.state.PC == target;
    machine.state = kept;
    // The look is no run of the machine's: the history has no gap for it.
    if (recorded) cyclesRecorded = machine.cycleCount;
    return taken;
}

bool DebugEngine::QuietBranches::BranchTaken(std::uint16_t target) {
    const std::uint8_t opcode = engine.machine.memory[engine.machine.state.PC];
    const std::uint32_t keptCount = engine.profileCounts[opcode];
    const std::uint32_t keptCycles = engine.lastCycles;
    const bool keptCounted = engine.countedSinceWrite;
    const bool taken = engine.BranchTaken(target);
    engine.profileCounts[opcode] = keptCount;
    engine.lastCycles = keptCycles;
    engine.countedSinceWrite = keptCounted;
    return taken;
}

} // namespace corvel
