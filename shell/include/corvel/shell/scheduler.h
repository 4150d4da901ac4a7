// The run scheduler: runs the 65C02 in slices paced against a millisecond clock at
// 100 x EmulationSpeed cycles per millisecond, feeds each instruction's cycles to the IRQ and NMI
// interval clocks, and measures the five-second benchmark. Inside a slice the machine runs in
// batches (Machine::Run) between the points where a decision can change, with the same results as
// deciding before and after every instruction.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/debugger/watch_list.h"
#include "corvel/shell/host_services.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvel {

enum class BenchmarkState : std::uint8_t { Idle = 0, Measuring = 1, Requested = 2 };

// Why a slice ended, so the caller knows whether to run again at once or wait.
enum class SliceEnd : std::uint8_t {
    BudgetSpent,     // ran its full instruction budget: the machine may be behind, run again soon
    AheadOfRealTime, // caught up with real time: wait until resumeAtMilliseconds
    NoBudget,        // EmulationSpeed 0: the machine does not advance; wait for an event
    AllowanceSpent,  // reached the cycle allowance the caller gave
    StopReached,     // the next instruction is one the caller asked to stop before (not run)
    EntryFired,      // a BP, WR or WW entry fired (the WatchList's LastFired says which)
};

// Where a run is to stop, looked at before every instruction while any is set: an address PC
// reaches, or the next instruction being a BRK. The instruction found there is not run.
struct StopBefore {
    std::optional<std::uint16_t> address;
    bool brk = false;
    bool Any() const { return address.has_value() || brk; }
    friend bool operator==(const StopBefore&, const StopBefore&) = default;
};

// The benchmark's figures, taken when it completes.
struct BenchmarkResult {
    std::uint32_t elapsedMilliseconds = 0;
    std::uint32_t cycles = 0;
    std::uint32_t instructions = 0;
};

struct SliceResult {
    SliceEnd end = SliceEnd::BudgetSpent;
    std::uint32_t cycles = 0;       // cycles this slice ran
    std::uint32_t instructions = 0; // instructions this slice ran
    // With AheadOfRealTime: the clock reading at which the machine falls behind again.
    std::uint32_t resumeAtMilliseconds = 0;
    // Set when the slice completed a benchmark measurement.
    std::optional<BenchmarkResult> benchmark;
};

// The benchmark report's text: "This benchmark took 5.01 seconds.\n..." for 5014 ms.
std::string BenchmarkReportText(const BenchmarkResult& result);

class RunScheduler {
public:
    // The instruction budget of a slice is this many instructions per unit of EmulationSpeed.
    static constexpr std::uint32_t InstructionsPerSpeedUnit = 300;
    // The cycles per millisecond of real time for one unit of EmulationSpeed (0.1 MHz).
    static constexpr std::uint32_t CyclesPerMillisecondPerSpeedUnit = 100;
    // The budget of an unpaced slice: as many instructions as the top speed, 25 MHz.
    static constexpr std::uint32_t UnpacedBudget = 250 * InstructionsPerSpeedUnit;
    // How long a benchmark measures, in milliseconds.
    static constexpr std::uint32_t BenchmarkMilliseconds = 5000;

    // A scheduler that runs `machine` against `clock`; both must outlive it.
    RunScheduler(Machine& machineToRun, Clock& pacingClock) : machine(machineToRun), clock(pacingClock) {}

    std::uint32_t EmulationSpeed = 10; // tenths of a MHz
    std::uint32_t IrqClock = 0;        // cycles between IRQ pulls, 0 off
    std::uint32_t NmiClock = 0;        // cycles between NMI pulls, 0 off
    // Unpaced: slices of UnpacedBudget instructions as fast as the host allows.
    bool unpaced = false;
    // Where slices stop before an instruction. The CPU looks each instruction up in the machine's
    // table, filled from these (Machine::RunWatched), so a watched run keeps nearly its speed.
    StopBefore stopBefore;
    // Set: a slice also ends before the instruction at this address, for the debugger to take
    // over there (StopReached, as for stopBefore).
    std::optional<std::uint16_t> debugAt;
    // The debugger's BP, WR and WW entries, when they are to stop free runs; while any is made the
    // slices run watched with their marks in the machine's table, and a breakpoint's or watch's
    // condition is asked only where the CPU found one hit.
    WatchList* entries = nullptr;
    // The next instruction, when PC is here, runs past a breakpoint marked there (the machine goes
    // on from where an entry stopped it, or from a breakpoint whose condition was false).
    std::optional<std::uint16_t> passOnceAt;

    std::uint32_t PacingStart = 0;
    // Cycles run since PacingStart, kept in 64 bits so the pacing target never wraps.
    std::uint64_t CycleTotal = 0;
    std::uint32_t InstructionCount = 0;
    BenchmarkState benchmarkState = BenchmarkState::Idle;
    // Cycles counted towards the next pull. Never reset: not by ResetPacing, a reset or a restart.
    std::uint32_t IrqAccumulator = 0;
    std::uint32_t NmiAccumulator = 0;
    // Pulls made by the interval clocks since the scheduler was made.
    std::uint64_t irqPulls = 0;
    std::uint64_t nmiPulls = 0;

    // Restarts real-time pacing from now: PacingStart = clock, CycleTotal and InstructionCount 0.
    void ResetPacing();
    // Asks for a benchmark; it starts at the next slice.
    void RequestBenchmark() { benchmarkState = BenchmarkState::Requested; }
    // Runs one slice: at most 300 x EmulationSpeed instructions, ending early once the machine has
    // caught up with real time or has run `cycleAllowance` cycles. Never throws.
    SliceResult RunSlice(std::uint64_t cycleAllowance = UINT64_MAX);

private:
    // Whether slices look before every instruction for a place to stop.
    bool Watching() const {
        return stopBefore.Any() || debugAt.has_value() || (entries && !entries->Empty());
    }
    // One instruction with PC's Code mark lifted.
    RunOutcome RunPast(std::uint64_t cycleBudget);
    bool StopFound() const;
    // Fills the machine's table with stopBefore and debugAt, unless it holds them already.
    void PrepareStops();

    Machine& machine;
    Clock& clock;
    // What the machine's table was filled with, while this scheduler filled it.
    StopBefore stopsForStopBefore;
    std::optional<std::uint16_t> stopsForDebugAt;
    std::uint64_t stopsForEntries = 0;
};

} // namespace corvel
