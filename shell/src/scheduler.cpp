// The run scheduler.
//
// Pacing: the slice stops once CycleTotal >= elapsed x 100 x EmulationSpeed. The clock is read
// lazily: a reading is only needed when the test with the last reading says "stop". Time only moves
// forward, so a later reading can only raise the target; while the last reading says "go on", a
// fresh one would say the same. Reading the clock again exactly when the old reading says "stop"
// (and once after the last instruction, for the benchmark) gives the same decisions as reading it
// after every instruction, at about one reading per millisecond instead of one per instruction.
#include "corvel/shell/scheduler.h"

#include <cstdio>

namespace corvel {

std::string BenchmarkReportText(const BenchmarkResult& result) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "This benchmark took %u.%02u seconds.\n%u clock cycles were processed.\n%u opcodes were completed.",
                  result.elapsedMilliseconds / 1000, (result.elapsedMilliseconds / 10) % 100, result.cycles,
                  result.instructions);
    return text;
}

void RunScheduler::ResetPacing() {
    PacingStart = clock.NowMilliseconds();
    CycleTotal = 0;
    InstructionCount = 0;
}

SliceResult RunScheduler::RunSlice(std::uint64_t cycleAllowance) {
    SliceResult result;
    std::uint64_t sliceCycles = 0;
    std::uint32_t sliceInstructions = 0;
    std::uint32_t budget = unpaced ? UnpacedBudget : EmulationSpeed * InstructionsPerSpeedUnit;
    if (benchmarkState == BenchmarkState::Requested) {
        ResetPacing();
        benchmarkState = BenchmarkState::Measuring;
    }
    const std::uint64_t cyclesPerMillisecond = std::uint64_t{EmulationSpeed} * CyclesPerMillisecondPerSpeedUnit;
    std::uint32_t elapsed = clock.NowMilliseconds() - PacingStart;
    bool elapsedIsFresh = true;
    const auto behindRealTime = [&] { return CycleTotal < elapsed * cyclesPerMillisecond; };

    result.end = budget == 0 ? SliceEnd::NoBudget : SliceEnd::BudgetSpent;
    while (budget != 0) {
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
        const std::uint32_t cycles = machine.ExecuteInstruction();
        CycleTotal += cycles;
        ++InstructionCount;
        sliceCycles += cycles;
        ++sliceInstructions;
        elapsedIsFresh = false;
        --budget;
        if (IrqClock != 0) {
            IrqAccumulator += cycles;
            if (IrqAccumulator >= IrqClock) {
                machine.state.irqLine = 0;
                IrqAccumulator -= IrqClock;
                ++irqPulls;
            }
        }
        if (NmiClock != 0) {
            NmiAccumulator += cycles;
            if (NmiAccumulator >= NmiClock) {
                machine.state.nmiLine = 0;
                NmiAccumulator -= NmiClock;
                ++nmiPulls;
            }
        }
    }
    if (!elapsedIsFresh) elapsed = clock.NowMilliseconds() - PacingStart;

    result.cycles = static_cast<std::uint32_t>(sliceCycles);
    result.instructions = sliceInstructions;
    if (result.end == SliceEnd::AheadOfRealTime) {
        result.resumeAtMilliseconds = PacingStart + static_cast<std::uint32_t>(CycleTotal / cyclesPerMillisecond) + 1;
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
