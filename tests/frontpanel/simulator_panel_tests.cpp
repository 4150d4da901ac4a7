// The front panel on the real simulator: a pasted listing typed into an echoing firmware without
// losing a character, and the panel commands' effects on memory, the CPU and the capture file.
#include "corvel/frontpanel/simulator_panel.h"
#include "corvel/test/fake_host.h"
#include "fake_panel.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel::test {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;

// The constructor body runs after the members are built in declaration order: fakes, simulator,
// its panel adapter, then the front panel. It ends with the pass started and the title over, so a
// test begins with the echo firmware running.
class SimulatorPanelTest : public ::testing::Test {
protected:
    SimulatorPanelTest() {
        simulator.firmwareOverride = Programs + "/echo.rom";
        simulator.StartupPass();
        frontPanel.EndTitle();
    }
    // Runs `milliseconds` of real time as the main loop does: pasted text fed before each slice.
    void RunFor(std::uint32_t milliseconds) {
        // One turn of the loop is a millisecond. A slice that spent its budget has more to do in
        // the same millisecond, so another feed and slice follow before the clock moves.
        for (std::uint32_t i = 0; i < milliseconds; ++i) {
            ++clock.now;
            do {
                panelMachine.pasted.Feed(simulator.computer.keyboard.latch);
            } while (simulator.RunSlice().end == SliceEnd::BudgetSpent);
        }
    }
    std::string Row(int row) const { return std::string(simulator.computer.terminal.RowText(row)); }

    TemporaryFolder folder;
    FakeHost devices;
    FakeClock clock;
    RecordingMessageBoxes messages;
    Simulator simulator{SimulatorHost{clock, messages, devices.Interfaces()}, ProgramFolder(folder.Path()),
                        1};
    SimulatorPanel panelMachine{simulator};
    // FakePanelHost wants a FakeMachine, but the panel here acts on panelMachine, so the tests
    // leave this one alone.
    FakeMachine unused;
    FakePanelHost host{unused};
    FrontPanel frontPanel{panelMachine, host, PanelGraphics{}};
};

TEST_F(SimulatorPanelTest, PastedListingIsTypedWithoutLosingACharacter) {
    std::string listing;
    for (int line = 1; line <= 30; ++line)
        listing += std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
    // The literal is split because E is a hex digit and would otherwise be read as part of \xA9.
    listing += "\xC3\xA9"
               "END\n"; // bytes without a key on the machine are left out
    panelMachine.pasted.Append(listing);
    RunFor(2000);
    EXPECT_TRUE(panelMachine.pasted.Empty());
    EXPECT_EQ(Row(23), std::string(80, ' '));
    EXPECT_EQ(Row(22), "END");
    for (int row = 0; row < 22; ++row) {
        const int line = 30 - 21 + row;
        EXPECT_EQ(Row(row), std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"")
            << row;
    }
}

TEST_F(SimulatorPanelTest, RunResetAndInterruptCommandsActOnTheMachine) {
    simulator.computer.machine.memory[0x0200] = 0x42;
    frontPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Reset));
    EXPECT_EQ(simulator.computer.machine.memory[0x0200], 0x42) << "a reset keeps memory";
    EXPECT_EQ(simulator.runState, RunState::Running);
    frontPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Irq));
    frontPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Nmi));
    // The lines are active low: 0 means the request is pending. The cold start below puts the IRQ
    // line back to 1.
    EXPECT_EQ(simulator.computer.machine.state.irqLine, 0);
    EXPECT_EQ(simulator.computer.machine.state.nmiLine, 0);
    panelMachine.pasted.Append("XYZ");
    frontPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Run));
    EXPECT_EQ(simulator.computer.machine.memory[0x0200], 0x00) << "Run while running is a cold start";
    EXPECT_TRUE(panelMachine.pasted.Empty()) << "text pasted for the old program is dropped";
    EXPECT_EQ(simulator.computer.machine.state.irqLine, 1);
}

TEST_F(SimulatorPanelTest, CaptureGoesOnAcrossAWindowCloseAndEndsWithQuit) {
    host.captureAnswer = "session.txt";
    frontPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    EXPECT_EQ(simulator.computer.terminal.CaptureState, Capture::On);
    panelMachine.pasted.Append("AB\n");
    RunFor(50);
    frontPanel.WindowClosed();
    EXPECT_TRUE(simulator.computer.terminal.IsCaptureFileOpen()) << "closing the window keeps capturing";

    // The next pass and its window: capture continues into the same file until Quit.
    simulator.StartupPass();
    // frontPanel was shut down by the window's close, so the new pass needs a new panel on the
    // same panelMachine.
    FrontPanel nextPanel{panelMachine, host, PanelGraphics{}};
    nextPanel.EndTitle();
    panelMachine.pasted.Append("C\n");
    RunFor(50);
    nextPanel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Quit));
    EXPECT_FALSE(simulator.computer.terminal.IsCaptureFileOpen());
    // Both passes end up in one file, and a pasted \n is captured as a carriage return and a line
    // feed.
    EXPECT_EQ(folder.Read("session.txt"), "AB\r\nC\r\n");
    EXPECT_EQ(panelMachine.CaptureFileName(), "session.txt");
}

} // namespace
} // namespace corvel::test
