// The front panel on the real simulator: key routing, the function keys and the mouse on the
// button strip, each panel command's effect on the machine and its RunState, the dialog protocol,
// the restart request, Quit and the window's close, and what the window shows.
#include "corvel/shell/front_panel.h"
#include "shell_fakes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// A start-up pass on the fallback image (no firmware file: RESET goes to 0x0300, and the zeros of
// RAM are BRKs), shown in a window of fakes.
struct PanelRig : PassStarted {
    // The base class and all members are built before this body runs, so the start-up pass has
    // already reported its message. Clearing the list lets tests count only the messages they
    // cause themselves.
    PanelRig() {
        messages.shown.clear(); // the fallback image's message
    }
    // Brings the machine from Title into `state` through the commands a user has.
    void Enter(RunState state) {
        // A new rig is in Title, so that case has nothing to do. Suspended goes through Running
        // first because Pause does nothing in Title, and Stepping goes through the debugger
        // because G is a debugger command.
        switch (state) {
        case RunState::Title: break;
        case RunState::Running: simulator.EndTitle(); break;
        case RunState::Suspended:
            simulator.EndTitle();
            simulator.KeyDown(vk::Pause, false, {});
            break;
        case RunState::Debugging: simulator.Debug(); break;
        case RunState::Stepping:
            simulator.Debug();
            simulator.SubmitDebuggerLine("G");
            break;
        }
        // A failed ASSERT returns from this helper only, so the calling test goes on after the
        // failure is recorded.
        ASSERT_EQ(simulator.State(), state);
    }
    // Moves the clock on, so that a pacing restart shows as PacingStart = now.
    bool PacingRestartedAt(std::uint32_t at) const { return simulator.Scheduler().PacingStart == at; }
    // The fake clock stands still unless a test moves it. A test ticks before the action it
    // checks, so that a PacingStart set earlier, during Enter, differs from the new time.
    void Tick(std::uint32_t milliseconds = 7) { clock.now += milliseconds; }
    // A byte of RAM that a cold start clears.
    void MarkRam() { simulator.Hardware().machine.memory[0x1234] = 0x5A; }
    // RAM is zero from the start, so this tells something only after MarkRam has put 5A there.
    bool RamCleared() const { return simulator.Hardware().machine.memory[0x1234] == 0; }
    std::uint16_t Pc() const { return simulator.Hardware().machine.state.PC; }

    // The panel is declared last because it takes the simulator, the display, the dialogs, the
    // help and the controls. Members are destroyed in reverse order, so it also goes before the
    // ones it was given.
    FakeDisplay display;
    ScriptedDialogs dialogs{simulator};
    RecordingHelp help;
    RecordingControls controls;
    FrontPanel panel{simulator, display, PanelGraphics{}, &dialogs, &help, &controls};
};

// RouteKey is called directly with a state and a key, so no simulator is needed and a failure here
// points to the routing rule itself.
TEST(KeyRouting, KeysGoWhereTheirStateSends) {
    struct Case {
        RunState state;
        int key;
        KeyRoute route;
    };
    // Escape depends on the state: it is the machine's while Running but the debugger's while
    // Stepping, although a letter typed while Stepping still goes to the machine. Caps Lock and
    // Pause keep their own routes even in states that drop letters.
    const Case cases[] = {
        {RunState::Running, 'A', KeyRoute::Keyboard},
        {RunState::Stepping, 'A', KeyRoute::Keyboard},
        {RunState::Stepping, vk::Escape, KeyRoute::Debugger},
        {RunState::Debugging, 'A', KeyRoute::Debugger},
        {RunState::Debugging, vk::Escape, KeyRoute::Debugger},
        {RunState::Title, 'A', KeyRoute::Dropped},
        {RunState::Suspended, 'A', KeyRoute::Dropped},
        {RunState::Running, vk::Escape, KeyRoute::Keyboard},
        {RunState::Title, vk::Capital, KeyRoute::CapsLock},
        {RunState::Suspended, vk::Capital, KeyRoute::CapsLock},
        {RunState::Debugging, vk::Capital, KeyRoute::CapsLock},
        {RunState::Title, vk::Pause, KeyRoute::Pause},
        {RunState::Stepping, vk::Pause, KeyRoute::Pause},
        {RunState::Running, vk::F11, KeyRoute::Keyboard},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteKey(c.state, c.key), c.route)
            << "state " << static_cast<int>(c.state) << " key " << c.key;
    }
}

// A new rig for each case keeps a key latched or a button held by one case from showing up in the
// next.
TEST(FrontPanelKeys, TypedKeysReachTheLatchOnlyWhileRunningAndFunctionKeysPressButtons) {
    struct Case {
        RunState state;
        int key;
        bool shift;
        // Whether the keyboard latch holds this key afterwards, which also covers Caps Lock
        // outside Running.
        bool reachesLatch;
        // Buttons are numbered from 0 and -1 means none. F4, written as F1 + 3, holds button 3,
        // and Shift+F12 holds button 11.
        int heldButton;
    };
    // While Running, F11 and F12 press their buttons only together with Shift. Without it they are
    // routed to the keyboard, which makes nothing of them, so neither the latch nor a button
    // changes.
    const Case cases[] = {
        {RunState::Running, 'A', false, true, -1},        {RunState::Title, 'A', false, false, -1},
        {RunState::Suspended, 'A', false, false, -1},     {RunState::Debugging, 'A', false, false, -1},
        {RunState::Title, vk::Capital, false, true, -1},  {RunState::Debugging, vk::Capital, false, true, -1},
        {RunState::Running, vk::F11, false, false, -1}, // to the keyboard, which has no F-keys
        {RunState::Running, vk::F12, false, false, -1},   {RunState::Running, vk::F11, true, false, 10},
        {RunState::Running, vk::F12, true, false, 11},    {RunState::Title, vk::F1 + 3, false, false, 3},
        {RunState::Running, vk::Pause, false, false, -1},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(c.state);
        SCOPED_TRACE(::testing::Message() << "state " << static_cast<int>(c.state) << " key " << c.key);
        // The modifiers are given in the order Ctrl, Shift and a third one that stays false in
        // these tests.
        rig.panel.KeyDown(c.key, false, KeyModifiers{false, c.shift, false});
        // Two truth values are compared, so a key that reaches the latch when it should not fails
        // the case just as a missing one does.
        EXPECT_EQ(rig.simulator.Hardware().keyboard.latch.lastVirtualKey == c.key, c.reachesLatch);
        EXPECT_EQ(rig.panel.HeldButton(), c.heldButton);
        EXPECT_TRUE(rig.simulator.PassActive()) << "a function key alone runs no command";
    }
}

TEST(FrontPanelKeys, CtrlF12ReachesTheKeyboardAndResetsTheCpuWhileShiftF12OnlyPressesQuit) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // The fallback image starts at 0300, so a PC of 4000 makes a reset visible.
    rig.simulator.Hardware().machine.state.PC = 0x4000;
    rig.panel.KeyDown(vk::F12, false, KeyModifiers{true, false, false});
    // Ctrl+F12 acts as soon as the key goes down, with no release, unlike the buttons, whose
    // commands wait for the release.
    EXPECT_EQ(rig.Pc(), 0x0300);
    rig.panel.KeyDown(vk::F12, false, KeyModifiers{false, true, false});
    // The release carries no modifiers: the button was chosen when the key went down, so letting
    // go of Shift first makes no difference.
    rig.panel.KeyUp(vk::F12);
    EXPECT_FALSE(rig.simulator.PassActive()) << "Shift+F12 is Quit";
}

TEST(FrontPanelKeys, F10IsConsumedAndOpensSetupOnRelease) {
    PanelRig rig;
    // The result tells the caller whether the panel used the key up. F10 gives true, while the
    // letter B further down gives false.
    EXPECT_TRUE(rig.panel.KeyDown(vk::F10, false, {})) << "F10 must be consumed";
    rig.panel.KeyUp(vk::F10);
    // The log holds the dialog's name and the number of the run state seen while it was open; 0 is
    // Title.
    EXPECT_EQ(rig.dialogs.log, "setup@0;");
    EXPECT_FALSE(rig.panel.KeyDown('B', false, {}));
}

// Only going from Suspended to Running restarts the pacing. Suspending does not, and in Title and
// Debugging the key changes neither the state nor the pacing.
TEST(FrontPanelKeys, PauseTogglesRunningAndSuspendedOnly) {
    struct Case {
        RunState before;
        RunState after;
        bool pacing;
    };
    const Case cases[] = {{RunState::Running, RunState::Suspended, false},
                          {RunState::Suspended, RunState::Running, true},
                          {RunState::Title, RunState::Title, false},
                          {RunState::Debugging, RunState::Debugging, false}};
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(c.before);
        // Entering Running may already have set PacingStart to the present time. Without this step
        // the cases that expect no restart would find the two equal and fail.
        rig.Tick();
        rig.panel.KeyDown(vk::Pause, false, {});
        EXPECT_EQ(rig.simulator.State(), c.after) << static_cast<int>(c.before);
        EXPECT_EQ(rig.PacingRestartedAt(rig.clock.now), c.pacing) << static_cast<int>(c.before);
        // Pause is handled before the machine's keyboard, so a program running there does not see
        // it.
        EXPECT_NE(rig.simulator.Hardware().keyboard.latch.lastVirtualKey, vk::Pause);
    }
}

// Pressing only marks the button as held, and the command runs when the same key comes up. F4
// holds button 3, Reset, which puts PC at 0300.
TEST(FrontPanelButtons, FunctionKeyRunsItsCommandOnceOnRelease) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.simulator.Hardware().machine.state.PC = 0x4000;
    rig.panel.KeyDown(vk::F1 + 3, false, {});
    EXPECT_EQ(rig.panel.HeldButton(), 3);
    EXPECT_EQ(rig.Pc(), 0x4000) << "nothing runs while the key is down";
    rig.panel.KeyDown(vk::F1 + 3, false, {}); // auto-repeat while held: goes to the keyboard
    rig.panel.KeyUp(vk::F1 + 4);              // another key's release does nothing
    EXPECT_EQ(rig.Pc(), 0x4000);
    // The clock moves between press and release, so the pacing check further down proves that the
    // restart belongs to the release.
    rig.Tick();
    rig.panel.KeyUp(vk::F1 + 3);
    EXPECT_EQ(rig.panel.HeldButton(), -1);
    EXPECT_EQ(rig.Pc(), 0x0300) << "Reset";
    EXPECT_TRUE(rig.PacingRestartedAt(rig.clock.now));
    // PC is moved away again because it already stands at 0300 after the first reset, and a second
    // reset would otherwise go unnoticed.
    rig.simulator.Hardware().machine.state.PC = 0x4000;
    rig.panel.KeyUp(vk::F1 + 3);
    EXPECT_EQ(rig.Pc(), 0x4000) << "once";
}

TEST(FrontPanelButtons, FunctionKeyWhileTheMouseHoldsAButtonPressesNothing) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.simulator.Hardware().machine.state.PC = 0x4000;
    // The mouse takes button 1 first. The function key then finds a button held and cannot replace
    // it, and its release does not match button 1, so neither command runs.
    rig.panel.MousePress(60, 10);
    rig.panel.KeyDown(vk::F1 + 3, false, {});
    rig.panel.KeyUp(vk::F1 + 3);
    EXPECT_EQ(rig.panel.HeldButton(), 1);
    EXPECT_EQ(rig.Pc(), 0x4000) << "F4 went to the keyboard, not to Reset";
}

// A press runs its command only if the pointer is over the same button at the release and no move
// in between was seen off it. Each case checks the two effects a wrong decision could have, a cold
// start from Run and a pulled line from IRQ.
TEST(FrontPanelButtons, MouseReleaseOverTheSameButtonRunsItsCommand) {
    using Point = std::pair<int, int>;
    struct Case {
        const char* what;
        int pressX;
        // Moves delivered between the press and the release. An empty list tests that the release
        // point is checked on its own, without relying on an earlier move to cancel.
        std::vector<Point> moves;
        Point release;
        bool coldStart;
        bool irq;
    };
    // The edges are taken to the pixel: x 97 is still IRQ and 98 is the next button. A move or
    // release at y 45 still counts as on the strip and 46 does not, although a new press at y 45
    // does nothing, as the next test shows.
    const Case cases[] = {
        {"x 0-50 is Run: a cold start while Running", 0, {}, {50, 10}, true, false},
        {"51-97 is IRQ", 60, {}, {60, 10}, false, true},
        {"moving inside the same button keeps the press", 60, {{97, 44}}, {97, 45}, false, true},
        {"below the strip cancels", 60, {{60, 46}}, {60, 10}, false, false},
        {"over the next button cancels", 60, {{98, 10}}, {98, 10}, false, false},
        {"and coming back does not press again", 60, {{98, 10}, {60, 10}}, {60, 10}, false, false},
        // The window keeps the mouse while its button is held: points outside it arrive too.
        {"dragged off the left edge", 0, {{-10, 10}}, {-10, 10}, false, false},
        {"released off the left edge, no move seen", 0, {}, {-10, 10}, false, false},
        {"dragged above the window", 60, {{60, -5}}, {60, -5}, false, false},
        {"released above the window, no move seen", 60, {}, {60, -5}, false, false},
        {"released below the strip, no move seen", 60, {}, {60, 100}, false, false},
        {"released right of the window", 540, {}, {600, 10}, false, false},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(RunState::Running);
        // The mark turns a cold start into something that can be checked: it survives unless Run
        // was carried out.
        rig.MarkRam();
        rig.panel.MousePress(c.pressX, 10);
        for (const auto& [x, y] : c.moves)
            rig.panel.MouseMove(x, y);
        rig.panel.MouseRelease(c.release.first, c.release.second);
        EXPECT_EQ(rig.RamCleared(), c.coldStart) << c.what;
        // The interrupt lines are active low: 1 is at rest and 0 is pulled.
        EXPECT_EQ(rig.simulator.Hardware().machine.state.irqLine == 0, c.irq) << c.what;
        EXPECT_EQ(rig.panel.HeldButton(), -1) << c.what;
        // Quit would end the pass, so this catches a release at the right-hand end of the strip
        // that ran it by mistake.
        EXPECT_TRUE(rig.simulator.PassActive()) << c.what;
    }
}

TEST(FrontPanelButtons, MouseOutsideTheStripPressesNothingAndAnyMoveCancelsAKeyPress) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // Two presses just past the strip's edges: y 45 is one pixel too low and x 560 one too far
    // right. The press at 559, 44 below is the last pixel inside and holds button 11.
    rig.panel.MousePress(100, 45);
    rig.panel.MousePress(560, 10);
    EXPECT_EQ(rig.panel.HeldButton(), -1);
    rig.panel.MousePress(559, 44);
    EXPECT_EQ(rig.panel.HeldButton(), 11);
    // Moving below the strip cancels the press, and the release back at y 10 does not revive it.
    rig.panel.MouseMove(559, 300);
    rig.panel.MouseRelease(559, 10);
    EXPECT_TRUE(rig.simulator.PassActive()) << "Quit was cancelled";

    rig.panel.KeyDown(vk::F1 + 2, false, {});
    // The key-held button, F3, is NMI. The pointer was not involved in the press, yet its move
    // still drops it, so the line stays at 1 after the key comes up.
    rig.panel.MouseMove(200, 200);
    rig.panel.KeyUp(vk::F1 + 2);
    EXPECT_EQ(rig.simulator.Hardware().machine.state.nmiLine, 1)
        << "a key-held button is cancelled by a mouse move";
}

// Only a machine that is already Running is started afresh. From the other states Run goes on with
// memory as it is, which in Title differs from Debug.
TEST(PanelCommands, RunByState) {
    struct Case {
        RunState before;
        bool coldStart;
    };
    const Case cases[] = {{RunState::Running, true},
                          {RunState::Suspended, false},
                          {RunState::Title, false},
                          {RunState::Debugging, false},
                          {RunState::Stepping, false}};
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(c.before);
        rig.MarkRam();
        rig.Tick();
        rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Run));
        EXPECT_EQ(rig.simulator.State(), RunState::Running);
        EXPECT_EQ(rig.RamCleared(), c.coldStart) << static_cast<int>(c.before);
        // The pacing restarts in each of these cases, whether or not the cold start happened.
        EXPECT_TRUE(rig.PacingRestartedAt(rig.clock.now)) << static_cast<int>(c.before);
    }
}

// Debug works as a switch: the first use enters the debugger and the second leaves it as Run does,
// with memory kept and pacing restarted.
TEST(PanelCommands, DebugEntersAfterAColdStartInTitleAndLeavesAsRun) {
    PanelRig rig;
    rig.MarkRam();
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Debug));
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging);
    EXPECT_TRUE(rig.RamCleared()) << "Debug in Title makes a cold start first";
    EXPECT_EQ(rig.simulator.DebuggerView().commandArea[3], " Corvel Debugger");
    // The cold start wiped the first mark, so RAM is marked again before leaving the debugger is
    // tested.
    rig.MarkRam();
    rig.Tick();
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Debug));
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
    EXPECT_FALSE(rig.RamCleared());
    EXPECT_TRUE(rig.PacingRestartedAt(rig.clock.now));

    rig.panel.CharTyped('X'); // the machine's: the command line takes characters only in the debugger
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Debug));
    // The X typed while the machine was running was not kept for later: the command line is empty
    // when the debugger opens.
    EXPECT_EQ(rig.simulator.DebuggerState().Commands().Line(0), "");
    rig.panel.KeyDown('A', false, {});
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging) << "other keys stay in the debugger";
    // Escape reaches the debugger through the same panel call as the A before it, but only Escape
    // ends the debugging.
    rig.panel.KeyDown(vk::Escape, false, {});
    EXPECT_EQ(rig.simulator.State(), RunState::Running) << "Esc leaves";
}

TEST(PanelCommands, SimpleCommandsKeepTheState) {
    PanelRig rig;
    rig.Enter(RunState::Suspended);
    rig.simulator.Hardware().machine.state.PC = 0x4000;
    rig.MarkRam();
    // The panel is drawn with PC at 4000 and the record of drawn texts is then cleared. A 0300
    // found later must therefore come from a redraw caused by Reset, not from an earlier one.
    rig.panel.RefreshStatusPanel(false);
    rig.display.surface.texts.clear();
    rig.Tick();
    // The order matters: 1 pulls the IRQ line before 3 resets the machine. 12 and 99 lie past the
    // last button, 11, and must change neither the state nor the dialogs.
    for (unsigned command : {1u, 2u, 3u, 6u, 12u, 99u})
        rig.panel.ExecutePanelCommand(command);
    const MachineState& state = rig.simulator.Hardware().machine.state;
    EXPECT_EQ(state.PC, 0x0300) << "Reset";
    EXPECT_FALSE(rig.RamCleared()) << "a reset keeps memory";
    const auto& drawn = rig.display.surface.texts;
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "0300"), drawn.end())
        << "the held machine's status panel shows where Reset put PC";
    EXPECT_EQ(state.irqLine, 1) << "pulled by IRQ, then released by the Reset after it";
    EXPECT_TRUE(rig.PacingRestartedAt(rig.clock.now));
    EXPECT_EQ(rig.simulator.State(), RunState::Suspended);
    EXPECT_EQ(rig.dialogs.log, "");

    // A second rig leaves out the Reset, so that the pulled lines can be seen. No slice runs in
    // between, so the machine has no chance to act on them.
    PanelRig lines;
    lines.Enter(RunState::Suspended);
    lines.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Irq));
    lines.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Nmi));
    EXPECT_EQ(lines.simulator.Hardware().machine.state.irqLine, 0);
    EXPECT_EQ(lines.simulator.Hardware().machine.state.nmiLine, 0);
}

// A dialog opened while Running holds the machine and lets it go afterwards. Opened in Title or
// Debugging, where nothing runs freely, it leaves the state alone.
TEST(PanelCommands, DialogsHoldTheMachineAndRestoreItsState) {
    struct Case {
        PanelCommand command;
        RunState before;
        std::string log;
    };
    // The number in the log is the run state while the dialog was open. A Running machine shows 1,
    // Suspended, while Title shows its own 0 and Debugging its own 3.
    const Case cases[] = {{PanelCommand::LoadRam, RunState::Running, "load@1;"},
                          {PanelCommand::SaveRam, RunState::Running, "save@1;"},
                          {PanelCommand::Setup, RunState::Running, "setup@1;"},
                          {PanelCommand::LoadRam, RunState::Title, "load@0;"},
                          {PanelCommand::Setup, RunState::Debugging, "setup@3;"}};
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(c.before);
        rig.Tick();
        rig.panel.ExecutePanelCommand(static_cast<unsigned>(c.command));
        EXPECT_EQ(rig.dialogs.log, c.log);
        EXPECT_EQ(rig.simulator.State(), c.before);
        // The restart of the pacing is expected even where the state did not change, as in Title
        // and Debugging.
        EXPECT_TRUE(rig.PacingRestartedAt(rig.clock.now));
    }
}

TEST(PanelCommands, TheRamDialogsLoadAndSaveInTheProgramFolderAndShareTheFileName) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // The extension is in capitals, so the list offered by the dialog must match it in any letter
    // case and show the name as it is on disk.
    rig.folder.Write("old.RAM", "x");
    rig.simulator.Hardware().machine.memory[0x0300] = 0xA9;
    rig.dialogs.saveAnswer = RamSaveRequest{"prog.ram", 0x0300, 0x0010};
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::SaveRam));
    EXPECT_EQ(rig.dialogs.offeredFiles, (std::vector<std::string>{"old.RAM"}));
    // The range is 0010, or 16 bytes, and the file has 20, so it holds four bytes besides the
    // memory itself.
    EXPECT_EQ(rig.folder.Read("prog.ram").size(), 20u);
    EXPECT_EQ(rig.simulator.Files().RamFileName(), "prog.ram");

    // The byte is wiped after saving, so that finding A9 again proves the load and not a leftover.
    rig.simulator.Hardware().machine.memory[0x0300] = 0x00;
    rig.dialogs.loadAnswer = RamLoadRequest{"prog.ram", std::nullopt, 0, {}};
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::LoadRam));
    EXPECT_EQ(rig.simulator.Hardware().machine.memory[0x0300], 0xA9);

    // An empty answer stands for a cancelled dialog. Nothing is loaded, but the name chosen in the
    // list becomes the one that later dialogs share.
    rig.dialogs.loadAnswer.reset();
    rig.dialogs.selectFile = "old.RAM"; // selected, then cancelled: the name is still kept
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::LoadRam));
    EXPECT_EQ(rig.simulator.Files().RamFileName(), "old.RAM");
    EXPECT_TRUE(rig.messages.shown.empty());
}

// The name goes through the same conversion as one typed by the user. The refusal must leave
// exactly one message and no file behind.
TEST(PanelCommands, ANameForAHiddenFileIsRefusedWithAMessage) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.dialogs.saveAnswer = RamSaveRequest{RamFileNameFromTyped(".x"), 0x0300, 0x0010};
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::SaveRam));
    EXPECT_FALSE(std::filesystem::exists(rig.folder.Path() / ".ram"));
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].text, HiddenRamFileMessage);
}

// One folder holds the name in both spellings and the other only in capitals. Accepting the dialog
// unchanged must not swap corvel.rom for the spelling found on disk, as that would count as a
// changed setting.
TEST(PanelCommands, OkInSetupWithoutAChangeChangesNoSettingWhateverTheLetterCaseOfTheFiles) {
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{"corvel.rom", "CORVEL.ROM"}, std::vector<std::string>{"CORVEL.ROM"}}) {
        PanelRig rig;
        rig.Enter(RunState::Running);
        for (const std::string& name : files)
            rig.folder.Write(name, "firmware");
        const std::string settings = rig.folder.Read("corvel.ini");
        rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Setup));
        // A restart is asked for at the next turn and not inside the command, so without this turn
        // the empty message list would prove nothing.
        rig.simulator.Turn();
        EXPECT_EQ(rig.simulator.Files().CurrentSettings().BootRom, "corvel.rom") << files.size();
        EXPECT_EQ(rig.folder.Read("corvel.ini"), settings);
        EXPECT_TRUE(rig.messages.shown.empty()) << "no restart is asked for";
    }
}

TEST(PanelCommands, FilesTheUserMadeReadOnlyStayAsTheyWereAndTheFailureIsShown) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // The bytes are written first, because the permissions set afterwards replace the old ones and
    // leave out writing.
    const auto readOnly = [&](const std::string& name, const std::string& bytes) {
        rig.folder.Write(name, bytes);
        std::filesystem::permissions(rig.folder.Path() / name,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    };
    readOnly("prog.ram", "mine");
    rig.dialogs.saveAnswer = RamSaveRequest{"prog.ram", 0x0300, 0x0010};
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::SaveRam));
    EXPECT_EQ(rig.folder.Read("prog.ram"), "mine");
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].text, RamFileFailureMessage);

    // The current settings are read and written back unchanged, so the later comparison shows
    // whether Setup touched the file.
    const std::string settings = rig.folder.Read("corvel.ini");
    readOnly("corvel.ini", settings);
    // Moving the scale gives Setup something to save. Without a change there would be no write to
    // fail.
    rig.dialogs.editConfiguration = [](ConfigurationDialogRules& rules) { rules.MoveScale(125); };
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Setup));
    EXPECT_EQ(rig.folder.Read("corvel.ini"), settings);
    // The first message, from the failed RAM save, is still in the list, so the settings failure
    // is the second.
    ASSERT_EQ(rig.messages.shown.size(), 2u);
    EXPECT_EQ(rig.messages.shown[1].text, "The settings file could not be written.");
}

TEST(PanelCommands, SetupAppliesAndSavesTheSettingsAndItsRestartIsAskedAtTheNextTurn) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // What the host made of a port (a bridge's pseudo-terminal) is shown beside its path.
    const std::string bridge = "pseudo-terminal /dev/pts/9, waiting for a program to open it";
    rig.serialPortPaths.SetConnection(2, bridge);
    // The rules are handed over only for the length of the callback, so the connection texts are
    // copied out to be checked afterwards.
    std::array<std::string, 4> shown;
    rig.dialogs.editConfiguration = [&shown](ConfigurationDialogRules& rules) {
        shown = rules.connections;
        rules.MoveScale(125);
        rules.irqField = "5000";
    };
    // The dialog asks for a restart and the user will answer no. The changed speed and IRQ clock
    // must apply all the same, since they do not wait for the restart.
    rig.dialogs.configurationAsksRestart = true;
    rig.messages.answer = false;
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Setup));
    // Ports are numbered from 1 and this array from 0, so the text for port 2 appears at index 1.
    EXPECT_EQ(shown, (std::array<std::string, 4>{"", bridge, "", ""}));
    EXPECT_EQ(rig.simulator.Scheduler().EmulationSpeed, 125u);
    EXPECT_EQ(rig.simulator.Scheduler().IrqClock, 5000u);
    EXPECT_NE(rig.folder.Read("corvel.ini").find("Emulation Speed=125\n"), std::string::npos);
    EXPECT_TRUE(rig.messages.shown.empty()) << "the restart comes as its own event";
    // The question waits for the next turn, so the list is still empty before this call and holds
    // one message after it.
    rig.simulator.Turn();
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Configuration");
    EXPECT_FALSE(rig.simulator.RestartRequested()) << "answered no";
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
}

// Unlike the RAM and Setup dialogs, this one leaves the machine Running while it is open, and so
// there is no pacing to restart when it closes.
TEST(PanelCommands, CaptureOpensThroughItsDialogWithoutHoldingTheMachine) {
    struct Case {
        std::optional<std::string> answer;
        Capture after;
    };
    // In order: a name that opens, one whose folder does not exist so that opening fails, an empty
    // name, and a cancelled dialog. Only the first turns capture on.
    const Case cases[] = {{"out.txt", Capture::On},
                          {"missing-folder/out.txt", Capture::Off},
                          {"", Capture::Off},
                          {std::nullopt, Capture::Off}};
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(RunState::Running);
        rig.simulator.Hardware().terminal.CaptureFileName = "last.txt";
        rig.dialogs.captureAnswer = c.answer;
        // Read before the clock moves, so that a restart of the pacing would show as a different
        // value.
        const std::uint32_t pacingStart = rig.simulator.Scheduler().PacingStart;
        rig.Tick();
        rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
        EXPECT_EQ(rig.dialogs.offeredCaptureName, "last.txt");
        EXPECT_EQ(rig.dialogs.log, "capture@2;") << "no suspension while the capture dialog is open";
        EXPECT_EQ(rig.simulator.Hardware().terminal.CaptureState, c.after) << c.answer.value_or("(cancel)");
        EXPECT_EQ(rig.simulator.Scheduler().PacingStart, pacingStart) << "and no pacing restart";
        if (c.after == Capture::On) {
            // The same command turns capture off again and closes the file, so a test that runs it
            // twice ends without a capture.
            rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
            EXPECT_EQ(rig.simulator.Hardware().terminal.CaptureState, Capture::Off);
            EXPECT_FALSE(rig.simulator.Hardware().terminal.IsCaptureFileOpen());
        }
    }
}

TEST(PanelCommands, CaptureReachesTheFileAfterEachSliceAndAFailedWriteIsShown) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    // Opens a capture through the command a user has. The ASSERT inside returns from the lambda
    // only, not from the test.
    const auto capture = [&](const std::string& name) {
        rig.dialogs.captureAnswer = name;
        rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
        ASSERT_EQ(rig.simulator.Hardware().terminal.CaptureState, Capture::On);
    };
    // The bytes go over the bus to A010, the way a running program would send them, so the
    // terminal's whole output path is used.
    const auto print = [&](const std::string& text) {
        for (const char c : text)
            rig.simulator.Hardware().BusWrite(0xA010, static_cast<std::uint8_t>(c));
    };
    capture("session.txt");
    print("AB");
    // The slice is what brings the bytes to the file: the text is read back while capture is still
    // on and the file still open.
    rig.simulator.RunSlice();
    EXPECT_EQ(rig.folder.Read("session.txt"), "AB") << "a reader following the file sees each slice's output";
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    EXPECT_TRUE(rig.messages.shown.empty());

    // A full disk: the failed write is shown, with the machine held, and capture goes off.
    std::filesystem::create_symlink("/dev/full", rig.folder.Path() / "full.txt");
    // Starting from Running makes the later check meaningful: Suspended can only come from the
    // callback, and so from the moment the message was open.
    RunState whileShown = RunState::Running;
    rig.messages.whileOpen = [&] { whileShown = rig.simulator.State(); };
    capture("full.txt");
    print("C");
    // Opening /dev/full succeeds and writing to it fails with no space left. The error therefore
    // shows up only when this slice passes the captured byte on.
    rig.simulator.RunSlice();
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].text, CaptureWriteFailureMessage);
    EXPECT_EQ(whileShown, RunState::Suspended);
    // The machine was held only for the message and goes on afterwards, with capture off.
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
    EXPECT_EQ(rig.simulator.Hardware().terminal.CaptureState, Capture::Off);

    // And when the last bytes fail as capture is turned off.
    capture("full.txt");
    print("D");
    // No slice runs after the D, so it is still waiting when capture is turned off. Closing has to
    // notice and report the failed write itself, which brings the second message.
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    EXPECT_EQ(rig.messages.shown.size(), 2u);
    EXPECT_EQ(rig.simulator.Hardware().terminal.CaptureState, Capture::Off);
}

TEST(PanelCommands, RestartRequestAsksUnlessInTitle) {
    struct Case {
        RunState before;
        bool answer;
        bool restarts;
        // How many questions the user is expected to see. In Title there are none, so the restart
        // goes ahead although the prepared answer is no.
        std::size_t questions;
    };
    const Case cases[] = {{RunState::Title, false, true, 0},
                          {RunState::Running, false, false, 1},
                          {RunState::Running, true, true, 1},
                          {RunState::Debugging, false, false, 1}};
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Enter(c.before);
        rig.messages.answer = c.answer;
        RunState whileAsked = c.before;
        // The callback runs while the question is open and records the state then, which can no
        // longer be seen once the answer has come.
        rig.messages.whileOpen = [&] { whileAsked = rig.simulator.State(); };
        rig.simulator.HandleRestartRequest();
        EXPECT_EQ(rig.messages.shown.size(), c.questions);
        EXPECT_EQ(rig.simulator.RestartRequested(), c.restarts);
        EXPECT_EQ(rig.simulator.LoopLeft(), c.restarts);
        if (c.questions != 0) {
            // Only a Running machine is held for the question; a debugging one stays as it is.
            EXPECT_EQ(whileAsked, c.before == RunState::Running ? RunState::Suspended : c.before);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // how the text begins and leaves its ending open.
            EXPECT_EQ(rig.messages.shown[0].text.rfind("Restarting the Simulator will reset the state\n", 0),
                      0u);
        }
        if (!c.restarts) {
            EXPECT_EQ(rig.simulator.State(), c.before);
        }
    }
}

// Both ways of ending close the help and finish the pass. They differ in the capture file, which
// Quit closes and the window's close leaves open.
TEST(PanelCommands, QuitClosesCaptureAndHelpWhileTheWindowsCloseKeepsTheCaptureOpen) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.dialogs.captureAnswer = "session.txt";
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Help));
    rig.MarkRam();
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Quit));
    EXPECT_EQ(rig.help.log, "open;close;");
    EXPECT_FALSE(rig.simulator.Hardware().terminal.IsCaptureFileOpen());
    EXPECT_FALSE(rig.simulator.PassActive());
    EXPECT_TRUE(rig.simulator.LoopLeft());
    EXPECT_FALSE(rig.simulator.RestartRequested());
    EXPECT_TRUE(rig.RamCleared()) << "the memory image went with the pass";
    // The panel object outlives the pass, so a command can still reach it. It must do nothing, and
    // the help log stays as it was.
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Help));
    EXPECT_EQ(rig.help.log, "open;close;") << "nothing after the end";

    // A rig of its own, because the first one's pass has ended and cannot show the other way of
    // closing.
    PanelRig closing;
    closing.Enter(RunState::Running);
    closing.dialogs.captureAnswer = "session.txt";
    closing.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    closing.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Help));
    closing.simulator.WindowClosed();
    EXPECT_EQ(closing.help.log, "open;close;");
    EXPECT_TRUE(closing.simulator.Hardware().terminal.IsCaptureFileOpen())
        << "capture goes on after a restart";
    EXPECT_FALSE(closing.simulator.PassActive());
}

TEST(FrontPanelKeys, CopyAndZoomKeysTakeNoCharacterFromTheMachine) {
    // Ctrl and Shift together are the window's, and each alone is the machine's. The test sends
    // the same key both ways to show the difference.
    const KeyModifiers ctrl{true, false, false}, shift{false, true, false}, both{true, true, false};
    const struct {
        int key;
        std::optional<int> zoom; // none: the copy key
    } cases[] = {{FrontPanel::CopyKey, std::nullopt},
                 {vk::OemPlus, 1},
                 {vk::Add, 1},
                 {vk::OemMinus, -1},
                 {vk::Subtract, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // What the machine's keyboard makes of the key with Ctrl and Shift, it makes of it with one
        // of them alone.
        const std::uint8_t taken = TranslateKey(c.key, both, false, 0);
        // Giving up the combination costs the user nothing, since the same character can still be
        // typed with one modifier fewer.
        EXPECT_TRUE(taken == TranslateKey(c.key, ctrl, false, 0) ||
                    taken == TranslateKey(c.key, shift, false, 0));

        PanelRig rig;
        rig.Enter(RunState::Running);
        rig.panel.KeyDown(c.key, false, both);
        EXPECT_NE(rig.simulator.Hardware().keyboard.latch.lastVirtualKey, c.key) << "the window kept it";
        // The copy key expects an empty list, and each zoom key a single step of 1 or -1.
        EXPECT_EQ(rig.controls.zoomSteps, c.zoom ? std::vector<int>{*c.zoom} : std::vector<int>{});
        // The settings file remembers a new zoom for the next start (minus at 1x changes nothing).
        const bool zoomedIn = c.zoom == 1;
        // The window starts at scale 1. Plus takes it to 2, while minus has nowhere lower to go
        // and leaves 1, so the settings file gains no Scale=2 line.
        EXPECT_EQ(rig.simulator.Files().CurrentSettings().WindowScale, zoomedIn ? 2 : 1);
        EXPECT_EQ(rig.folder.Read("corvel.ini").find("[Window]\nScale=2\n") != std::string::npos, zoomedIn);
        EXPECT_FALSE(rig.controls.clipboard) << "nothing is selected, nothing copied";
        // The same rig gets the key with Ctrl alone. The latch did not hold this key before, so
        // finding it there now proves that it passed through.
        rig.panel.KeyDown(c.key, false, ctrl);
        EXPECT_EQ(rig.simulator.Hardware().keyboard.latch.lastVirtualKey, c.key)
            << "Ctrl alone is the machine's";
        EXPECT_EQ(rig.simulator.Hardware().keyboard.latch.keyCode, TranslateKey(c.key, ctrl, false, 0));
    }

    // In the debugger the character such a key typed does not reach the command line.
    PanelRig rig;
    rig.Enter(RunState::Debugging);
    // The window uses this key for zooming, so the plus that arrives after it is dropped. With
    // Shift alone the key is ordinary typing, and the second plus gets through, leaving exactly
    // one on the line.
    rig.panel.KeyDown(vk::OemPlus, false, both);
    rig.panel.CharTyped('+');
    rig.panel.KeyDown(vk::OemPlus, false, shift);
    rig.panel.CharTyped('+');
    EXPECT_EQ(rig.simulator.DebuggerState().Commands().Line(0), "+");
}

// A running machine with text on its screen, shown in a window of fakes.
struct SelectionRig : PanelRig {
    // The texts are put straight into the terminal's rows, so their positions are known and no
    // program has to print them. Tests count columns in them: 0210 begins at column 7 of row 3.
    SelectionRig() {
        Enter(RunState::Running);
        Show(3, "D 0200 0210");
        Show(4, "0200  A9 FF 8D 10 A0");
        Show(5, "ready");
    }
    // The terminating zero is copied too and ends the row's text there. The text and its zero must
    // fit into the row, as nothing here checks the length.
    void Show(int row, const char* text) {
        auto& line = simulator.Hardware().terminal.rows[static_cast<std::size_t>(row)];
        std::copy(text, text + std::strlen(text) + 1, line.begin());
    }
    // Client pixels in the left part of a terminal cell (its nearest boundary lies before it).
    static int X(int column) { return ScreenAreaLeft + column * TextCellWidth + 1; }
    // Eight pixels below the top of the row, which keeps the point away from the row's upper edge.
    static int Y(int row) { return ScreenAreaTop + row * TextCellHeight + 8; }
    // Moves straight to the end point before letting go. The move makes it a drag, as a press and
    // release at one spot selects nothing.
    void Drag(int fromRow, int fromColumn, int toRow, int toColumn) {
        panel.MousePress(X(fromColumn), Y(fromRow));
        panel.MouseMove(X(toColumn), Y(toRow));
        panel.MouseRelease(X(toColumn), Y(toRow));
    }
    bool Selected() const { return !panel.SelectedCells().Empty(); }
    // Output written to the terminal, then a slice that shows it.
    void Output(const std::string& bytes) {
        // Goes to the terminal directly and not over the bus, so the text is placed at the cursor
        // without the program taking part.
        for (const char byte : bytes)
            simulator.Hardware().terminal.TerminalPutChar(static_cast<std::uint8_t>(byte));
        simulator.RunSlice(0);
    }
};

TEST(FrontPanelSelection, ADragOrADoubleClickSelectsTextForThePrimarySelectionAndCtrlShiftC) {
    SelectionRig rig;
    rig.display.surface.texts.clear();
    // The selection ends before the cell pointed at. Row 3 from column 7 gives 0210, and row 4 up
    // to column 11 gives 0200, two spaces, A9, a space and FF: exactly 11 characters.
    rig.Drag(3, 7, 4, 11);
    EXPECT_EQ(rig.controls.primarySelection, "0210\n0200  A9 FF");
    EXPECT_FALSE(rig.controls.clipboard) << "the clipboard waits for Ctrl+Shift+C";
    const auto& texts = rig.display.surface.texts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0210"), texts.end()) << "row 3's selected part drawn";
    rig.panel.KeyDown(FrontPanel::CopyKey, false, KeyModifiers{true, true, false});
    EXPECT_EQ(rig.controls.clipboard, "0210\n0200  A9 FF");
    // Code 03 is what Ctrl+C sends, so a running program must not receive it when the user copies.
    EXPECT_NE(rig.simulator.Hardware().keyboard.latch.keyCode, 0x03);

    // The second click of a double-click selects the word under it.
    rig.panel.MousePress(SelectionRig::X(13), SelectionRig::Y(4));
    rig.panel.MouseRelease(SelectionRig::X(13), SelectionRig::Y(4));
    EXPECT_FALSE(rig.Selected()) << "a click selects nothing";
    // Column 13 of row 4 is the D of 8D, so the word is found to the left of the pointer as well
    // as under it.
    rig.panel.MouseDoubleClick(SelectionRig::X(13), SelectionRig::Y(4));
    rig.panel.MouseRelease(SelectionRig::X(13), SelectionRig::Y(4));
    EXPECT_EQ(rig.controls.primarySelection, "8D");
    // Selecting the word changed only the primary selection. The clipboard takes the new text with
    // this key press.
    rig.panel.KeyDown(FrontPanel::CopyKey, false, KeyModifiers{true, true, false});
    EXPECT_EQ(rig.controls.clipboard, "8D");
}

// A selection refers to cells on the screen, so it must go when the text in those cells changes or
// something else is shown there. Output in other rows and a plain redraw leave it standing.
TEST(FrontPanelSelection, OutputInItsRowsAPressOffItOrTheDebuggerEndsIt) {
    SelectionRig rig;
    rig.Drag(4, 0, 5, 3);
    rig.Output("x"); // on the bottom row
    EXPECT_TRUE(rig.Selected()) << "output elsewhere leaves it";
    // The first Pause suspends the machine and the second resumes it, so the selection has to
    // survive two changes of state.
    rig.simulator.KeyDown(vk::Pause, false, {});
    rig.simulator.KeyDown(vk::Pause, false, {});
    EXPECT_TRUE(rig.Selected()) << "the terminal drawn again in full keeps it";
    rig.panel.MousePress(200, StatusPanelTop + 10);
    rig.panel.MouseRelease(200, StatusPanelTop + 10);
    EXPECT_FALSE(rig.Selected()) << "a click on the status panel";

    rig.Drag(4, 0, 5, 3);
    rig.simulator.Debug();
    EXPECT_FALSE(rig.Selected()) << "the debugger screen took the area";
    rig.Drag(4, 0, 5, 3);
    EXPECT_FALSE(rig.Selected()) << "nothing is selected on the debugger screen";
    // VO shows the terminal from inside the debugger, and selecting works there again. The drag
    // ends at column 3 of the word ready, which gives rea.
    rig.simulator.SubmitDebuggerLine("VO");
    rig.Drag(4, 0, 5, 3);
    EXPECT_EQ(rig.controls.primarySelection, "0200  A9 FF 8D 10 A0\nrea")
        << "the debugger's view of the terminal";
    // Any selection made in that view ends when the key press brings the debugger screen back,
    // since the cells now show other text.
    rig.simulator.KeyDown('A', false, {});
    EXPECT_FALSE(rig.Selected()) << "the debugger screen came back";
    rig.simulator.Run();

    // This selection reaches into row 23, the bottom row where new output appears, so the single y
    // written next falls into it.
    rig.Drag(22, 0, 23, 3);
    rig.Output("y");
    EXPECT_FALSE(rig.Selected()) << "output into its last row";
    rig.Drag(4, 0, 5, 3);
    // A newline on the bottom row scrolls the screen, so rows 4 and 5 hold other text although
    // nothing was written into them.
    rig.Output("\n");
    EXPECT_FALSE(rig.Selected()) << "every row moved up";

    PanelRig title;
    title.panel.MousePress(SelectionRig::X(0), SelectionRig::Y(0));
    title.panel.MouseRelease(SelectionRig::X(9), SelectionRig::Y(2));
    EXPECT_TRUE(title.panel.SelectedCells().Empty()) << "the title shows no terminal";
}

// The place of the press decides what a drag is: begun on a button it cannot select, and begun on
// the terminal it cannot press a button, wherever it is let go.
TEST(FrontPanelSelection, SelectingKeepsThePanelsMouseRules) {
    SelectionRig rig;
    rig.MarkRam();
    // A press on Run let go on the terminal runs nothing and selects nothing.
    rig.panel.MousePress(20, 20);
    rig.panel.MouseMove(SelectionRig::X(5), SelectionRig::Y(4));
    rig.panel.MouseRelease(SelectionRig::X(5), SelectionRig::Y(4));
    EXPECT_FALSE(rig.RamCleared());
    EXPECT_FALSE(rig.Selected());
    // A selection dragged up over IRQ and let go there reaches the screen's start; no IRQ.
    rig.panel.MousePress(SelectionRig::X(2), SelectionRig::Y(3));
    // The point 60, 20 lies on the IRQ button, above the terminal. The selection is held to the
    // screen's first cell instead of leaving the screen.
    rig.panel.MouseMove(60, 20);
    rig.panel.MouseRelease(60, 20);
    EXPECT_EQ(rig.simulator.Hardware().machine.state.irqLine, 1);
    EXPECT_EQ(rig.panel.HeldButton(), -1);
    // Cells are counted row by row. With 80 columns, row 3 column 2 is cell 242, so the span runs
    // from 0 up to, but not including, 242.
    EXPECT_EQ(rig.panel.SelectedCells(), (CellSpan{0, 3 * Terminal::Columns + 2}));
    // A double-click on a button presses it as a click does: the press runs on its release.
    rig.panel.MouseDoubleClick(60, 20);
    // The double-click only holds the button, so the IRQ line is still at rest until the release
    // below.
    EXPECT_EQ(rig.panel.HeldButton(), 1);
    rig.panel.MouseRelease(60, 20);
    EXPECT_EQ(rig.simulator.Hardware().machine.state.irqLine, 0);
    EXPECT_TRUE(rig.Selected()) << "a button leaves the selection standing";
    // A key-held button goes with the first move of a drag, as with any move.
    rig.panel.KeyDown(vk::F1 + 2, false, {});
    // The press on the terminal starts a selection while F3 is held. The move that follows drops
    // the button, so the key's release pulls no NMI, and the drag still selects the first four
    // letters of ready.
    rig.panel.MousePress(SelectionRig::X(0), SelectionRig::Y(5));
    rig.panel.MouseMove(SelectionRig::X(4), SelectionRig::Y(5));
    rig.panel.KeyUp(vk::F1 + 2);
    rig.panel.MouseRelease(SelectionRig::X(4), SelectionRig::Y(5));
    EXPECT_EQ(rig.simulator.Hardware().machine.state.nmiLine, 1);
    EXPECT_EQ(rig.controls.primarySelection, "read");
}

TEST(FrontPanelDrawing, TheScreenAreaFollowsTheRunState) {
    PanelRig rig;
    // Looks for a text drawn as one whole string since the record was last cleared. Where an
    // earlier draw could give the same text, the test clears the record first.
    const auto drew = [&rig](const std::string& text) {
        const auto& texts = rig.display.surface.texts;
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(drew("Corvel (SYM-1 Version)")) << "without artwork the title shows in the screen area";
    rig.display.surface.texts.clear();
    rig.simulator.EndTitle();
    EXPECT_TRUE(drew(" ")) << "the terminal's blank rows";
    rig.simulator.Debug();
    EXPECT_TRUE(drew("Corvel Debugger"));
    rig.display.surface.texts.clear();
    rig.panel.PaintPanel();
    EXPECT_TRUE(drew("Corvel Debugger")) << "a repaint in Debugging shows the debugger";

    // Pause in a stepping run ends it at the next turn, which brings the debugger back: the
    // terminal is not drawn over the debugger meanwhile.
    const char marker[] = "on the terminal";
    // The array includes its terminating zero, which ends the row there. The text is put in the
    // terminal without being drawn, so it appears only if the terminal area is painted.
    std::copy(std::begin(marker), std::end(marker), rig.simulator.Hardware().terminal.rows[5].begin());
    rig.simulator.SubmitDebuggerLine("G");
    ASSERT_EQ(rig.simulator.State(), RunState::Stepping);
    rig.display.surface.texts.clear();
    // Pause does not end the stepping run at once. Until the next turn the run state has changed
    // but the debugger is not back, and this gap is where the terminal could wrongly be painted.
    rig.simulator.KeyDown(vk::Pause, false, {});
    EXPECT_FALSE(drew(marker));
    rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Debugging);
    EXPECT_FALSE(drew(marker));
    EXPECT_TRUE(drew("Corvel Debugger"));
}

TEST(FrontPanelDrawing, TheStatusPanelFollowsSlicesAtTheDisplaysPace) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.display.shown.clear();
    // Counts the areas put on the display that begin at or below the status panel's top, so
    // drawing in the screen area does not count.
    const auto statusDraws = [&rig] {
        return std::count_if(rig.display.shown.begin(), rig.display.shown.end(),
                             [](const PixelRect& area) { return area.top >= StatusPanelTop; });
    };
    // The fallback image's RAM is zeros: BRK after BRK moves PC and S every instruction.
    rig.Tick(1);
    rig.simulator.RunSlice();
    EXPECT_EQ(statusDraws(), 0) << "drawn a moment ago, when the title ended";
    // A full interval has passed since the last draw, so this slice draws the panel once. The
    // slice one millisecond later falls within the new interval and adds nothing.
    rig.Tick(FrontPanel::StatusPanelMilliseconds);
    rig.simulator.RunSlice();
    EXPECT_EQ(statusDraws(), 1);
    rig.Tick(1);
    rig.simulator.RunSlice();
    EXPECT_EQ(statusDraws(), 1);
    // Changes of state skip the interval: only a millisecond has gone by since the last slice, and
    // the count still rises to 2.
    rig.simulator.KeyDown(vk::Pause, false, {});
    EXPECT_EQ(statusDraws(), 2) << "a change of state is shown at once";
}

TEST(FrontPanelDrawing, NothingIsDrawnAfterTheWindowLetGo) {
    PanelRig rig;
    rig.Enter(RunState::Running);
    rig.simulator.Quit();
    // Counted after Quit, so whatever was drawn on the way out is included. The press and the
    // repaint that follow must not add a single call, although the panel object still exists.
    const int calls = rig.display.surface.calls;
    rig.panel.MousePress(60, 10);
    rig.panel.PaintPanel();
    EXPECT_EQ(rig.display.surface.calls, calls);
}

} // namespace
} // namespace corvel::test
