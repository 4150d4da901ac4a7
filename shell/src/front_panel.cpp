// The main window's buttons and keys, mapped to the simulator's commands, and the drawing of its
// backing image.
#include "corvel/shell/front_panel.h"

#include "corvel/devices/terminal_draw.h"

#include <utility>

namespace corvel {

namespace {

constexpr PixelRect WholeWindow{0, 0, WindowClientWidth, WindowClientHeight};
constexpr PixelRect StatusStrip{0, StatusPanelTop, WindowClientWidth, WindowClientHeight};
constexpr PixelRect ScreenAreaPixels{ScreenAreaLeft, ScreenAreaTop, ScreenAreaLeft + ScreenAreaWidth,
                                     ScreenAreaTop + ScreenAreaHeight};

PixelRect ButtonSlot(int index) {
    const int left = ButtonSlotLeft(index);
    return PixelRect{left, 0, left + 48, 46};
}

// The button slot over client column x, dividing with truncation towards zero: x 0-50 is slot 0.
int SlotAt(int x) {
    return (x - 4) / 47;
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

int PanelButtonAt(int x, int y) {
    if (y >= 45 || x >= 560 || x < 0 || y < 0) return -1;
    return SlotAt(x);
}

FrontPanel::FrontPanel(Simulator& shown, Display& windowDisplay, PanelGraphics panelGraphics,
                       Dialogs* dialogs, HelpViewer* help)
    : simulator(shown), display(windowDisplay),
      screenArea(windowDisplay.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY),
      graphics(std::move(panelGraphics)) {
    simulator.AttachWindow(WindowBinding{this, dialogs, help});
    PaintPanel();
}

FrontPanel::~FrontPanel() {
    simulator.DetachWindow(*this);
}

bool FrontPanel::KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers,
                         std::uint8_t character) {
    const bool consumed = virtualKey == vk::F10;
    if (!Attached()) return consumed;
    const bool panelKey = (virtualKey >= vk::F1 && virtualKey <= vk::F10) ||
                          ((virtualKey == vk::F11 || virtualKey == vk::F12) && modifiers.shift);
    if (panelKey && heldButton == -1) {
        PressButton(virtualKey - vk::F1);
        return consumed;
    }
    // Ctrl+Shift+S and Ctrl+Shift+L save and restore the machine's state, as Ctrl+Shift+C copies
    // in a terminal: the machine's keyboard gives the same control codes without Shift.
    if (modifiers.control && modifiers.shift &&
        (virtualKey == SaveStateKey || virtualKey == RestoreStateKey)) {
        if (virtualKey == SaveStateKey)
            simulator.SaveStateDialog();
        else
            simulator.RestoreStateDialog();
        return consumed;
    }
    simulator.KeyDown(virtualKey, extended, modifiers, character);
    return consumed;
}

void FrontPanel::KeyUp(int virtualKey) {
    if (virtualKey < vk::F1 || virtualKey > vk::F12) return;
    if (heldButton != virtualKey - vk::F1) return;
    RaiseHeldButton();
    ExecutePanelCommand(static_cast<unsigned>(virtualKey - vk::F1));
}

void FrontPanel::CharTyped(std::uint8_t character) {
    if (Attached()) simulator.CharTyped(character);
}

void FrontPanel::MousePress(int x, int y) {
    const int index = PanelButtonAt(x, y);
    if (!Attached() || heldButton != -1 || index == -1) return;
    mouseButton = index;
    PressButton(index);
}

void FrontPanel::MouseMove(int x, int y) {
    if (heldButton == -1) return;
    // A key-held button is cancelled by any movement, a mouse-held one when the mouse leaves it.
    if (mouseButton == -1 || ButtonUnderHeldMouse(x, y) != mouseButton) {
        RaiseHeldButton();
        mouseButton = -1;
    }
}

void FrontPanel::MouseRelease(int x, int y) {
    if (mouseButton == -1) return;
    const int pressed = mouseButton;
    mouseButton = -1;
    if (heldButton != pressed) return;
    RaiseHeldButton();
    // Released away from its button (no movement was seen on the way there): nothing runs.
    if (ButtonUnderHeldMouse(x, y) == pressed) ExecutePanelCommand(static_cast<unsigned>(pressed));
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
    case RunState::Title: DrawLogo(display.BackingSurface(), graphics); break;
    case RunState::Debugging: DrawDebuggerScreen(screenArea, simulator.DebuggerView(), true); break;
    case RunState::Suspended:
    case RunState::Running:
    case RunState::Stepping:
        TerminalDraw(screenArea, simulator.Hardware().terminal, true,
                     simulator.State() == RunState::Stepping);
        break;
    }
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
        statusShown ? PaintStatusPanelChanges(display.BackingSurface(), graphics, values, *statusShown)
                    : (PaintStatusPanel(display.BackingSurface(), graphics, values, false), StatusStrip);
    statusShown = values;
    display.ShowChanges(drawn);
}

void FrontPanel::ScreenAreaChanged() {
    if (Attached()) display.ShowChanges(ScreenAreaPixels);
}

} // namespace corvel
