// The debugger inside the simulator: stepping runs that leave the interval clocks and pacing
// alone, the keys and commands that end or leave a run, entering when PC reaches an address, and
// the symbols and slots that belong to one start-up pass.
#include "corvel/shell/simulator.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// The counting program on the fallback image, debugged.
struct DebuggerRig : test::CountingRig {
    // Debugging, then a go run that never ends by itself.
    void StartGoRun() {
        simulator.Debug();
        simulator.SubmitDebuggerLine("G");
        ASSERT_EQ(simulator.State(), RunState::Stepping);
    }
};

TEST(SimulatorDebugger, SteppingRunsLeaveTheIntervalClocksAndPacingAloneButCountForTheLimit) {
    DebuggerRig rig;
    RunScheduler& scheduler = rig.simulator.Scheduler();
    // With an interval of 100 and 50 already counted, a run that fed this clock would pull IRQ
    // after 50 more cycles. Finding 50 again after 100000 stepped cycles shows that stepping does
    // not count towards it.
    scheduler.IrqClock = 100;
    scheduler.IrqAccumulator = 50;
    rig.StartGoRun();
    const std::uint64_t pacedCycles = scheduler.CycleTotal;
    const std::uint64_t before = rig.simulator.CyclesRun();
    // The limit is set relative to CyclesRun, which may already hold cycles from before the go
    // run. That counter grows while stepping; CycleTotal, the one for pacing, must not.
    rig.limits.cycles = before + 100000;
    rig.simulator.SetLimits(rig.limits);
    // The bound of ten turns keeps the test from hanging should the limit fail to end the run.
    for (int turn = 0; turn < 10 && !rig.simulator.LoopLeft(); ++turn)
        rig.simulator.Turn();
    EXPECT_EQ(scheduler.IrqAccumulator, 50u);
    EXPECT_EQ(scheduler.irqPulls, 0u);
    EXPECT_EQ(rig.machine().state.irqLine, 1);
    EXPECT_EQ(scheduler.CycleTotal, pacedCycles);
    EXPECT_TRUE(rig.simulator.LoopLeft()) << "the cycle limit ends the run";
    EXPECT_GE(rig.simulator.CyclesRun(), before + 100000);
}

TEST(SimulatorDebugger, EscPauseAndDebugEndARunAtTheNextTurnAndRunLeaves) {
    const struct {
        const char* what;
        void (*act)(Simulator&);
        RunState after;
    } cases[] = {
        {"Esc", [](Simulator& s) { s.KeyDown(vk::Escape, false, {}); }, RunState::Debugging},
        {"Pause", [](Simulator& s) { s.KeyDown(vk::Pause, false, {}); }, RunState::Debugging},
        {"Debug", [](Simulator& s) { s.Debug(); }, RunState::Debugging},
        {"Run", [](Simulator& s) { s.Run(); }, RunState::Running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DebuggerRig rig;
        rig.StartGoRun();
        rig.simulator.Turn();
        rig.simulator.KeyDown('A', false, {});
        EXPECT_EQ(rig.simulator.Hardware().keyboard.latch.keyCode, 'a') << "keys reach the machine";
        c.act(rig.simulator);
        // Taken after the key or command but before the next turn, so that an equal X afterwards
        // proves that this turn ran no instruction.
        const std::uint8_t x = rig.machine().state.X;
        const bool stops = c.after == RunState::Debugging;
        // Esc, Pause and Debug only ask for the stop, so the state stays Stepping until the next
        // turn. Run leaves at once and the machine goes on, which is why X is not compared for it.
        EXPECT_EQ(rig.simulator.State(), stops ? RunState::Stepping : RunState::Running);
        rig.simulator.Turn();
        EXPECT_EQ(rig.simulator.State(), c.after);
        EXPECT_TRUE(!stops || rig.machine().state.X == x) << "no further step";
    }
}

TEST(SimulatorDebugger, DebugAtEntersWhenPcFirstArrives) {
    DebuggerRig rig;
    rig.simulator.DebugAt(0x0302);
    rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging);
    EXPECT_EQ(rig.machine().state.PC, 0x0302);
    EXPECT_EQ(rig.machine().state.X, 1) << "the instruction there has not run";
    // Esc in the debugger lets the machine run on. The program loops and passes 0x0302 again, so
    // staying in Running shows that the address was dropped after its first hit.
    rig.simulator.KeyDown(vk::Escape, false, {});
    rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Running) << "only the first arrival";
}

TEST(SimulatorDebugger, EachPassReadsItsSymbolsAndEmptiesTheBreakpoints) {
    DebuggerRig rig;
    // The addresses go down from E000 to D000, so the whole file is refused with a warning and not
    // even its first symbol is kept.
    rig.folder.Write("corvel.sym", "E000 A\nD000 B\n");
    rig.simulator.StartupPass();
    ASSERT_EQ(rig.messages.shown.size(), 2u); // the symbols come before the fallback image's error
    EXPECT_EQ(rig.messages.shown[0].text, SymbolsNotSortedMessage);
    EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rig.simulator.DebuggerState().Symbols().Count(), 0u);

    rig.folder.Write("corvel.sym", "0302 SECOND\n");
    // The pass went back to the title, which has to end before the debugger is entered. The
    // breakpoint is set only to give the next pass something to clear.
    rig.simulator.EndTitle();
    rig.simulator.Debug();
    rig.simulator.SubmitDebuggerLine("B 1000");
    rig.simulator.StartupPass();
    EXPECT_FALSE(rig.simulator.DebuggerState().Engine().BreakpointSlots().defined);
    EXPECT_EQ(rig.simulator.DebuggerState().Symbols().FindSymbolValue("SECOND"), 0x0302);
    EXPECT_EQ(rig.simulator.DebuggerState().Commands().Line(1), "B 1000") << "the command area stays";
}

// A front end that drives the engine itself: a run it starts goes on in stepper turns and tells why
// it ended; memory written through the engine goes straight into the image, and stops at 0xFFFF.
TEST(SimulatorDebugger, AnEngineRunStepsInStepperTurnsAndEngineWritesReachTheImage) {
    DebuggerRig rig;
    DebugEngine& engine = rig.simulator.Engine();
    rig.simulator.StartEngineRun();
    EXPECT_EQ(rig.simulator.State(), RunState::Running) << "only while Debugging";
    rig.simulator.Debug();
    rig.machine().state.PC = 0x0300;
    EXPECT_FALSE(engine.LastStop());
    // Neither StartSteps nor StartGo has been called, so there is no run to carry out. The order
    // matters: the engine is first told what ends the run, then StartEngineRun lets the
    // simulator's turns perform it.
    rig.simulator.StartEngineRun();
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging) << "no run was started";
    engine.StartSteps(2);
    rig.simulator.StartEngineRun();
    EXPECT_EQ(rig.simulator.State(), RunState::Stepping);
    rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging);
    EXPECT_EQ(rig.machine().state.PC, 0x0302);
    EXPECT_EQ(engine.LastStop(), StopReason::Steps);
    // PC stands at 0x0302, so this address is reached only once the program has looped back to its
    // start.
    engine.StartGo(0x0300);
    rig.simulator.StartEngineRun();
    rig.simulator.Turn();
    EXPECT_EQ(engine.LastStop(), StopReason::StopAddress);
    EXPECT_EQ(rig.machine().state.PC, 0x0300);

    const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(engine.WriteMemory(0xA000, std::span(bytes, 2)), 2u);
    EXPECT_EQ(rig.machine().memory[0xA001], 0x22) << "the image under the device page";
    // Only 0xFFFE and 0xFFFF are left for the four bytes, so 2 is returned: 0x11 and 0x22 are
    // stored, 0x33 and 0x44 are dropped.
    EXPECT_EQ(engine.WriteMemory(0xFFFE, bytes), 2u);
    EXPECT_EQ(rig.machine().memory[0xFFFF], 0x22);
    EXPECT_EQ(rig.machine().memory[0x0000], 0x00) << "nothing wraps to page zero";
    // The stack pointer is eight bits wide and lies in page one, so 0x1234 keeps only 0x34 and
    // becomes 0x0134, while PC takes all sixteen bits.
    engine.SetRegister(DebugEngine::Register::S, 0x1234);
    engine.SetRegister(DebugEngine::Register::PC, 0x1234);
    EXPECT_EQ(rig.machine().state.S, 0x0134);
    EXPECT_EQ(rig.machine().state.PC, 0x1234);
}

} // namespace
} // namespace corvel
