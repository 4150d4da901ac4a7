// The run scheduler against a fake millisecond clock: the pacing rate at each speed, the slice
// budget and catching up, the interval clocks' long-run rate, the benchmark, the lazy clock
// reading checked against the rule of reading the clock after every instruction, and the machine
// run in batches checked against running it one instruction at a time.
#include "corvel/shell/scheduler.h"
#include "shell_fakes.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>

namespace corvel {
namespace {

constexpr std::uint8_t Nop = 0xEA; // two cycles

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        machine.memory.fill(Nop);
        machine.ResetMachine();
        machine.state.P |= flag::I; // pulled IRQ lines stay pending instead of being taken
    }
    // Runs slices, one millisecond of real time apiece, for `milliseconds`; returns the cycles run.
    std::uint64_t RunFor(std::uint32_t milliseconds) {
        std::uint64_t cycles = 0;
        for (std::uint32_t i = 0; i < milliseconds; ++i) {
            ++clock.now;
            SliceResult slice;
            do {
                slice = scheduler.RunSlice();
                cycles += slice.cycles;
            } while (slice.end == SliceEnd::BudgetSpent);
        }
        return cycles;
    }
    Machine machine;
    test::FakeClock clock;
    RunScheduler scheduler{machine, clock};
};

TEST_F(SchedulerTest, RunsOneHundredCyclesPerMillisecondPerSpeedUnit) {
    const struct {
        std::uint32_t speed;
        std::uint64_t cyclesPerMillisecond;
    } cases[] = {{10, 1000}, {250, 25000}, {1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        scheduler.EmulationSpeed = c.speed;
        scheduler.ResetPacing();
        const SliceResult atStart = scheduler.RunSlice();
        EXPECT_EQ(atStart.end, SliceEnd::AheadOfRealTime); // no time has passed yet
        EXPECT_EQ(atStart.cycles, 0u);
        EXPECT_EQ(atStart.resumeAtMilliseconds, clock.now + 1);

        ++clock.now;
        const SliceResult slice = scheduler.RunSlice();
        EXPECT_EQ(slice.end, SliceEnd::AheadOfRealTime);
        EXPECT_EQ(slice.cycles, c.cyclesPerMillisecond);
        EXPECT_EQ(slice.resumeAtMilliseconds, clock.now + 1);
        EXPECT_EQ(RunFor(999), 999 * c.cyclesPerMillisecond);
    }
}

TEST_F(SchedulerTest, SpeedZeroRunsNothing) {
    scheduler.EmulationSpeed = 0;
    scheduler.ResetPacing();
    clock.now += 1000;
    const std::uint16_t pc = machine.state.PC;
    const SliceResult slice = scheduler.RunSlice();
    EXPECT_EQ(slice.end, SliceEnd::NoBudget);
    EXPECT_EQ(slice.cycles, 0u);
    EXPECT_EQ(machine.state.PC, pc);
}

TEST_F(SchedulerTest, AMachineBehindRunsFullBudgetsUntilItHasCaughtUp) {
    scheduler.ResetPacing();
    clock.now += 10; // 10 000 cycles owed: 5000 NOPs, more than one budget of 3000
    const SliceResult first = scheduler.RunSlice();
    EXPECT_EQ(first.end, SliceEnd::BudgetSpent);
    EXPECT_EQ(first.instructions, 3000u);
    const SliceResult second = scheduler.RunSlice();
    EXPECT_EQ(second.end, SliceEnd::AheadOfRealTime);
    EXPECT_EQ(second.instructions, 2000u);

    // After ResetPacing the debt is forgiven.
    clock.now += 10;
    scheduler.ResetPacing();
    EXPECT_EQ(scheduler.RunSlice().cycles, 0u);
}

TEST_F(SchedulerTest, TheCycleTotalKeepsPacingPastTwoToTheThirtyTwo) {
    // At 25 MHz the 32-bit product of elapsed time and rate wraps after three minutes.
    scheduler.EmulationSpeed = 250;
    scheduler.ResetPacing();
    scheduler.CycleTotal = 0xFFFFFF00u;
    clock.now = scheduler.PacingStart + 0xFFFFFF00u / 25000 + 2;
    const SliceResult slice = scheduler.RunSlice();
    EXPECT_EQ(slice.end, SliceEnd::AheadOfRealTime);
    EXPECT_GT(slice.cycles, 0u);
    EXPECT_GT(scheduler.CycleTotal, 0xFFFFFFFFull);
}

TEST_F(SchedulerTest, IntervalClocksKeepTheirLongRunRateAndCarryTheirExcess) {
    scheduler.IrqClock = 7;     // shorter than nothing but a NOP pair: the excess carries
    scheduler.NmiClock = 10000; // every 10 ms at 1 MHz
    scheduler.ResetPacing();
    // NMI entries (7 cycles) make the total overshoot the target by a few cycles at most.
    const std::uint64_t cycles = RunFor(1000);
    EXPECT_GE(cycles, 1000000u);
    EXPECT_LT(cycles, 1000009u);
    EXPECT_EQ(scheduler.irqPulls, cycles / 7);
    EXPECT_EQ(scheduler.IrqAccumulator, cycles % 7);
    EXPECT_EQ(scheduler.nmiPulls, 100u);
    EXPECT_EQ(machine.state.irqLine, 0);

    // A reset of pacing leaves the accumulators alone.
    scheduler.ResetPacing();
    EXPECT_EQ(scheduler.IrqAccumulator, cycles % 7);
}

TEST_F(SchedulerTest, TheBenchmarkReportsTheFirstSliceFiveSecondsAfterItStarted) {
    clock.now = 100;
    scheduler.ResetPacing();
    scheduler.RequestBenchmark();
    EXPECT_EQ(scheduler.RunSlice().cycles, 0u); // the measurement starts here, at 100 ms
    RunFor(4999);
    EXPECT_EQ(scheduler.benchmarkState, BenchmarkState::Measuring);
    // 15 ms owed: the first catching-up slice (its budget, 6000 cycles) already ends the measurement.
    clock.now += 15;
    const SliceResult slice = scheduler.RunSlice();
    EXPECT_EQ(slice.end, SliceEnd::BudgetSpent);
    ASSERT_TRUE(slice.benchmark.has_value());
    EXPECT_EQ(slice.benchmark->elapsedMilliseconds, 5014u);
    EXPECT_EQ(slice.benchmark->cycles, 5005000u);
    EXPECT_EQ(slice.benchmark->instructions, 2502500u);
    EXPECT_EQ(BenchmarkReportText(*slice.benchmark), "This benchmark took 5.01 seconds.\n"
                                                     "5005000 clock cycles were processed.\n"
                                                     "2502500 opcodes were completed.");
    EXPECT_EQ(scheduler.benchmarkState, BenchmarkState::Idle);
    EXPECT_EQ(scheduler.CycleTotal, 0u);
}

TEST(BenchmarkReportTest, SecondsAreCutNotRounded) {
    EXPECT_EQ(BenchmarkReportText({5999, 1, 2}).substr(0, 34), "This benchmark took 5.99 seconds.\n");
    EXPECT_EQ(BenchmarkReportText({12005, 1, 2}).substr(0, 35), "This benchmark took 12.00 seconds.\n");
}

// A clock driven by the program itself: every read of 0xA0F0 moves time on by a fraction of a
// millisecond, so time passes during a slice exactly as the machine runs.
struct ProgramDrivenClock final : Clock {
    std::uint32_t reads = 0;
    std::uint32_t readsPerMillisecond = 250;
    std::uint32_t waited = 0; // milliseconds that passed between slices
    std::uint32_t NowMilliseconds() override { return waited + reads / readsPerMillisecond; }
    static std::uint8_t Tick(void* clock, std::uint8_t, std::uint8_t) {
        ++static_cast<ProgramDrivenClock*>(clock)->reads;
        return 0;
    }
};

// A machine running LDA $A0F0 (four cycles) for ever, its clock ticking on each read.
struct TickingMachine {
    explicit TickingMachine(std::uint32_t readsPerMillisecond) {
        clock.readsPerMillisecond = readsPerMillisecond;
        for (std::uint16_t address = 0; address < 0x7FF8; address += 3) {
            machine.memory[address] = 0xAD;
            machine.memory[address + 1] = 0xF0;
            machine.memory[address + 2] = 0xA0;
        }
        machine.memory[0x7FF8] = 0x4C; // JMP $0000
        machine.ClaimRead(0xF0, ProgramDrivenClock::Tick, &clock);
        machine.ResetMachine();
    }
    Machine machine;
    ProgramDrivenClock clock;
};

TEST(LazyClockTest, SlicesEndExactlyAsWhenTheClockIsReadAfterEveryInstruction) {
    for (const std::uint32_t speed : {1u, 10u, 250u}) {
        for (const std::uint32_t readsPerMillisecond : {200u, 250u, 300u, 10000u}) {
            SCOPED_TRACE(testing::Message() << "speed " << speed << ", reads/ms " << readsPerMillisecond);
            TickingMachine lazy(readsPerMillisecond);
            TickingMachine reference(readsPerMillisecond);
            RunScheduler scheduler(lazy.machine, lazy.clock);
            scheduler.EmulationSpeed = speed;
            scheduler.ResetPacing();

            // The rule as stated: the clock read after every instruction.
            const std::uint32_t referenceStart = reference.clock.NowMilliseconds();
            std::uint64_t referenceTotal = 0;
            for (int sliceNumber = 0; sliceNumber < 60; ++sliceNumber) {
                std::uint32_t budget = speed * 300;
                std::uint32_t elapsed = reference.clock.NowMilliseconds() - referenceStart;
                std::uint32_t instructions = 0;
                SliceEnd end = SliceEnd::BudgetSpent;
                while (budget != 0) {
                    if (referenceTotal >= std::uint64_t{elapsed} * 100 * speed) {
                        end = SliceEnd::AheadOfRealTime;
                        break;
                    }
                    referenceTotal += reference.machine.ExecuteInstruction();
                    ++instructions;
                    elapsed = reference.clock.NowMilliseconds() - referenceStart;
                    --budget;
                }
                const SliceResult slice = scheduler.RunSlice();
                ASSERT_EQ(slice.end, end) << "slice " << sliceNumber;
                ASSERT_EQ(slice.instructions, instructions) << "slice " << sliceNumber;
                ASSERT_EQ(scheduler.CycleTotal, referenceTotal) << "slice " << sliceNumber;
                if (end == SliceEnd::AheadOfRealTime) {
                    ++lazy.clock.waited;
                    ++reference.clock.waited;
                }
            }
            EXPECT_LT(lazy.clock.reads, 1u << 30);
        }
    }
}

// RunSlice as the rule states it: one ExecuteInstruction at a time, the clock and the place to stop
// looked at before each and the interval clocks fed after each. The benchmark is left out.
struct PerInstructionScheduler {
    Machine& machine;
    Clock& clock;
    std::uint32_t EmulationSpeed = 10;
    std::uint32_t IrqClock = 0;
    std::uint32_t NmiClock = 0;
    bool unpaced = false;
    std::uint32_t PacingStart = 0;
    std::uint64_t CycleTotal = 0;
    std::uint32_t InstructionCount = 0;
    std::uint32_t IrqAccumulator = 0;
    std::uint32_t NmiAccumulator = 0;
    std::uint64_t irqPulls = 0;
    std::uint64_t nmiPulls = 0;
    StopBefore stopBefore{};

    SliceResult RunSlice(std::uint64_t cycleAllowance) {
        SliceResult result;
        std::uint64_t sliceCycles = 0;
        std::uint32_t budget =
            unpaced ? RunScheduler::UnpacedBudget : EmulationSpeed * RunScheduler::InstructionsPerSpeedUnit;
        const std::uint64_t perMillisecond =
            std::uint64_t{EmulationSpeed} * RunScheduler::CyclesPerMillisecondPerSpeedUnit;
        // The rule as stated: the clock is looked at before every instruction.
        const auto caughtUp = [&] {
            return CycleTotal >= std::uint64_t{clock.NowMilliseconds() - PacingStart} * perMillisecond;
        };
        const auto feed = [](std::uint32_t interval, std::uint32_t& accumulator, std::uint8_t& line,
                             std::uint64_t& pulls, std::uint32_t cycles) {
            if (interval == 0) return;
            accumulator += cycles;
            if (accumulator < interval) return;
            line = 0;
            accumulator -= interval;
            ++pulls;
        };
        result.end = budget == 0 ? SliceEnd::NoBudget : SliceEnd::BudgetSpent;
        for (; budget != 0; --budget) {
            const std::uint16_t pc = machine.state.PC;
            if (pc == stopBefore.address || (stopBefore.brk && machine.memory[pc] == 0x00)) {
                result.end = SliceEnd::StopReached;
                break;
            }
            if (!unpaced && caughtUp()) {
                result.end = SliceEnd::AheadOfRealTime;
                break;
            }
            if (sliceCycles >= cycleAllowance) {
                result.end = SliceEnd::AllowanceSpent;
                break;
            }
            const std::uint32_t cycles = machine.ExecuteInstruction();
            CycleTotal += cycles;
            ++InstructionCount;
            sliceCycles += cycles;
            ++result.instructions;
            feed(IrqClock, IrqAccumulator, machine.state.irqLine, irqPulls, cycles);
            feed(NmiClock, NmiAccumulator, machine.state.nmiLine, nmiPulls, cycles);
        }
        result.cycles = static_cast<std::uint32_t>(sliceCycles);
        if (result.end == SliceEnd::AheadOfRealTime) {
            result.resumeAtMilliseconds =
                PacingStart + static_cast<std::uint32_t>(CycleTotal / perMillisecond) + 1;
        }
        return result;
    }
};

// A program with interrupts enabled that reads the program-driven clock's register in its main
// loop, spends a WAI there each time X wraps, and counts its IRQs and NMIs in handlers that end
// with RTI; the IRQ handler also runs a one-cycle instruction with I set, and the NMI handler a BRK
// that runs the IRQ handler again. Every third read of the register also asks the run to stop,
// which may end a batch but must change nothing else.
struct InterruptedMachine {
    explicit InterruptedMachine(std::uint32_t readsPerMillisecond) {
        clock.readsPerMillisecond = readsPerMillisecond;
        const std::uint8_t main[] = {
            0x58,             // 0200 CLI
            0xAD, 0xF0, 0xA0, // 0201 LDA $A0F0   the clock's register
            0x69, 0x03,       // 0204 ADC #3
            0x85, 0x10,       // 0206 STA $10
            0xE6, 0x11,       // 0208 INC $11
            0x7E, 0x00, 0x04, // 020A ROR $0400,X
            0xE8,             // 020D INX
            0xD0, 0xF1,       // 020E BNE $0201
            0xCB,             // 0210 WAI
            0x80, 0xEE,       // 0211 BRA $0201
        };
        Put(0x0200, main);
        // INC $20, an undefined opcode (a NOP of one cycle, the shortest instruction), RTI.
        const std::uint8_t irqHandler[] = {0xE6, 0x20, 0x03, 0x40};
        // INC $21, BRK (with its padding byte, into the IRQ handler, whose RTI comes back), RTI.
        const std::uint8_t nmiHandler[] = {0xE6, 0x21, 0x00, 0xEA, 0x40};
        Put(0x0300, irqHandler);
        Put(0x0380, nmiHandler);
        const std::uint8_t vectors[] = {0x80, 0x03, 0x00, 0x02, 0x00, 0x03}; // NMI, reset, IRQ
        Put(0xFFFA, vectors);
        machine.ClaimRead(0xF0, Tick, this);
        machine.ResetMachine();
    }
    template <std::size_t Size> void Put(std::uint16_t at, const std::uint8_t (&bytes)[Size]) {
        for (const std::uint8_t byte : bytes)
            machine.memory[at++] = byte;
    }
    static std::uint8_t Tick(void* self, std::uint8_t access, std::uint8_t value) {
        auto& device = *static_cast<InterruptedMachine*>(self);
        ProgramDrivenClock::Tick(&device.clock, access, value);
        if (device.clock.reads % 3 == 0) device.machine.RequestStop();
        return 0;
    }
    Machine machine;
    ProgramDrivenClock clock;
};

// The places a slice may be asked to stop before; each is passed by stepping over it once the slice
// stopped there: in the main loop, in each handler, on the WAI, at the NMI handler's BRK.
const StopBefore StopPlaces[] = {{}, {0x0208}, {0x0302}, {0x0380}, {0x0210}, {std::nullopt, true}};

TEST(BatchedRunTest, SlicesMatchRunningOneInstructionAtATimeWithBothIntervalClocks) {
    const struct {
        std::uint32_t irqClock;
        std::uint32_t nmiClock;
    } clocks[] = {
        {1, 37},     // IRQ shorter than any instruction: its accumulator is always due again
        {3, 19},     //
        {13, 250},   //
        {250, 5},    // NMI shorter than its own handler: the main loop hardly moves
        {997, 4001}, // batches long enough to meet the pacing target and the allowance first
    };
    const struct {
        std::uint32_t speed; // 0: unpaced
        std::uint32_t readsPerMillisecond;
    } paces[] = {{10, 150}, {10, 12}, {250, 40}, {0, 100}};
    const std::uint64_t allowances[] = {UINT64_MAX, 1, 7, 40, 0, 500, 2999, UINT64_MAX, 100000};
    std::uint64_t stops = 0;

    for (const auto& intervals : clocks) {
        for (const auto& pace : paces) {
            for (const StopBefore& stop : StopPlaces) {
                SCOPED_TRACE(testing::Message()
                             << "IRQ every " << intervals.irqClock << ", NMI every " << intervals.nmiClock
                             << ", speed " << pace.speed << ", reads/ms " << pace.readsPerMillisecond
                             << ", stop at " << std::hex << stop.address.value_or(0)
                             << (stop.brk ? " and BRK" : ""));
                InterruptedMachine batched(pace.readsPerMillisecond);
                InterruptedMachine stepped(pace.readsPerMillisecond);
                RunScheduler scheduler(batched.machine, batched.clock);
                PerInstructionScheduler reference{stepped.machine, stepped.clock};
                scheduler.EmulationSpeed = reference.EmulationSpeed = pace.speed == 0 ? 10 : pace.speed;
                scheduler.unpaced = reference.unpaced = pace.speed == 0;
                scheduler.IrqClock = reference.IrqClock = intervals.irqClock;
                scheduler.NmiClock = reference.NmiClock = intervals.nmiClock;
                scheduler.stopBefore = reference.stopBefore = stop;
                scheduler.ResetPacing();
                reference.PacingStart = stepped.clock.NowMilliseconds();

                for (int sliceNumber = 0; sliceNumber < 90; ++sliceNumber) {
                    SCOPED_TRACE(testing::Message() << "slice " << sliceNumber);
                    const std::uint64_t allowance = allowances[sliceNumber % std::size(allowances)];
                    const SliceResult slice = scheduler.RunSlice(allowance);
                    const SliceResult expected = reference.RunSlice(allowance);
                    ASSERT_EQ(slice.end, expected.end);
                    ASSERT_EQ(slice.instructions, expected.instructions);
                    ASSERT_EQ(slice.cycles, expected.cycles);
                    ASSERT_EQ(slice.resumeAtMilliseconds, expected.resumeAtMilliseconds);
                    ASSERT_EQ(scheduler.CycleTotal, reference.CycleTotal);
                    ASSERT_EQ(scheduler.InstructionCount, reference.InstructionCount);
                    ASSERT_EQ(scheduler.IrqAccumulator, reference.IrqAccumulator);
                    ASSERT_EQ(scheduler.NmiAccumulator, reference.NmiAccumulator);
                    ASSERT_EQ(scheduler.irqPulls, reference.irqPulls);
                    ASSERT_EQ(scheduler.nmiPulls, reference.nmiPulls);
                    const MachineState& a = batched.machine.state;
                    const MachineState& b = stepped.machine.state;
                    ASSERT_EQ(a.PC, b.PC);
                    ASSERT_EQ((std::array{a.A, a.X, a.Y, a.P, a.irqLine, a.nmiLine, a.waiting}),
                              (std::array{b.A, b.X, b.Y, b.P, b.irqLine, b.nmiLine, b.waiting}));
                    ASSERT_EQ(a.S, b.S);
                    ASSERT_EQ(batched.clock.reads, stepped.clock.reads);
                    if (slice.end == SliceEnd::AheadOfRealTime) {
                        ++batched.clock.waited;
                        ++stepped.clock.waited;
                    }
                    if (slice.end == SliceEnd::StopReached) {
                        ++stops;
                        batched.machine.ExecuteInstruction();
                        stepped.machine.ExecuteInstruction();
                    }
                }
                // Nothing to compare unless both lines were pulled and the register read (a stop
                // in the main loop ends the slices too soon for the slow clocks).
                EXPECT_GT(batched.clock.reads, 0u);
                if (stop.Any()) continue;
                EXPECT_GT(scheduler.irqPulls, 0u);
                EXPECT_GT(scheduler.nmiPulls, 0u);
            }
        }
    }
    EXPECT_GT(stops, 100u) << "the stops were met";
}

} // namespace
} // namespace corvel
