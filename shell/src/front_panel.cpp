// The main window's buttons and keys, mapped to the simulator's commands, and the drawing of its
// backing image.
#include "corvel/shell/front_panel.h"

#include "corvel/devices/terminal_draw.h"

#include <bit>
#include <utility>

namespace corvel {

namespace {

constexpr PixelRect WholeWindow{0, 0, WindowClientWidth, WindowClientHeight};

PixelRect ButtonSlot(int index) {
    const int left = ButtonSlotLeft(index);
    return PixelRect{left, 0, left + 48, 46};
}

// The button slot over client column x, dividing with truncation towards zero: x 0-50 is slot 0.
int SlotAt(int x) {
    return (x - 4) / 47;
}

// The window rows that hold the terminal rows of `rows` (bit r for row r), from the first to the
// last of them.
PixelRect TerminalRowsPixels(std::uint32_t rows) {
    const int first = std::countr_zero(rows);
    const int last = 31 - std::countl_zero(rows);
    return PixelRect{ScreenAreaLeft, ScreenAreaTop + first * TextCellHeight, ScreenAreaLeft + ScreenAreaWidth,
                     ScreenAreaTop + (last + 1) * TextCellHeight};
}

// The button a held mouse button points at, -1 for none: below the strip and outside the window
// there is none. The window keeps the mouse while its button is held, so such points do arrive.
int ButtonUnderHeldMouse(int x, int y) {
    if (x < 0 || y < 0 || x >= WindowClientWidth || y > 45) return -1;
    return SlotAt(x);
}

} // namespace

const std::array<std::string_view, PanelButtonCount> ButtonToolTips = {
    "Run (F1)",        "IRQ (F2)",     "NMI (F3)",   "Reset (F4)",  "Load RAM (F5)",    "Save RAM (F6)",
    "No command (F7)", "Capture (F8)", "Debug (F9)", "Setup (F10)", "Help (Shift+F11)", "Exit (Shift+F12)"};

bool OnScreenArea(int x, int y) {
    return x >= ScreenAreaLeft && x < ScreenAreaLeft + ScreenAreaWidth && y >= ScreenAreaTop &&
           y < ScreenAreaTop + ScreenAreaHeight;
}

int PanelButtonAt(int x, int y) {
    if (y >= 45 || x >= 560 || x < 0 || y < 0) return -1;
    return SlotAt(x);
}

FrontPanel::FrontPanel(Simulator& shown, Display& windowDisplay, PanelGraphics panelGraphics,
                       Dialogs* dialogs, HelpViewer* help, WindowControls* windowControls)
    : simulator(shown), display(windowDisplay),
      screenArea(windowDisplay.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY),
      graphics(std::move(panelGraphics)), controls(windowControls) {
    simulator.AttachWindow(WindowBinding{this, dialogs, help});
    PaintPanel();
}

FrontPanel::~FrontPanel() {
    simulator.DetachWindow(*this);
}

bool FrontPanel::KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers,
                         std::uint8_t character) {
    const bool consumed = virtualKey == vk::F10;
    shortcutTyped = false;
    if (!Attached()) return consumed;
    const bool panelKey = (virtualKey >= vk::F1 && virtualKey <= vk::F10) ||
                          ((virtualKey == vk::F11 || virtualKey == vk::F12) && modifiers.shift);
    if (panelKey && heldButton == -1) {
        PressButton(virtualKey - vk::F1);
        return consumed;
    }
    // Ctrl+Shift+S and Ctrl+Shift+L save and restore the machine's state, as Ctrl+Shift+C copies
    // in a terminal: the machine's keyboard gives the same control codes without Shift.
    if (modifiers.control && modifiers.shift && WindowShortcut(virtualKey)) {
        // The character the key typed (the + of Ctrl+Shift+plus) is not the debugger's.
        shortcutTyped = true;
        return consumed;
    }
    simulator.KeyDown(virtualKey, extended, modifiers, character);
    return consumed;
}

bool FrontPanel::WindowShortcut(int virtualKey) {
    switch (virtualKey) {
    case SaveStateKey: simulator.SaveStateDialog(); return true;
    case RestoreStateKey: simulator.RestoreStateDialog(); return true;
    case CopyKey:
        if (controls && !selection.Cells().Empty()) {
            controls->CopyText(SelectedText(simulator.TerminalScreen(), selection.Cells()),
                               WindowControls::CopyTarget::Clipboard);
        }
        return true;
    // Plus and minus with Ctrl and Shift give the machine what plus gives without Ctrl and what
    // minus gives without Shift: the zoom takes nothing from it.
    case vk::OemPlus:
    case vk::Add:
        if (controls) simulator.Files().RememberWindowScale(controls->Zoom(1));
        return true;
    case vk::OemMinus:
    case vk::Subtract:
        if (controls) simulator.Files().RememberWindowScale(controls->Zoom(-1));
        return true;
    default: return false;
    }
}

void FrontPanel::KeyUp(int virtualKey) {
    if (virtualKey < vk::F1 || virtualKey > vk::F12) return;
    if (heldButton != virtualKey - vk::F1) return;
    RaiseHeldButton();
    ExecutePanelCommand(static_cast<unsigned>(virtualKey - vk::F1));
}

void FrontPanel::CharTyped(std::uint8_t character) {
    if (Attached() && !std::exchange(shortcutTyped, false)) simulator.CharTyped(character);
}

void FrontPanel::MousePress(int x, int y) {
    if (!Attached()) return;
    const int index = PanelButtonAt(x, y);
    if (index == -1) return BeginSelection(x, y, false);
    if (heldButton != -1) return;
    mouseButton = index;
    PressButton(index);
}

void FrontPanel::MouseDoubleClick(int x, int y) {
    // On a button the second click is a press like the first.
    if (PanelButtonAt(x, y) != -1) return MousePress(x, y);
    if (Attached()) BeginSelection(x, y, true);
}

void FrontPanel::MouseMove(int x, int y) {
    if (selection.Dragging()) DragSelection(x, y);
    if (heldButton == -1) return;
    // A key-held button is cancelled by any movement, a mouse-held one when the mouse leaves it.
    if (mouseButton == -1 || ButtonUnderHeldMouse(x, y) != mouseButton) {
        RaiseHeldButton();
        mouseButton = -1;
    }
}

void FrontPanel::MouseRelease(int x, int y) {
    if (selection.Dragging()) {
        DragSelection(x, y);
        selection.EndDrag();
        if (controls && !selection.Cells().Empty()) {
            controls->CopyText(SelectedText(simulator.TerminalScreen(), selection.Cells()),
                               WindowControls::CopyTarget::PrimarySelection);
        }
    }
    if (mouseButton == -1) return;
    const int pressed = mouseButton;
    mouseButton = -1;
    if (heldButton != pressed) return;
    RaiseHeldButton();
    // Released away from its button (no movement was seen on the way there): nothing runs.
    if (ButtonUnderHeldMouse(x, y) == pressed) ExecutePanelCommand(static_cast<unsigned>(pressed));
}

void FrontPanel::BeginSelection(int x, int y, bool byWords) {
    RepaintSelectionRows(selection.Clear());
    if (!terminalShown || !OnScreenArea(x, y)) return;
    if (byWords) {
        selection.BeginWords(simulator.TerminalScreen(), x - ScreenAreaLeft, y - ScreenAreaTop);
        RepaintSelectionRows(selection.Cells().Rows());
    } else {
        selection.BeginCharacters(x - ScreenAreaLeft, y - ScreenAreaTop);
    }
}

void FrontPanel::DragSelection(int x, int y) {
    const CellSpan before = selection.Cells();
    selection.DragTo(simulator.TerminalScreen(), x - ScreenAreaLeft, y - ScreenAreaTop);
    if (selection.Cells() != before) RepaintSelectionRows(before.Rows() | selection.Cells().Rows());
}

void FrontPanel::RepaintSelectionRows(std::uint32_t rows) {
    if (rows == 0 || !terminalShown || !Attached()) return;
    TerminalDrawRows(screenArea, simulator.TerminalScreen(), rows, simulator.State() == RunState::Stepping,
                     selection.Cells());
    display.ShowChanges(TerminalRowsPixels(rows));
}

void FrontPanel::TerminalHidden() {
    terminalShown = false;
    selection.Clear();
}

bool FrontPanel::AcceptsPaste() const {
    return Attached() && simulator.State() == RunState::Running;
}

void FrontPanel::Paste(std::string_view text) {
    if (AcceptsPaste()) simulator.Type(text);
}

void FrontPanel::FileDropped(const std::string& path) {
    if (Attached()) simulator.OpenProgramFile(path);
}

void FrontPanel::PressButton(int index) {
    heldButton = index;
    RepaintButton(index);
}

void FrontPanel::RaiseHeldButton() {
    const int index = heldButton;
    heldButton = -1;
    RepaintButton(index);
}

void FrontPanel::RepaintButton(int index) {
    if (!Attached()) return;
    DrawButton(display.BackingSurface(), graphics, index, index == heldButton);
    display.ShowChanges(ButtonSlot(index));
}

void FrontPanel::ExecutePanelCommand(unsigned number) {
    if (number >= PanelButtonCount || !Attached()) return;
    switch (static_cast<PanelCommand>(number)) {
    case PanelCommand::Run: simulator.Run(); break;
    case PanelCommand::Irq: simulator.PullIrq(); break;
    case PanelCommand::Nmi: simulator.PullNmi(); break;
    case PanelCommand::Reset: simulator.Reset(); break;
    case PanelCommand::LoadRam: simulator.LoadRamDialog(); break;
    case PanelCommand::SaveRam: simulator.SaveRamDialog(); break;
    case PanelCommand::Unused: break;
    case PanelCommand::Capture: simulator.ToggleCapture(); break;
    case PanelCommand::Debug: simulator.Debug(); break;
    case PanelCommand::Setup: simulator.Setup(); break;
    case PanelCommand::Help: simulator.Help(); break;
    case PanelCommand::Quit: simulator.Quit(); break;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

StatusPanelValues CurrentStatus(Simulator& simulator) {
    Terminal& terminal = simulator.Hardware().terminal;
    return StatusPanelValues{simulator.State(), terminal.TakeCaptureActivity(),
                             simulator.Hardware().machine.state};
}

} // namespace

void FrontPanel::PaintPanel() {
    if (!Attached()) return;
    const StatusPanelValues values = CurrentStatus(simulator);
    PaintPanelFrame(display.BackingSurface(), graphics, heldButton, values);
    statusShown = values;
    lastStatusDraw = simulator.NowMilliseconds();
    DrawScreenArea();
    simulator.Hardware().terminal.MarkPainted();
    display.ShowChanges(WholeWindow);
}

void FrontPanel::ReplaceGraphics(PanelGraphics replacement) {
    graphics = std::move(replacement);
    statusShown.reset();
    PaintPanel();
}

void FrontPanel::DrawScreenArea() {
    switch (simulator.State()) {
    case RunState::Title:
        TerminalHidden();
        DrawLogo(display.BackingSurface(), graphics);
        break;
    case RunState::Debugging:
        TerminalHidden();
        if (simulator.DebuggerLongResult().Shown())
            DrawTextView(screenArea, simulator.DebuggerLongResult());
        else
            DrawDebuggerScreen(screenArea, simulator.DebuggerView(), true);
        break;
    case RunState::Suspended:
    case RunState::Running:
    case RunState::Stepping:
        PaintTerminal(simulator.TerminalScreen(), true, simulator.State() == RunState::Stepping);
        break;
    }
}

void FrontPanel::PaintTerminal(const Terminal& terminal, bool full, bool stepping) {
    terminalShown = true;
    // Output into a selected row replaces what was selected: the selection goes.
    const std::uint32_t stale = selection.RowsChanged(terminal.dirtyRows);
    if (full)
        TerminalDraw(screenArea, terminal, true, stepping, selection.Cells());
    else
        TerminalDrawRows(screenArea, terminal, terminal.dirtyRows | stale, stepping, selection.Cells());
}

void FrontPanel::DrawTerminal(const Terminal& terminal, bool full, bool stepping) {
    if (!Attached()) return;
    PaintTerminal(terminal, full, stepping);
    display.ShowChanges(ScreenAreaPixels);
}

void FrontPanel::RefreshStatusPanel(bool atDisplayPace) {
    if (!Attached()) return;
    const std::uint32_t now = simulator.NowMilliseconds();
    if (atDisplayPace && statusShown && now - lastStatusDraw < StatusPanelMilliseconds) return;
    const StatusPanelValues values = CurrentStatus(simulator);
    lastStatusDraw = now;
    // Called after every run slice: the text drawing is skipped while nothing shown has changed.
    if (statusShown && statusShown->ShowsSameAs(values)) return;
    // A machine waiting for a key mostly moves PC: only the figures drawn are shown again.
    const PixelRect drawn =
        statusShown
            ? PaintStatusPanelChanges(display.BackingSurface(), graphics, values, *statusShown)
            : (PaintStatusPanel(display.BackingSurface(), graphics, values, false), StatusPanelPixels);
    statusShown = values;
    display.ShowChanges(drawn);
}

void FrontPanel::ScreenAreaChanged() {
    if (!Attached()) return;
    // The debugger drew over the terminal.
    TerminalHidden();
    display.ShowChanges(ScreenAreaPixels);
}

} // namespace corvel
