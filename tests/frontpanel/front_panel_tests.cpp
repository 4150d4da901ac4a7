// The front panel's key routing, button handling and panel commands, driven through fakes of the
// simulator and the window system.
#include "fake_panel.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// Googletest builds a new fixture for each TEST_F, so no state passes between tests. The members
// have to stay in this order: the host is built from the machine, and the panel from both.
struct PanelFixture : ::testing::Test {
    FakeMachine machine;
    FakePanelHost host{machine};
    FrontPanel panel{machine, host, PanelGraphics{}};
};

struct KeyRoute {
    RunState state;
    int virtualKey;
    bool shift;
    bool reachesKeyboard;
    // Index of the strip button the key must leave held, or -1 for none. A function key's index is
    // its distance from F1: F1 + 3 holds 3, and Shift+F12 holds 11.
    int heldButton;
};

TEST_F(PanelFixture, KeysAreRoutedByRunState) {
    // F11 and F12 are the keys here whose route hangs on Shift: plain they go to the keyboard,
    // shifted they hold buttons 10 and 11. Caps Lock gets through in Title, Suspended and
    // Debugging, where 'A' is dropped.
    const KeyRoute routes[] = {
        {RunState::Running, 'A', false, true, -1},
        {RunState::Stepping, 'A', false, true, -1},
        {RunState::Title, 'A', false, false, -1},
        {RunState::Suspended, 'A', false, false, -1},
        {RunState::Debugging, 'A', false, false, -1},
        {RunState::Stepping, panelkey::Escape, false, false, -1},
        {RunState::Title, panelkey::CapsLock, false, true, -1},
        {RunState::Suspended, panelkey::CapsLock, false, true, -1},
        {RunState::Debugging, panelkey::CapsLock, false, true, -1},
        {RunState::Running, panelkey::F11, false, true, -1},
        {RunState::Running, panelkey::F12, false, true, -1},
        {RunState::Running, panelkey::F11, true, false, 10},
        {RunState::Running, panelkey::F12, true, false, 11},
        {RunState::Title, panelkey::F1 + 3, false, false, 3},
        {RunState::Running, panelkey::Pause, false, false, -1},
    };
    for (const KeyRoute& route : routes) {
        // A held button would spoil the next row: with button 10 still held from Shift+F11,
        // Shift+F12 could not press button 11. Hence a new machine, host and panel for each row.
        FakeMachine fresh;
        FakePanelHost freshHost{fresh};
        FrontPanel freshPanel{fresh, freshHost, PanelGraphics{}};
        fresh.state = route.state;
        freshPanel.KeyDown(route.virtualKey, false, route.shift);
        SCOPED_TRACE(::testing::Message()
                     << "state " << static_cast<int>(route.state) << " key " << route.virtualKey);
        EXPECT_EQ(!fresh.keys.empty(), route.reachesKeyboard);
        EXPECT_EQ(freshPanel.HeldButton(), route.heldButton);
    }
}

TEST_F(PanelFixture, EscapeWhileSteppingGoesToTheDebuggerAndCharsOnlyInDebugging) {
    machine.state = RunState::Stepping;
    panel.KeyDown(panelkey::Escape, false, false);
    EXPECT_EQ(machine.state, RunState::Debugging);
    // Characters go to the debugger by the state at the moment they arrive: 'R' comes in Debugging
    // and is kept, 'X' comes in Running and is not.
    panel.CharTyped('R');
    machine.state = RunState::Running;
    panel.CharTyped('X');
    EXPECT_EQ(machine.debuggerChars, "R");
}

TEST_F(PanelFixture, ExtendedFlagReachesTheKeyboard) {
    panel.KeyDown(0x26, true, false);
    ASSERT_EQ(machine.keys.size(), 1u);
    EXPECT_TRUE(machine.lastExtended);
    EXPECT_TRUE(panel.KeyDown(panelkey::F10, false, false)) << "F10 must be consumed";
    EXPECT_FALSE(panel.KeyDown('B', false, false));
}

TEST_F(PanelFixture, PauseTogglesRunningAndSuspendedOnly) {
    struct Case {
        RunState before;
        RunState after;
        bool pacing;
    };
    // Stepping is the row to watch: Pause sends it to Debugging, not to Suspended. Pacing restarts
    // just where the machine begins to run again, from Suspended to Running.
    const Case cases[] = {{RunState::Running, RunState::Suspended, false},
                          {RunState::Suspended, RunState::Running, true},
                          {RunState::Title, RunState::Title, false},
                          {RunState::Debugging, RunState::Debugging, false},
                          {RunState::Stepping, RunState::Debugging, false}};
    for (const Case& c : cases) {
        // The rows can share the panel because Pause holds no button. The recorded keys are not
        // cleared, so the check on them covers the earlier rows as well.
        machine.state = c.before;
        machine.log.clear();
        panel.KeyDown(panelkey::Pause, false, false);
        EXPECT_EQ(machine.state, c.after) << static_cast<int>(c.before);
        EXPECT_EQ(machine.log.find("pacing") != std::string::npos, c.pacing) << static_cast<int>(c.before);
        EXPECT_TRUE(machine.keys.empty());
    }
}

TEST_F(PanelFixture, FunctionKeyRunsItsCommandOnceOnRelease) {
    panel.KeyDown(panelkey::F1 + 3, false, false);
    EXPECT_EQ(panel.HeldButton(), 3);
    EXPECT_EQ(machine.log, "");
    panel.KeyDown(panelkey::F1 + 3, false, false); // auto-repeat while held: goes to the keyboard
    panel.KeyUp(panelkey::F1 + 4);                 // another key's release does nothing
    EXPECT_EQ(machine.log, "");
    // The command runs on the release of the key that pressed the button. Button 3 is Reset, which
    // logs the reset and then a pacing restart.
    panel.KeyUp(panelkey::F1 + 3);
    EXPECT_EQ(panel.HeldButton(), -1);
    EXPECT_EQ(machine.log, "reset;pacing;");
    panel.KeyUp(panelkey::F1 + 3);
    EXPECT_EQ(machine.log, "reset;pacing;");
}

TEST_F(PanelFixture, FunctionKeyWhileMouseHoldsAButtonGoesToTheKeyboard) {
    // x 60 lies in the IRQ button, index 1. One button can be held at a time, so F4 cannot take
    // button 3 and is passed on as an ordinary key.
    panel.MousePress(60, 10);
    panel.KeyDown(panelkey::F1 + 3, false, false);
    ASSERT_EQ(machine.keys.size(), 1u);
    EXPECT_EQ(machine.keys[0], panelkey::F1 + 3);
    EXPECT_EQ(panel.HeldButton(), 1);
}

TEST_F(PanelFixture, MouseReleaseOverTheSameButtonRunsItsCommand) {
    struct Case {
        int pressX;
        std::vector<std::pair<int, int>> moves;
        std::string log;
    };
    const Case cases[] = {
        {0, {}, "cold;pacing;"},        // x 0-50 is the Run button; Running runs a cold start
        {60, {}, "irq;"},               // 51-97 is IRQ
        {60, {{97, 44}}, "irq;"},       // moving inside the same button keeps the press
        {60, {{60, 46}}, ""},           // below the strip cancels
        {60, {{98, 10}}, ""},           // over the next button cancels
        {60, {{98, 10}, {60, 10}}, ""}, // and coming back does not press again
    };
    for (const Case& c : cases) {
        FakeMachine fresh;
        FakePanelHost freshHost{fresh};
        FrontPanel freshPanel{fresh, freshHost, PanelGraphics{}};
        freshPanel.MousePress(c.pressX, 10);
        for (const auto& [x, y] : c.moves)
            freshPanel.MouseMove(x, y);
        // The release point lies below the strip, and the first three rows still run their
        // command: here it is the moves that cancel a press, not the place of the release.
        freshPanel.MouseRelease(0, 100);
        EXPECT_EQ(fresh.log, c.log) << c.pressX;
        EXPECT_EQ(freshPanel.HeldButton(), -1);
    }
}

TEST_F(PanelFixture, MouseOutsideTheStripPressesNothingAndAnyMoveCancelsAKeyPress) {
    // The strip ends at y 44 and x 559: a press at y 45 or x 560 takes nothing, while (559, 44)
    // takes the last button, 11.
    panel.MousePress(100, 45);
    panel.MousePress(560, 10);
    EXPECT_EQ(panel.HeldButton(), -1);
    panel.MousePress(559, 44);
    EXPECT_EQ(panel.HeldButton(), 11);
    // Leaving the strip drops the press, so the release back over Quit runs nothing. Had Quit run,
    // the host's log would hold its shutdown steps.
    panel.MouseMove(559, 300);
    panel.MouseRelease(559, 10);
    EXPECT_EQ(host.log, "");

    panel.KeyDown(panelkey::F1 + 2, false, false);
    panel.MouseMove(200, 200);
    panel.KeyUp(panelkey::F1 + 2);
    EXPECT_EQ(machine.log, "") << "a key-held button is cancelled by a mouse move";
}

TEST_F(PanelFixture, RunCommandByState) {
    struct Case {
        RunState before;
        std::string log;
    };
    // Run starts cold just from Running. Debugging and Stepping leave the debugger first,
    // Suspended and Title simply go on, and in these rows the pacing restart comes last.
    const Case cases[] = {{RunState::Running, "cold;pacing;"},
                          {RunState::Suspended, "pacing;"},
                          {RunState::Title, "pacing;"},
                          {RunState::Debugging, "leavedebugger;pacing;"},
                          {RunState::Stepping, "leavedebugger;pacing;"}};
    for (const Case& c : cases) {
        machine.state = c.before;
        machine.log.clear();
        panel.ExecutePanelCommand(0);
        EXPECT_EQ(machine.state, RunState::Running);
        EXPECT_EQ(machine.log, c.log) << static_cast<int>(c.before);
    }
}

TEST_F(PanelFixture, DebugCommandEntersAndLeaves) {
    machine.state = RunState::Title;
    // From Title the machine gets a cold start before the debugger opens, with no pacing restart
    // until the debugger is left.
    panel.ExecutePanelCommand(8);
    EXPECT_EQ(machine.state, RunState::Debugging);
    EXPECT_EQ(machine.log, "cold;");
    panel.ExecutePanelCommand(8);
    EXPECT_EQ(machine.state, RunState::Running);
    EXPECT_EQ(machine.log, "cold;leavedebugger;pacing;");
    machine.state = RunState::Stepping;
    panel.ExecutePanelCommand(8);
    EXPECT_EQ(machine.state, RunState::Debugging);
}

TEST_F(PanelFixture, SimpleCommandsKeepTheState) {
    machine.state = RunState::Suspended;
    // 1, 2 and 3 leave the four log entries, the pacing restart being part of 3; 6, 12 and 99
    // leave none. 12 is one past the last button, so numbers beyond the strip are ignored.
    for (unsigned command : {1u, 2u, 3u, 6u, 12u, 99u})
        panel.ExecutePanelCommand(command);
    EXPECT_EQ(machine.log, "irq;nmi;reset;pacing;");
    EXPECT_EQ(machine.state, RunState::Suspended);
    EXPECT_EQ(host.log, "");
}

TEST_F(PanelFixture, DialogsHoldTheMachineAndRestoreItsState) {
    struct Case {
        unsigned command;
        RunState before;
        std::string hostLog;
    };
    // The digit after @ is the state while the dialog is open. Running is held as Suspended (1)
    // and given back afterwards; Title (0) and Debugging (3) stay as they are.
    const Case cases[] = {{4, RunState::Running, "load@1;"},
                          {5, RunState::Running, "save@1;"},
                          {9, RunState::Running, "setup@1;"},
                          {4, RunState::Title, "load@0;"},
                          {9, RunState::Debugging, "setup@3;"}};
    for (const Case& c : cases) {
        machine.state = c.before;
        machine.log.clear();
        host.log.clear();
        panel.ExecutePanelCommand(c.command);
        EXPECT_EQ(host.log, c.hostLog);
        EXPECT_EQ(machine.state, c.before);
        EXPECT_EQ(machine.log, "pacing;");
    }
    // The state is still Debugging from the last row, hence @3. A restart wanted by the setup
    // dialog is posted after the dialog's own entry, not carried out on the spot.
    host.configurationAsksRestart = true;
    host.log.clear();
    panel.ExecutePanelCommand(9);
    EXPECT_EQ(host.log, "setup@3;postrestart;");
}

TEST_F(PanelFixture, CaptureCommandOpensThroughItsDialogWithoutHoldingTheMachine) {
    struct Case {
        std::optional<std::string> answer;
        bool opens;
        int captureAfter;
        std::string machineLog;
    };
    // The second row tries to open the file and fails, so capture stays 0 with the attempt logged.
    // The last two rows stop before any attempt, and the machine's log stays empty.
    const Case cases[] = {{"out.txt", true, 1, "open out.txt;"},
                          {"out.txt", false, 0, "open out.txt;"},
                          {"", true, 0, ""},
                          {std::nullopt, true, 0, ""}};
    for (const Case& c : cases) {
        FakeMachine fresh;
        FakePanelHost freshHost{fresh};
        FrontPanel freshPanel{fresh, freshHost, PanelGraphics{}};
        fresh.captureName = "last.txt";
        fresh.captureOpens = c.opens;
        freshHost.captureAnswer = c.answer;
        freshPanel.ExecutePanelCommand(7);
        EXPECT_EQ(freshHost.offeredCaptureName, "last.txt");
        EXPECT_EQ(freshHost.log, "capture@2;") << "no suspension while the capture dialog is open";
        EXPECT_EQ(fresh.capture, c.captureAfter);
        EXPECT_EQ(fresh.log, c.machineLog) << "and no pacing restart";
    }
    machine.capture = 1;
    panel.ExecutePanelCommand(7);
    EXPECT_EQ(machine.capture, 0);
    EXPECT_EQ(machine.log, "closecapture;");
}

TEST_F(PanelFixture, RestartRequestAsksUnlessInTitle) {
    struct Case {
        RunState before;
        bool answer;
        bool restarts;
        std::string hostLog;
    };
    // Title skips the question, so its false answer is not looked at and the window closes.
    // Elsewhere the question is asked in state 1 for Running and 3 for Debugging, and a yes adds
    // closewindow.
    const Case cases[] = {{RunState::Title, false, true, "closewindow;"},
                          {RunState::Running, false, false, "askrestart@1;"},
                          {RunState::Running, true, true, "askrestart@1;closewindow;"},
                          {RunState::Debugging, false, false, "askrestart@3;"}};
    for (const Case& c : cases) {
        FakeMachine fresh;
        FakePanelHost freshHost{fresh};
        FrontPanel freshPanel{fresh, freshHost, PanelGraphics{}};
        fresh.state = c.before;
        freshHost.restartAnswer = c.answer;
        freshPanel.HandleRestartRequest();
        EXPECT_EQ(fresh.restartRequested, c.restarts);
        EXPECT_EQ(freshHost.log, c.hostLog);
        if (!c.restarts) {
            EXPECT_EQ(fresh.state, c.before);
        }
    }
}

TEST_F(PanelFixture, QuitClosesCaptureAndHelpWhileWindowCloseKeepsTheCaptureOpen) {
    // Capture and help are both on before Quit so that their closing shows in the logs: help goes
    // between the timer and the loop, capture ahead of the debugger, the serial ports and the
    // release.
    machine.capture = 1;
    panel.ExecutePanelCommand(10);
    EXPECT_TRUE(panel.HelpOpened());
    panel.ExecutePanelCommand(11);
    EXPECT_EQ(host.log, "openhelp;stoptimer;closehelp;leaveloop;");
    EXPECT_EQ(machine.log, "closecapture;debuggershutdown;serialshutdown;release;");
    EXPECT_TRUE(panel.ShutDown());
    panel.WindowClosed();
    panel.ExecutePanelCommand(0);
    EXPECT_EQ(machine.log, "closecapture;debuggershutdown;serialshutdown;release;")
        << "nothing after shutdown";

    // A second set of fakes, as the fixture's panel is already shut down. A window close makes the
    // same host steps as Quit but leaves closecapture out, so capture is still 1.
    FakeMachine other;
    FakePanelHost otherHost{other};
    FrontPanel otherPanel{other, otherHost, PanelGraphics{}};
    other.capture = 1;
    otherPanel.ExecutePanelCommand(10);
    otherPanel.WindowClosed();
    EXPECT_EQ(otherHost.log, "openhelp;stoptimer;closehelp;leaveloop;");
    EXPECT_EQ(other.log, "debuggershutdown;serialshutdown;release;");
    EXPECT_EQ(other.capture, 1);
}

TEST_F(PanelFixture, PaintingFollowsTheScreenAreaContent) {
    machine.state = RunState::Title;
    panel.PaintPanel();
    EXPECT_NE(std::find(host.surface.texts.begin(), host.surface.texts.end(), "Corvel (SYM-1 Version)"),
              host.surface.texts.end())
        << "without artwork the title shows in the screen area";
    machine.dirty = true;
    machine.state = RunState::Running;
    panel.AfterSlice();
    EXPECT_FALSE(machine.dirty);
    host.surface.texts.clear();
    panel.EndTitle();
    EXPECT_EQ(machine.state, RunState::Running);
}

} // namespace
} // namespace corvel::test
