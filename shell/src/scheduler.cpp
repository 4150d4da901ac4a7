// The run scheduler.
//
// Pacing: the slice stops once CycleTotal >= elapsed x 100 x EmulationSpeed. The clock is read
// lazily: a reading is only needed when the test with the last reading says "stop". Time only moves
// forward, so a later reading can only raise the target; while the last reading says "go on", a
// fresh one would say the same. Reading the clock again exactly when the old reading says "stop"
// (and once after the last instruction, for the benchmark) gives the same decisions as reading it
// after every instruction, at about one reading per millisecond instead of one per instruction.
#include "corvel/shell/scheduler.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace corvel {

std::string BenchmarkReportText(const BenchmarkResult& result) {
    char text[200];
    std::snprintf(
        text, sizeof text,
        "This benchmark took %u.%02u seconds.\n%u clock cycles were processed.\n%u opcodes were completed.",
        result.elapsedMilliseconds / 1000, (result.elapsedMilliseconds / 10) % 100, result.cycles,
        result.instructions);
    return text;
}

bool RunScheduler::StopFound() const {
    const MachineState& state = machine.state;
    return state.PC == stopBefore.address || state.PC == debugAt ||
           (stopBefore.brk && machine.memory[state.PC] == 0x00);
}

void RunScheduler::PrepareStops() {
    StopTable& stops = machine.stops;
    const std::uint64_t entriesVersion = entries ? entries->Version() : 0;
    if (stops.owner == this && stopsForStopBefore == stopBefore && stopsForDebugAt == debugAt &&
        stopsForEntries == entriesVersion)
        return;
    stops.Clear();
    stops.owner = this;
    if (entries) entries->MarkStops(stops);
    stopsForEntries = entriesVersion;
    if (stopBefore.address) stops.Mark(*stopBefore.address, 1, StopTable::Code);
    if (debugAt) stops.Mark(*debugAt, 1, StopTable::Code);
    stops.stopAtBrk = stops.stopAtBrk || stopBefore.brk;
    stopsForStopBefore = stopBefore;
    stopsForDebugAt = debugAt;
}

RunOutcome RunScheduler::RunPast(std::uint64_t cycleBudget) {
    StopTable& stops = machine.stops;
    const std::uint16_t pc = machine.state.PC;
    const std::uint8_t code = stops.At(pc) & StopTable::Code;
    stops.Unmark(pc, code);
    // An opcode stop there is passed too.
    const bool brk = std::exchange(stops.stopAtBrk, false);
    const bool undefined = std::exchange(stops.stopAtUndefined, false);
    const RunOutcome run = machine.RunWatched(cycleBudget, 1);
    stops.stopAtBrk = brk;
    stops.stopAtUndefined = undefined;
    stops.Mark(pc, 1, code);
    return run;
}

void RunScheduler::ResetPacing() {
    PacingStart = clock.NowMilliseconds();
    CycleTotal = 0;
    InstructionCount = 0;
}

namespace {

// One interval clock seen through the scheduler's fields: it adds each instruction's cycles to its
// accumulator and, once that reaches the interval, pulls its line once and subtracts the interval,
// carrying the excess. Between two pulls it needs nothing from the instructions, so the machine
// runs up to the next pull in one go and the clock catches up afterwards.
struct IntervalClock {
    const std::uint32_t& interval; // 0: off
    std::uint32_t& accumulator;
    std::uint64_t& pulls;
    std::uint8_t& line;

    // The cycles after which the next pull is due: the instruction that brings the accumulator to
    // the interval pulls. An accumulator already there pulls after the very next instruction.
    std::uint64_t CyclesUntilPull() const {
        if (interval == 0) return UINT64_MAX;
        return accumulator >= interval ? 1 : interval - accumulator;
    }
    // Counts `cycles` run in instructions of which at most the last one reached a pull.
    void Advance(std::uint64_t cycles) {
        if (interval == 0) return;
        accumulator += static_cast<std::uint32_t>(cycles);
        if (accumulator >= interval) {
            line = 0;
            accumulator -= interval;
            ++pulls;
        }
    }
};

} // namespace

// The decisions are taken before each instruction (pacing, allowance, budget) and after it (the
// interval clocks), but they can only change at a few points: the pacing test with the last clock
// reading turns once the cycle total reaches its target, the allowance test once the slice has run
// its allowance, an interval clock pulls once its accumulator reaches its interval. The machine
// runs up to the nearest of those points in one Machine::Run, which ends after the instruction that
// reaches it, and the decisions are taken there exactly as after that single instruction.
SliceResult RunScheduler::RunSlice(std::uint64_t cycleAllowance) {
    SliceResult result;
    std::uint64_t sliceCycles = 0;
    std::uint32_t sliceInstructions = 0;
    std::uint32_t budget = unpaced ? UnpacedBudget : EmulationSpeed * InstructionsPerSpeedUnit;
    if (benchmarkState == BenchmarkState::Requested) {
        ResetPacing();
        benchmarkState = BenchmarkState::Measuring;
    }
    const std::uint64_t cyclesPerMillisecond =
        std::uint64_t{EmulationSpeed} * CyclesPerMillisecondPerSpeedUnit;
    std::uint32_t elapsed = clock.NowMilliseconds() - PacingStart;
    bool elapsedIsFresh = true;
    const auto pacingTarget = [&] { return elapsed * cyclesPerMillisecond; };
    const auto behindRealTime = [&] { return CycleTotal < pacingTarget(); };
    IntervalClock irq{IrqClock, IrqAccumulator, irqPulls, machine.state.irqLine};
    IntervalClock nmi{NmiClock, NmiAccumulator, nmiPulls, machine.state.nmiLine};
    const bool watched = Watching();
    if (watched) PrepareStops();

    result.end = budget == 0 ? SliceEnd::NoBudget : SliceEnd::BudgetSpent;
    while (budget != 0) {
        // Looked at first, as before every instruction; the CPU looks inside a batch.
        if (watched && StopFound()) {
            result.end = SliceEnd::StopReached;
            break;
        }
        if (!unpaced && !behindRealTime()) {
            if (!elapsedIsFresh) {
                elapsed = clock.NowMilliseconds() - PacingStart;
                elapsedIsFresh = true;
            }
            if (!behindRealTime()) {
                result.end = SliceEnd::AheadOfRealTime;
                break;
            }
        }
        if (sliceCycles >= cycleAllowance) {
            result.end = SliceEnd::AllowanceSpent;
            break;
        }
        std::uint64_t batch = cycleAllowance - sliceCycles;
        if (!unpaced) batch = std::min(batch, pacingTarget() - CycleTotal);
        batch = std::min({batch, irq.CyclesUntilPull(), nmi.CyclesUntilPull()});
        // A device's stop request ends only this batch: the slice goes on deciding as before.
        const bool passing = passOnceAt == machine.state.PC;
        passOnceAt.reset();
        const RunOutcome run = !watched  ? machine.Run(batch, budget)
                               : passing ? RunPast(batch)
                                         : machine.RunWatched(batch, budget);
        CycleTotal += run.cycles;
        InstructionCount += static_cast<std::uint32_t>(run.instructions);
        sliceCycles += run.cycles;
        sliceInstructions += static_cast<std::uint32_t>(run.instructions);
        elapsedIsFresh = false;
        budget -= static_cast<std::uint32_t>(run.instructions);
        irq.Advance(run.cycles);
        nmi.Advance(run.cycles);
        if (!entries) continue;
        // An entry's mark was found: its condition decides whether the run stops there.
        if (machine.WatchedAccessCount() != 0 && entries->CheckAccesses(machine)) {
            result.end = SliceEnd::EntryFired;
            break;
        }
        if (run.stop == RunStop::Watched && !StopFound()) {
            if (entries->CheckCode(machine)) {
                result.end = SliceEnd::EntryFired;
                break;
            }
            passOnceAt = machine.state.PC;
        }
    }
    if (!elapsedIsFresh) elapsed = clock.NowMilliseconds() - PacingStart;

    result.cycles = static_cast<std::uint32_t>(sliceCycles);
    result.instructions = sliceInstructions;
    if (result.end == SliceEnd::AheadOfRealTime) {
        result.resumeAtMilliseconds =
            PacingStart + static_cast<std::uint32_t>(CycleTotal / cyclesPerMillisecond) + 1;
    }
    if (benchmarkState != BenchmarkState::Idle && elapsed >= BenchmarkMilliseconds) {
        result.benchmark = BenchmarkResult{elapsed, static_cast<std::uint32_t>(CycleTotal), InstructionCount};
        benchmarkState = BenchmarkState::Idle;
        // The caller shows the report, during which the machine stands still, and resets pacing
        // again once it is closed.
        ResetPacing();
    }
    return result;
}

} // namespace corvel
