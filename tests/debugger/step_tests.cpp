// Stepping over (N) and out of (U) subroutines, the call stack the stepping runs follow, the
// history of executed instructions (H) and the cycle counts (CY), on a program of nested calls, a
// recursion, a timer interrupt and stack tricks (programs/calls.s), assembled at build time.
#include "corvel/debugger/debugger.h"
#include "corvel/test/fake_host.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace corvel {
namespace {

class NoFiles final : public DebuggerFiles {
public:
    bool WriteWhole(const std::string&, std::string_view) override { return false; }
    FileHandle Create(const std::string&) override { return {}; }
};

// The program at 0x0300 with its labels, a timer whose read of 0xA0F0 pulls IRQ, and the IRQ
// vector on the program's handler. PC on main, the stack empty.
struct CallsRig {
    CallsRig() {
        std::ifstream file(CORVEL_TEST_PROGRAMS "/CALLS.prg", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_GT(bytes.size(), 2u) << "the assembled program";
        for (std::size_t at = 2; at < bytes.size(); ++at)
            machine.memory[0x0300 + at - 2] = static_cast<std::uint8_t>(bytes[at]);
        labels = LoadSymbolFile(CORVEL_TEST_PROGRAMS "/CALLS.lbl").table;
        machine.ClaimRead(
            0xF0,
            [](void* device, std::uint8_t, std::uint8_t) -> std::uint8_t {
                static_cast<Machine*>(device)->state.irqLine = 0;
                return 0;
            },
            &machine);
        const std::uint16_t irq = At("irq");
        machine.memory[0xFFFE] = static_cast<std::uint8_t>(irq);
        machine.memory[0xFFFF] = static_cast<std::uint8_t>(irq >> 8);
        machine.state.PC = At("main");
        debugger.Enter();
    }
    std::uint16_t At(const char* label) const {
        const std::uint16_t address = labels.FindSymbolValue(label);
        EXPECT_NE(address, 0) << label;
        return address;
    }
    static std::string Hex(std::uint16_t value) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", value);
        return text;
    }
    // Submits `line` and gives the run it starts turns of `turnSteps` steps until it ends.
    DebuggerResult Run(const std::string& line, std::uint32_t turnSteps = 1000) {
        DebuggerResult last = debugger.Submit(line);
        for (int turn = 0; debugger.Stepping() && turn < 100000; ++turn)
            last = debugger.StepperTurn(turnSteps);
        EXPECT_FALSE(debugger.Stepping()) << line;
        return last;
    }
    // Runs to `label` (a G run with its address).
    void GoTo(const char* label) { Run("G " + Hex(At(label))); }
    const std::vector<CallFrame>& Frames() const { return debugger.Engine().CallFrames(); }
    const std::string& Line(std::size_t index) const { return debugger.Commands().Line(index); }

    test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    NoFiles files;
    Debugger debugger{*computer, files};
    SymbolTable labels;
};

TEST(CallStack, FramesOfCallsAndInterruptsEndWhereTheStackPointerLeavesThem) {
    // Each case runs, in one-step and in long turns (alone and batched steps), from `from` to
    // `to` and expects the frames there, by caller and target label.
    const struct {
        const char* from;
        const char* to;
        std::vector<std::pair<const char*, const char*>> frames;
        std::vector<CallFrame::Kind> kinds;
    } cases[] = {
        {"main", "inner_body", {{"call_outer", "outer"}, {"call_inner", "inner"}}, {}},
        {"main", "after_outer", {}, {}},
        // The RTS that jumps into inner returns to no caller: dispatch's frame stays.
        {"call_dispatch", "inner_body", {{"call_dispatch", "dispatch"}}, {}},
        {"call_dispatch", "after_dispatch", {}, {}},
        // A return address pulled by hand ends its frame.
        {"call_dropper", "dropper_dropped", {}, {}},
        {"call_timed",
         "irq_body",
         {{"call_timed", "timed"}, {"timed_after_read", "irq"}},
         {CallFrame::Kind::Call, CallFrame::Kind::Irq}},
        {"call_timed", "after_timed", {}, {}},
    };
    for (const std::uint32_t turnSteps : {1u, 1000u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " to " + c.to + ", turns of " + std::to_string(turnSteps));
            CallsRig rig;
            rig.machine.state.PC = rig.At(c.from);
            rig.debugger.Enter();
            rig.Run("G " + CallsRig::Hex(rig.At(c.to)), turnSteps);
            ASSERT_EQ(rig.machine.state.PC, rig.At(c.to));
            const auto& frames = rig.Frames();
            ASSERT_EQ(frames.size(), c.frames.size());
            std::uint16_t depth = 0x0200;
            for (std::size_t k = 0; k < frames.size(); ++k) {
                EXPECT_EQ(frames[k].caller, rig.At(c.frames[k].first)) << k;
                EXPECT_EQ(frames[k].target, rig.At(c.frames[k].second)) << k;
                if (k < c.kinds.size()) {
                    EXPECT_EQ(frames[k].kind, c.kinds[k]) << k;
                }
                EXPECT_LT(frames[k].stackPointer, depth) << "each frame deeper than the one before";
                depth = frames[k].stackPointer;
            }
        }
    }
}

TEST(CallStack, AFreeRunLeavesNoFramesAndMarksTheHistory) {
    CallsRig rig;
    rig.GoTo("inner_body");
    ASSERT_EQ(rig.Frames().size(), 2u);
    rig.debugger.Leave();
    rig.machine.Run(UINT64_MAX, 3); // the machine runs without the debugger: INX, RTS, INX
    rig.debugger.Enter();
    EXPECT_TRUE(rig.Frames().empty()) << "not followed outside the stepping runs";
    rig.Run("H 2");
    const std::vector<std::string>& shown = rig.debugger.LongResult().Lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("INX"), std::string::npos) << "the last step before the free run";
    EXPECT_EQ(shown[1], "---- the machine ran outside the debugger ----");
}

TEST(StepOver, AStepThatEntersAFrameRunsUntilItReturnsAtTheSameDepth) {
    const struct {
        const char* what;
        const char* from; // reached by a G run from main first, unless it is main
        const char* line;
        const char* to;
        std::uint8_t irqs; // the handler's runs during the step
    } cases[] = {
        {"a call that calls deeper", "call_outer", "N", "after_outer", 0},
        {"a plain instruction", "main", "N", "call_outer", 0},
        {"two steps, the second a call", "main", "N 2", "after_outer", 0},
        // The first arrival at call_deeper is the outermost level; the calls below return to
        // after_deeper deeper first.
        {"a recursive call", "call_deeper", "N", "after_deeper", 0},
        {"a call under a timer interrupt", "call_timed", "N", "after_timed", 1},
        {"an instruction the interrupt follows", "timed", "N", "timed_after_read", 1},
        // Inside a subroutine, the step over its RTS leaves it, as T does.
        {"a return", "after_inner", "N 2", "after_outer", 0},
    };
    for (const std::uint32_t turnSteps : {1u, 1000u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", turns of " + std::to_string(turnSteps));
            CallsRig rig;
            if (std::string(c.from) != "main") rig.GoTo(c.from);
            ASSERT_EQ(rig.machine.state.PC, rig.At(c.from));
            const std::uint16_t depth = rig.machine.state.S;
            const std::size_t frames = rig.Frames().size();
            rig.Run(c.line, turnSteps);
            EXPECT_EQ(rig.machine.state.PC, rig.At(c.to));
            EXPECT_EQ(rig.debugger.Engine().LastStop(), StopReason::Steps);
            EXPECT_EQ(rig.machine.memory[0x10], c.irqs);
            if (std::string(c.what) != "a return") {
                EXPECT_EQ(rig.machine.state.S, depth) << "back at the depth it started from";
                EXPECT_EQ(rig.Frames().size(), frames);
            }
        }
    }
}

TEST(StepOver, ABreakpointInsideStopsItAndTheScreenShowsTheStop) {
    CallsRig rig;
    rig.GoTo("call_outer");
    rig.Run("B " + CallsRig::Hex(rig.At("inner_body")));
    const DebuggerResult result = rig.Run("N 1");
    EXPECT_EQ(rig.machine.state.PC, rig.At("inner_body"));
    EXPECT_EQ(rig.debugger.Engine().LastStop(), StopReason::Breakpoint);
    EXPECT_EQ(result.request, DebuggerRequest::StopStepping);
    EXPECT_EQ(result.redraw, DebuggerRedraw::ScreenAndPanels) << "as after T and G";
    // A step over an instruction that enters nothing ends within the command, as T does.
    CallsRig plain;
    const DebuggerResult step = plain.debugger.Submit("N");
    EXPECT_FALSE(plain.debugger.Stepping());
    EXPECT_EQ(step.request, DebuggerRequest::StopStepping);
    EXPECT_EQ(plain.machine.state.PC, plain.At("call_outer"));
}

TEST(StepOut, RunsUntilAReturnLeavesTheCurrentFrame) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
        bool dropFrames; // the debugger entered as after a free run: no frame known
    } cases[] = {
        {"the inner of two calls", "inner_body", "after_inner", false},
        {"the outer, from its own body", "after_inner", "after_outer", false},
        {"an interrupt handler", "irq_body", "timed_after_read", false},
        {"a frame entered by a jump through RTS", "inner_body", "after_dispatch", false},
        {"no frame known: the first return above the stack as it stands", "inner_body", "after_inner", true},
    };
    for (const std::uint32_t turnSteps : {1u, 1000u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", turns of " + std::to_string(turnSteps));
            CallsRig rig;
            if (std::string(c.what).find("RTS") != std::string::npos) {
                rig.machine.state.PC = rig.At("call_dispatch");
                rig.debugger.Enter();
            }
            rig.GoTo(c.from);
            if (c.dropFrames) {
                rig.debugger.Leave();
                rig.machine.cycleCount += 1; // as if the machine had run freely
                rig.debugger.Enter();
                ASSERT_TRUE(rig.Frames().empty());
            }
            const std::size_t frames = rig.Frames().size();
            rig.Run("U", turnSteps);
            EXPECT_EQ(rig.machine.state.PC, rig.At(c.to));
            EXPECT_EQ(rig.debugger.Engine().LastStop(), StopReason::Steps);
            if (!c.dropFrames) {
                EXPECT_EQ(rig.Frames().size(), frames - 1);
            }
        }
    }
}

TEST(StepOut, AtTheTopItRunsAsGoUntilABreakpointOrEsc) {
    CallsRig rig;
    rig.Run("B " + CallsRig::Hex(rig.At("done")));
    rig.Run("U");
    EXPECT_EQ(rig.machine.state.PC, rig.At("done")) << "every return on the way stayed above the stack";
    EXPECT_EQ(rig.debugger.Engine().LastStop(), StopReason::Breakpoint);
    rig.Run("BC *");
    rig.debugger.Submit("U");
    rig.debugger.StepperTurn(100);
    ASSERT_TRUE(rig.debugger.Stepping());
    rig.debugger.KeyDown(vk::Escape);
    rig.debugger.StepperTurn(100);
    EXPECT_FALSE(rig.debugger.Stepping());
    EXPECT_EQ(rig.debugger.Engine().LastStop(), StopReason::Pause);
}

TEST(StepCommands, WrongArgumentsAreRefusedByName) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"N ZZ", " !* N takes a count of steps in hexadecimal, not ZZ"},
        {"N 1 2", " !* N takes a count of steps in hexadecimal, not 1 2"},
        {"U 1", " !* U takes nothing after it"},
        {"H 0", " !* H takes a number of instructions in hexadecimal, not 0"},
        {"H", " !* No instructions yet: the history keeps the debugger's steps"},
        {"CY X", " !* CY takes R (restart the stopwatch) or nothing, not X"},
    };
    for (const auto& c : cases) {
        CallsRig rig;
        rig.debugger.Submit(c.line);
        EXPECT_EQ(rig.Line(1), c.message) << c.line;
        EXPECT_FALSE(rig.debugger.Stepping()) << c.line;
        EXPECT_EQ(rig.machine.state.PC, rig.At("main")) << c.line;
    }
    // The names are new: each is chosen by itself; C is CM's and CY's.
    for (const char* name : {"N", "U", "H", "CY"}) {
        const MatchResult match = MatchCommand(name);
        ASSERT_EQ(match.match, CommandMatch::Found) << name;
        EXPECT_EQ(match.row->name, name);
    }
    EXPECT_EQ(MatchCommand("C").match, CommandMatch::Ambiguous);
}

TEST(History, ListsTheLastInstructionsWithTheRegistersBeforeEachAndTheInterruptEntries) {
    CallsRig rig;
    rig.Run("B " + CallsRig::Hex(rig.At("irq_body")));
    rig.Run("T FFFF");
    ASSERT_EQ(rig.machine.state.PC, rig.At("irq_body"));
    const std::vector<std::string> lines =
        rig.debugger.Engine().History().Lines(rig.machine, rig.debugger.Symbols(), 5);
    ASSERT_EQ(lines.size(), 5u);
    // JSR timed, LDA TIMER, the entry, INC COUNT; the NOP at irq_body has not run.
    EXPECT_EQ(lines[1].substr(0, 4), CallsRig::Hex(rig.At("call_timed")));
    EXPECT_NE(lines[1].find("JSR"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" S=1FF"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("LDA"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(" A=00 X=04 Y=00 P=..R...Z. S=1FD"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].substr(0, 15), CallsRig::Hex(rig.At("timed_after_read")) + "  IRQ entry");
    EXPECT_NE(lines[3].find(" S=1FD"), std::string::npos) << "before the entry pushed: " << lines[3];
    EXPECT_NE(lines[4].find("INC"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(" A=00 X=04 Y=00 P=..R..IZ. S=1FA"), std::string::npos) << lines[4];
    // The command shows them in the text view, the newest last.
    rig.Run("H 3");
    EXPECT_EQ(rig.debugger.LongResult().Lines(), std::vector<std::string>(lines.begin() + 2, lines.end()));

    // A go run keeps the registers of the frames' instructions and entries alone.
    CallsRig go;
    go.GoTo("irq_body");
    const std::vector<std::string> path =
        go.debugger.Engine().History().Lines(go.machine, go.debugger.Symbols(), 5);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path[1], lines[1]);
    EXPECT_EQ(path[2], lines[2].substr(0, path[2].size()));
    EXPECT_EQ(path[2].find(" A="), std::string::npos) << path[2];
    EXPECT_EQ(path[3], lines[3]);
    EXPECT_EQ(path[4].find(" A="), std::string::npos) << path[4];
}

TEST(History, KeepsTheLast65536RecordsInTheOrderTheyRan) {
    // A loop of three instructions (INX, INY, BRA back: a round that does not divide the ring),
    // stepped past the ring's end in batches that cross it.
    for (const std::uint32_t turnSteps : {1000u, 0x7000u}) {
        CallsRig rig;
        rig.Run("EM 400 E8 C8 80 FC");
        rig.Run("R PC 400");
        rig.Run("T 9000", turnSteps);
        rig.Run("T 7010", turnSteps);
        const InstructionHistory& history = rig.debugger.Engine().History();
        ASSERT_EQ(history.Count(), InstructionHistory::Capacity);
        const std::uint16_t order[] = {0x0400, 0x0401, 0x0402};
        for (std::size_t back = 0; back < history.Count(); ++back) {
            // The newest is the 0x10010th step, the INY at 0401: three steps a round, from 0400.
            const std::uint16_t expected = order[(0x10010 - 1 - back) % 3];
            ASSERT_EQ(static_cast<std::uint16_t>(history.Back(back)), expected) << back;
        }
        const std::vector<std::string> lines = history.Lines(rig.machine, rig.debugger.Symbols(), 0x20000);
        ASSERT_EQ(lines.size(), InstructionHistory::Capacity);
        EXPECT_NE(lines.back().find("INY"), std::string::npos) << lines.back();
    }
}

TEST(Cycles, TotalLastRunAndStopwatchInGroupedDecimal) {
    CallsRig rig;
    rig.machine.cycleCount = 1234567;
    rig.debugger.Engine().RestartStopwatch();
    rig.Run("T"); // LDX #0: 2 cycles
    rig.Run("CY");
    EXPECT_EQ(rig.Line(1), " !* Cycles 1,234,569, last run 2, stopwatch 2");
    rig.Run("N"); // JSR outer and all it runs: 6 + 2 + 6 + 2 + 2 + 6 + 2 + 6
    rig.Run("CY R");
    EXPECT_EQ(rig.Line(1), " !* Cycles 1,234,601, last run 32, stopwatch 0");
    rig.machine.cycleCount = 999;
    rig.debugger.Engine().RestartStopwatch();
    rig.debugger.Leave();
    rig.machine.cycleCount = 1000999; // a free run of a million cycles
    rig.debugger.Enter();
    rig.Run("CY");
    EXPECT_EQ(rig.Line(1), " !* Cycles 1,000,999, last run 1,000,000, stopwatch 1,000,000");
}

} // namespace
} // namespace corvel
