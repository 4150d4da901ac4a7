// The main window's input handling and panel commands, and the drawing of its backing image.
#include "corvel/frontpanel/front_panel.h"

#include <utility>

namespace corvel {

// Turns key and mouse events into presses of the panel buttons, runs the commands behind them and
// keeps the window's backing image in step. A press marks the button in heldButton; its release
// raises the button and hands its number to ExecutePanelCommand, so commands run on release. They
// change the machine's RunState, which decides where later keys go and whether the screen area
// shows logo, debugger or terminal. statusShown remembers the status values last drawn, so
// unchanged ones are not drawn again. Once Quit or a window close has set shutDown, the pictures
// are gone and further commands and drawing are dropped.
void PanelMachine::DebuggerKeyDown(int virtualKey) {
    // Without a debugger attached, Esc is the way back to the running machine.
    if (virtualKey != panelkey::Escape) return;
    // Esc climbs one level at a time: the first one ends stepping and lands in Debugging, a second
    // one resumes the machine.
    if (GetRunState() == RunState::Stepping) {
        SetRunState(RunState::Debugging);
    } else if (GetRunState() == RunState::Debugging) {
        LeaveDebugger();
        SetRunState(RunState::Running);
        ResetPacing();
    }
}

void PanelMachine::DrawDebuggerScreen(Surface& screen) {
    screen.FillRectangle(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight, color::Black);
    screen.DrawText(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + TextCellHeight, 0, ScreenDrawTop,
                    " Machine halted. Esc or Run continues.", color::White, color::Black);
}

FrontPanel::FrontPanel(PanelMachine& simulator, PanelHost& windowHost, PanelGraphics panelGraphics)
    : machine(simulator), host(windowHost), graphics(std::move(panelGraphics)) {}

bool FrontPanel::KeyDown(int virtualKey, bool extended, bool shiftDown) {
    // F10 is reported as consumed even after shutdown or when it presses no button, because the
    // answer concerns the window menu, not the panel.
    const bool consumed = virtualKey == panelkey::F10;
    if (shutDown) return consumed;
    // F11 and F12 press buttons with Shift held; without it they are routed like ordinary keys.
    // KeyUp does not ask for Shift, so letting go of Shift first still completes the press.
    const bool panelKey = (virtualKey >= panelkey::F1 && virtualKey <= panelkey::F10) ||
                          ((virtualKey == panelkey::F11 || virtualKey == panelkey::F12) && shiftDown);
    if (panelKey && heldButton == -1) {
        PressButton(virtualKey - panelkey::F1);
        return consumed;
    }
    const RunState state = machine.GetRunState();
    if (virtualKey == panelkey::CapsLock) {
        // The keyboard keeps its own idea of the lock; it follows the key in every state.
        machine.KeyboardKeyDown(virtualKey, false);
    } else if (virtualKey == panelkey::Pause) {
        if (state == RunState::Suspended) {
            machine.SetRunState(RunState::Running);
            machine.ResetPacing();
        } else if (state == RunState::Running) {
            machine.SetRunState(RunState::Suspended);
        } else if (state == RunState::Stepping) {
            machine.DebuggerKeyDown(panelkey::Escape);
        }
        RefreshStatusPanel();
        const RunState now = machine.GetRunState();
        // Title and Debugging show something other than the terminal in the screen area, and
        // drawing the rows would paint over it.
        if (now != RunState::Title && now != RunState::Debugging) DrawTerminal(true);
    } else if (state == RunState::Running ||
               (state == RunState::Stepping && virtualKey != panelkey::Escape)) {
        machine.KeyboardKeyDown(virtualKey, extended);
    } else if (state == RunState::Debugging || state == RunState::Stepping) {
        machine.DebuggerKeyDown(virtualKey);
        // The debugger may have changed RunState while handling the key, so it is read again; a
        // change decides which screen has to replace the one shown.
        const RunState now = machine.GetRunState();
        if (now != state) {
            if (now == RunState::Running)
                DrawTerminal(true);
            else if (now == RunState::Debugging) {
                OffsetSurface screen(host.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY);
                machine.DrawDebuggerScreen(screen);
                host.RepaintWindow();
            }
            RefreshStatusPanel();
        }
    }
    return consumed;
}

void FrontPanel::KeyUp(int virtualKey) {
    if (virtualKey < panelkey::F1 || virtualKey > panelkey::F12) return;
    // A release counts only for the button now held. If F1 comes up while the mouse holds button
    // 0, the command runs here, and the later MouseRelease finds heldButton at -1 and runs
    // nothing.
    if (heldButton != virtualKey - panelkey::F1) return;
    // Raised before the command runs, since a command can sit in a modal dialog and the button
    // would look pressed all that time.
    RaiseHeldButton();
    ExecutePanelCommand(static_cast<unsigned>(virtualKey - panelkey::F1));
}

void FrontPanel::CharTyped(std::uint8_t character) {
    if (!shutDown && machine.GetRunState() == RunState::Debugging) machine.DebuggerChar(character);
}

void FrontPanel::MousePress(int x, int y) {
    // The bounds keep the index within 0 to 11: the last accepted x, 559, gives 555 / 47 = 11.
    if (shutDown || heldButton != -1 || y >= 45 || x >= 560 || x < 0 || y < 0) return;
    const int index = (x - 4) / 47; // truncates towards zero: x 0-50 is button 0
    mouseButton = index;
    PressButton(index);
}

void FrontPanel::MouseMove(int x, int y) {
    if (heldButton == -1) return;
    // Sliding off the button cancels the press. Pressed at x 60 the index is 56 / 47 = 1; at x 100
    // it is 96 / 47 = 2, so both fields return to -1. Moving back does not press again, and the
    // release runs nothing.
    if (y > 45 || (x - 4) / 47 != mouseButton) {
        RaiseHeldButton();
        mouseButton = -1;
    }
}

void FrontPanel::MouseRelease(int, int) {
    if (mouseButton == -1) return;
    const int pressed = mouseButton;
    mouseButton = -1;
    if (heldButton == pressed) {
        RaiseHeldButton();
        ExecutePanelCommand(static_cast<unsigned>(pressed));
    }
}

void FrontPanel::PressButton(int index) {
    heldButton = index;
    RepaintButton(index);
}

void FrontPanel::RaiseHeldButton() {
    // heldButton is cleared before repainting because RepaintButton draws a button as pressed when
    // its index equals heldButton.
    const int index = heldButton;
    heldButton = -1;
    RepaintButton(index);
}

void FrontPanel::RepaintButton(int index) {
    if (shutDown) return;
    DrawButton(host.BackingSurface(), graphics, index, index == heldButton);
    host.RepaintWindow();
}

void FrontPanel::ExecutePanelCommand(unsigned number) {
    if (number >= PanelButtonCount || shutDown) return;
    switch (static_cast<PanelCommand>(number)) {
    case PanelCommand::Run: RunCommand(); break;
    case PanelCommand::Irq: machine.PullIrqLine(); break;
    case PanelCommand::Nmi: machine.PullNmiLine(); break;
    case PanelCommand::Reset:
        machine.ResetMachine();
        RefreshStatusPanel();
        machine.ResetPacing();
        break;
    case PanelCommand::LoadRam:
    case PanelCommand::SaveRam:
    case PanelCommand::Setup: RunDialogProtocol(static_cast<PanelCommand>(number)); break;
    case PanelCommand::Unused: break;
    case PanelCommand::Capture: ToggleCapture(); break;
    case PanelCommand::Debug: {
        if (machine.GetRunState() == RunState::Title) machine.ColdStart();
        // Read after the cold start, so the branch follows the state that start leaves behind.
        const RunState state = machine.GetRunState();
        if (state == RunState::Stepping) {
            machine.DebuggerKeyDown(panelkey::Escape);
        } else if (state == RunState::Debugging) {
            // With the debugger already open, the Debug button works as Run and leaves it.
            RunCommand();
        } else {
            machine.EnterDebugger();
            OffsetSurface screen(host.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY);
            machine.DrawDebuggerScreen(screen);
            host.RepaintWindow();
        }
        RefreshStatusPanel();
        break;
    }
    case PanelCommand::Help:
        host.OpenHelp();
        helpOpened = true;
        break;
    case PanelCommand::Quit: Quit(); break;
    }
}

void FrontPanel::RunCommand() {
    const RunState state = machine.GetRunState();
    // Run pressed while already Running restarts the machine with cleared RAM; from the other
    // states it goes on with memory as it stands.
    if (state == RunState::Running) machine.ColdStart();
    if (state == RunState::Debugging || state == RunState::Stepping) machine.LeaveDebugger();
    machine.SetRunState(RunState::Running);
    machine.ResetPacing();
    DrawTerminal(true);
    RefreshStatusPanel();
}

void FrontPanel::ToggleCapture() {
    // Flips 0 to 1 and 1 to 0.
    const int capture = 1 - machine.GetCaptureState();
    machine.SetCaptureState(capture);
    if (capture == 1) {
        // No suspension and no pacing restart: the machine catches up the time the dialog was open.
        const std::optional<std::string> name = host.RunCaptureDialog(machine.CaptureFileName());
        // Cancel, an empty name or a file that cannot be opened puts the state back to off. The
        // tests run in this order so that OpenCapture is called with a real name.
        if (!name || name->empty() || !machine.OpenCapture(*name)) machine.SetCaptureState(0);
    } else {
        machine.CloseCapture();
    }
    // The light shows the outcome at once, also while no slice runs to refresh it.
    RefreshStatusPanel();
}

void FrontPanel::RunDialogProtocol(PanelCommand command) {
    const RunState remembered = machine.GetRunState();
    // A running machine is held while the dialog is open; any other state is left alone, and the
    // remembered one is put back afterwards.
    if (remembered == RunState::Running) machine.SetRunState(RunState::Suspended);
    RefreshStatusPanel();
    ConfigurationOutcome outcome;
    if (command == PanelCommand::LoadRam)
        host.RunRamLoadDialog();
    else if (command == PanelCommand::SaveRam)
        host.RunRamSaveDialog();
    else
        outcome = host.RunConfigurationDialog();
    machine.SetRunState(remembered);
    RefreshStatusPanel();
    // Pacing starts afresh so that the machine does not try to catch up the time spent in the
    // dialog.
    machine.ResetPacing();
    if (outcome.restartRequested) host.PostRestartRequest();
}

void FrontPanel::HandleRestartRequest() {
    if (shutDown) return;
    const RunState remembered = machine.GetRunState();
    // On the title screen no program is running, so the restart goes ahead without a question.
    if (remembered != RunState::Title) {
        if (remembered == RunState::Running) machine.SetRunState(RunState::Suspended);
        RefreshStatusPanel();
        if (!host.AskRestart()) {
            machine.SetRunState(remembered);
            RefreshStatusPanel();
            return;
        }
    }
    // Marked before the window closes, because the close handling ends the main loop, after which
    // the mark is needed.
    machine.SetRestartRequested();
    host.CloseWindow();
}

void FrontPanel::Quit() {
    host.StopTimer();
    if (helpOpened) {
        helpOpened = false;
        host.CloseHelp();
    }
    // Unlike WindowClosed, Quit also closes an open capture file.
    if (machine.GetCaptureState() != 0) machine.CloseCapture();
    ReleaseResources();
}

void FrontPanel::WindowClosed() {
    if (shutDown) return;
    host.StopTimer();
    if (helpOpened) {
        helpOpened = false;
        host.CloseHelp();
    }
    // An open capture file stays open: after a restart the output goes on into it.
    ReleaseResources();
}

void FrontPanel::ReleaseResources() {
    machine.DebuggerShutdown();
    machine.SerialShutdown();
    machine.ReleaseMemoryImage();
    graphics = PanelGraphics{};
    // Set after the clean-up; a window close that follows Quit then returns at once instead of
    // releasing everything twice.
    shutDown = true;
    host.LeaveMainLoop();
}

void FrontPanel::PaintPanel() {
    if (shutDown) return;
    Surface& surface = host.BackingSurface();
    const StatusPanelValues values{machine.GetRunState(), machine.GetCaptureState(), machine.Registers()};
    PaintPanelFrame(surface, graphics, heldButton, values);
    // Recorded because the frame includes the status panel; the next refresh compares against
    // these values.
    statusShown = values;
    if (values.runState == RunState::Title) {
        DrawLogo(surface, graphics);
    } else if (values.runState == RunState::Debugging) {
        OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
        machine.DrawDebuggerScreen(screen);
    } else {
        DrawTerminal(true);
    }
    host.RepaintWindow();
}

void FrontPanel::RefreshStatusPanel() {
    if (shutDown) return;
    const StatusPanelValues values{machine.GetRunState(), machine.GetCaptureState(), machine.Registers()};
    // Called after every run slice: the text drawing is skipped while nothing shown has changed.
    if (statusShown && statusShown->ShowsSameAs(values)) return;
    // With earlier values known, just the differences are painted. Before the first drawing, or
    // after ReplaceGraphics has reset them, the whole status panel is painted.
    if (statusShown)
        PaintStatusPanelChanges(host.BackingSurface(), graphics, values, *statusShown);
    else
        PaintStatusPanel(host.BackingSurface(), graphics, values, false);
    statusShown = values;
    host.RepaintWindow();
}

void FrontPanel::DrawTerminal(bool full) {
    if (shutDown) return;
    OffsetSurface screen(host.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY);
    TerminalDraw(screen, machine.TerminalScreen(), full, machine.GetRunState() == RunState::Stepping);
    // Cleared once the rows are drawn, so AfterSlice leaves the terminal alone until new output
    // sets the flag again.
    machine.ClearScreenDirty();
    host.RepaintWindow();
}

void FrontPanel::AfterSlice() {
    RefreshStatusPanel();
    // No clearing is needed here: TerminalDraw fills each row's band to its full width, which
    // covers the old text.
    if (machine.ScreenDirty()) DrawTerminal(false);
}

void FrontPanel::EndTitle() {
    machine.SetRunState(RunState::Running);
    machine.ResetPacing();
    DrawTerminal(true);
    RefreshStatusPanel();
}

} // namespace corvel
