// The debugger's BP, WR and WW entries in free runs: a breakpoint with a condition stops the
// running machine and enters the debugger with the line naming it, going on passes it, a watch
// fires inside an interrupt handler, and entries whose conditions never hold leave the run exactly
// as a run without them.
#include "corvel/shell/simulator.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// The counting program on the fallback image, and an IRQ handler at 0x0400 that counts its entries
// at 0x0500: INC $0500 / RTI.
struct FreeRunRig : test::CountingRig {
    FreeRunRig() {
        Put(0x0400, {0xEE, 0x00, 0x05, 0x40}); // INC $0500 / RTI
        Put(0xFFFE, {0x00, 0x04});
    }
    const std::string& Line(std::size_t index) const {
        return simulator.DebuggerState().Commands().Line(index);
    }
    // Debugging, the lines given, then X: the machine runs freely.
    void Command(std::initializer_list<const char*> lines) {
        simulator.Debug();
        for (const char* line : lines)
            simulator.SubmitDebuggerLine(line);
        simulator.SubmitDebuggerLine("X");
        ASSERT_EQ(simulator.State(), RunState::Running);
    }
    // Turns until the debugger is entered (a bound keeps a wrong test from hanging).
    void RunUntilDebugging() {
        for (int turn = 0; turn < 2000 && simulator.State() == RunState::Running; ++turn)
            simulator.Turn();
        ASSERT_EQ(simulator.State(), RunState::Debugging);
    }
};

TEST(FreeRunEntries, ABreakpointWithAConditionStopsTheRunningMachineAndGoingOnPassesIt) {
    FreeRunRig rig;
    rig.Command({"BP 301 IF X == 40"});
    rig.RunUntilDebugging();
    EXPECT_EQ(rig.machine().state.PC, 0x0301);
    EXPECT_EQ(rig.machine().state.X, 0x40);
    EXPECT_EQ(rig.Line(1), " Stopped by BP 1 at 0301");
    EXPECT_EQ(rig.simulator.Engine().Entries()[0].hits, 1u);

    // Going on runs the instruction there: the next stop is X's next round.
    rig.simulator.SubmitDebuggerLine("X");
    rig.RunUntilDebugging();
    EXPECT_EQ(rig.machine().state.X, 0x40);
    EXPECT_EQ(rig.simulator.Engine().Entries()[0].hits, 2u);

    // Without entries the free run is an unwatched one again.
    rig.simulator.SubmitDebuggerLine("BK *");
    rig.simulator.SubmitDebuggerLine("X");
    for (int turn = 0; turn < 20; ++turn)
        rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
}

TEST(FreeRunEntries, AWatchFiresInsideAnInterruptHandler) {
    FreeRunRig rig;
    rig.simulator.Scheduler().IrqClock = 1000;
    rig.Command({"WW 500 IF VALUE == 3", "WR 600L100"});
    rig.RunUntilDebugging();
    EXPECT_EQ(rig.Line(1), " Stopped by WW 1: 0500 written with 03 at 0400");
    EXPECT_EQ(rig.machine().state.PC, 0x0403) << "stopped after the write, before the RTI";
    EXPECT_EQ(rig.machine().memory[0x0500], 3);
    EXPECT_EQ(rig.simulator.Scheduler().irqPulls, 3u);
    EXPECT_EQ(rig.simulator.Engine().Entries()[1].hits, 0u);
}

TEST(FreeRunEntries, EntriesThatNeverFireLeaveTheRunAsARunWithoutThem) {
    FreeRunRig plain;
    FreeRunRig watched;
    for (FreeRunRig* rig : {&plain, &watched})
        rig->simulator.Scheduler().IrqClock = 777;
    watched.Command({"BP 301 IF X == 1 && Y == 1", "BP 400 IF A", "WW 500 IF VALUE > FF", "WR 300L10"});
    for (int slice = 0; slice < 200; ++slice) {
        plain.simulator.RunSlice(10007);
        watched.simulator.RunSlice(10007);
    }
    ASSERT_EQ(watched.simulator.State(), RunState::Running);
    const MachineState& a = plain.machine().state;
    const MachineState& b = watched.machine().state;
    EXPECT_EQ(plain.machine().cycleCount, watched.machine().cycleCount);
    EXPECT_EQ(a.PC, b.PC);
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.P, b.P);
    EXPECT_EQ(a.S, b.S);
    EXPECT_EQ(plain.machine().memory[0x0500], watched.machine().memory[0x0500]);
    EXPECT_EQ(plain.simulator.Scheduler().irqPulls, watched.simulator.Scheduler().irqPulls);
    EXPECT_GT(plain.simulator.Scheduler().irqPulls, 1000u) << "the handler ran, through the watched page";
}

// The opcode stops: before a BRK and before an undefined opcode, in a free run and in the
// engine's stepping runs alike; going on runs the opcode there; off, the machine runs through.
TEST(FreeRunEntries, OpcodeStopsHaltTheMachineBeforeABrkOrAnUndefinedOpcode) {
    FreeRunRig rig;
    rig.Put(0x0301, {0x03, 0x00}); // an undefined one-byte opcode, then a BRK
    rig.simulator.Engine().EntryList().SetOpcodeStops({true, true});
    rig.Command({});
    rig.RunUntilDebugging();
    EXPECT_EQ(rig.machine().state.PC, 0x0301);
    EXPECT_EQ(rig.Line(1), " Stopped by the undefined opcode 03 at 0301");
    rig.simulator.SubmitDebuggerLine("X");
    rig.RunUntilDebugging();
    EXPECT_EQ(rig.machine().state.PC, 0x0302);
    EXPECT_EQ(rig.Line(1), " Stopped by BRK at 0302");
    EXPECT_EQ(rig.simulator.Engine().EntryList().OpcodeStopsFired(), 2u);

    // A stepping run (G) stops there too; its first step runs the BRK.
    rig.machine().state.PC = 0x0300;
    rig.simulator.SubmitDebuggerLine("G");
    for (int turn = 0; turn < 100 && rig.simulator.State() == RunState::Stepping; ++turn)
        rig.simulator.Turn();
    ASSERT_EQ(rig.simulator.State(), RunState::Debugging);
    EXPECT_EQ(rig.machine().state.PC, 0x0301);

    // Off: the BRK runs into the IRQ handler, which counts it.
    rig.simulator.Engine().EntryList().SetOpcodeStops({});
    rig.machine().state.PC = 0x0302;
    rig.simulator.SubmitDebuggerLine("X");
    for (int turn = 0; turn < 20; ++turn)
        rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
    EXPECT_GT(rig.machine().memory[0x0500], 0);
}

} // namespace
} // namespace corvel
