// The engine's passes and run control: stepping runs in turns, the stop test, and the listing's
// look at a branch.
#include "corvel/debugger/debug_engine.h"

#include <algorithm>

namespace corvel {

DebugEngine::DebugEngine(Computer& debugged, DebuggerFiles& folderFiles)
    : machine(debugged.machine), files(folderFiles) {}

DebugEngine::~DebugEngine() = default;

// ---- Passes, entering and leaving -------------------------------------------------------------

std::optional<std::string> DebugEngine::Startup(const std::string& symbolPath) {
    running = false;
    stepsRemaining = 0;
    runToAddress.reset();
    lastStop.reset();
    breakpoints.Clear();
    watches.Clear();
    EndRunKind();
    // A pass starts the machine afresh: what the history holds before it is behind a gap.
    cyclesRecorded = UINT64_MAX;
    callStack.Clear();
    stopwatchStart = machine.cycleCount;
    SymbolFileResult loaded = LoadSymbolFile(symbolPath);
    symbols = std::move(loaded.table);
    return std::move(loaded.message);
}

void DebugEngine::Enter() {
    running = false;
    stepsRemaining = 0;
    runToAddress.reset();
    EndRunKind();
    if (machine.cycleCount != cyclesRecorded) NoteUnrecordedRun();
    // Before the first step R P L goes back to where the debugger was first entered.
    if (!previousPcKnown) previousPC = machine.state.PC;
    previousPcKnown = true;
}

void DebugEngine::Leave() {
    running = false;
    stepsRemaining = 0;
    runToAddress.reset();
    EndRunKind();
    // The free run that follows is the last run when the debugger is entered again.
    runStart = machine.cycleCount;
    if (profilingOn && countedSinceWrite) WriteProfile();
    traceFile.reset();
}

// ---- Run control ------------------------------------------------------------------------------

void DebugEngine::StartSteps(std::uint16_t count) {
    stepsRemaining = count;
    runToAddress.reset();
    runKind = RunKind::Steps;
    StartRun();
}

void DebugEngine::StartGo(std::optional<std::uint16_t> stopAddress) {
    stepsRemaining = -1;
    runToAddress = stopAddress;
    runKind = RunKind::Go;
    StartRun();
}

void DebugEngine::EndRunKind() {
    runKind = RunKind::Steps;
    overReturn.reset();
    outDepth.reset();
    nextAlone = false;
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
    if (stopsFilled && stops.owner == this) return;
    stops.Clear();
    stops.owner = this;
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
    const std::uint64_t entries = machine.interruptEntries;
    GuardedStep();
    if (machine.interruptEntries != entries) {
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

std::optional<StopReason> DebugEngine::StopHere() const {
    const std::uint16_t pc = machine.state.PC;
    const std::uint16_t s = machine.state.S;
    if (runToAddress && pc == *runToAddress) return StopReason::StopAddress;
    if (overReturn && pc == overReturn->address && s >= overReturn->depth) return StopReason::Steps;
    if (outDepth && s >= *outDepth) {
        const std::uint8_t opcode = machine.memory[previousPC];
        if (opcode == 0x60 || opcode == 0x40) return StopReason::Steps; // RTS, RTI
    }
    if (!breakpoints.AnyEnabled()) return std::nullopt;
    const OperandAddressSet operands = OperandAddresses(machine);
    if (breakpoints.Hit(pc, &operands)) return StopReason::Breakpoint;
    return std::nullopt;
}

RunTurnResult DebugEngine::RunTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance) {
    RunTurnResult result;
    if (!running) return result;
    // A traced or profiled step has work of its own after it; the others run in the CPU's guarded
    // watched run, whose table holds the breakpoints and the run's stop address, looked up before
    // every instruction as the test after a single step makes it. The first step of a run is
    // taken alone: it runs even where the table would stop; so is an instruction on a mark whose
    // test failed there, and the instruction that begins each step over (to see whether it enters a
    // frame).
    const bool stepAlone = traceFile || profilingOn;
    std::uint32_t step = 0;
    while (step < maxSteps && !runEnd && result.cycles < cycleAllowance) {
        if (!stepAlone && !firstStepOfRun && !nextAlone && !(runKind == RunKind::Over && !overReturn)) {
            FillStops();
            std::uint64_t steps = maxSteps - step;
            if (runKind == RunKind::Steps && stepsRemaining > 0)
                steps = std::min(steps, static_cast<std::uint64_t>(stepsRemaining));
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
            if (runKind == RunKind::Steps && stepsRemaining > 0)
                stepsRemaining -= static_cast<std::int64_t>(run.instructions);
            // Ended by a budget, the batch's last step still has its test to make.
            if (run.stop == RunStop::Watched) {
                runEnd = StopHere();
                // A mark whose test does not hold here (a return address reached deeper in a
                // recursion, a return that stays inside the frame): the instruction runs alone.
                if (!runEnd) nextAlone = true;
            } else if (runKind == RunKind::Steps && stepsRemaining == 0) {
                runEnd = StopReason::Steps;
            } else {
                runEnd = StopHere();
            }
        } else {
            firstStepOfRun = false;
            nextAlone = false;
            ++step;
            previousPC = machine.state.PC;
            previousPcKnown = true;
            const std::uint64_t enteredBefore = callStack.Entered();
            RecordedStep();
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
            runEnd = StopHere();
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
        running = false;
        stepsRemaining = 0;
        runToAddress.reset();
        EndRunKind();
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
