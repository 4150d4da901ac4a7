// The main window's behaviour without the window system: the mouse and function-key handling of
// the twelve panel buttons, which map to the simulator's commands, the other keys handed to the
// simulator's routing, and the drawing of the window's backing image (button strip, screen area,
// status panel). It keeps the window's own state only (the pressed button, what the status panel
// shows); the machine's state is the simulator's.
//
// A front end makes one per window, with the window's display, dialogs and help viewer; it binds
// itself to the simulator's start-up pass and lets go when destroyed.
#pragma once

#include "corvel/devices/terminal_selection.h"
#include "corvel/shell/panel_drawing.h"
#include "corvel/shell/simulator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvel {

// The twelve panel commands, numbered by their button's place from the left (0-11), which is also
// the function key that presses them (F1-F12). Slot 6 holds no command.
enum class PanelCommand { Run, Irq, Nmi, Reset, LoadRam, SaveRam, Unused, Capture, Debug, Setup, Help, Quit };

// What each button's tip says: its name and the key that presses it, "Run (F1)".
extern const std::array<std::string_view, PanelButtonCount> ButtonToolTips;

// The button a mouse press at client point (x, y) presses, -1 for none: the strip above y 45,
// left of x 560.
int PanelButtonAt(int x, int y);
// True when client point (x, y) lies on the screen area, where the terminal and the debugger show.
bool OnScreenArea(int x, int y);

class FrontPanel final : public WindowView {
public:
    // How often the status panel follows the running machine: fifty pictures a second are smooth to
    // the eye, and a machine waiting for a key changes little more than PC in that time.
    static constexpr std::uint32_t StatusPanelMilliseconds = 20;
    // With Ctrl and Shift: save the machine's state, restore a saved one.
    static constexpr int SaveStateKey = vk::LetterA + ('S' - 'A');
    static constexpr int RestoreStateKey = vk::LetterA + ('L' - 'A');
    // With Ctrl and Shift: copy the selected text, as terminals do. Ctrl+C still gives the machine
    // its control code.
    static constexpr int CopyKey = vk::LetterA + ('C' - 'A');

    // The panel of a window showing `simulator` on `display`, with `graphics` until it is
    // destroyed. It binds itself, with `dialogs`, `help` and `controls` (any may be null), to the
    // running start-up pass and paints the whole window.
    FrontPanel(Simulator& simulator, Display& display, PanelGraphics graphics, Dialogs* dialogs,
               HelpViewer* help, WindowControls* controls = nullptr);
    ~FrontPanel() override;
    FrontPanel(const FrontPanel&) = delete;
    FrontPanel& operator=(const FrontPanel&) = delete;

    // A key-down with the modifiers as of its event and the character the host's keyboard layout
    // made of it (0 for none); true when the window consumed it (F10 must not open the window
    // menu). Ctrl+Shift with plus or minus (either row, or the keypad's) zooms the window: the
    // machine's keyboard gives the same characters without Shift or without Ctrl.
    bool KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers, std::uint8_t character = 0);
    // A key-up; releases only ever finish a button press.
    void KeyUp(int virtualKey);
    // A typed character (the debugger's command line takes it); the one a window shortcut's key
    // typed is dropped.
    void CharTyped(std::uint8_t character);

    // The left mouse button in client coordinates. A press runs its button's command when it is
    // released over the same button; a release elsewhere, outside the window too, runs nothing.
    // Pressed on the terminal it selects text, by characters as it is dragged, or by words after a
    // double-click; the selection, shown inverted, becomes the host's primary selection when the
    // button comes up. Any other press off the buttons lets it go.
    void MousePress(int x, int y);
    void MouseDoubleClick(int x, int y);
    void MouseMove(int x, int y);
    void MouseRelease(int x, int y);
    // The selected cells of the terminal screen; empty for none.
    const CellSpan& SelectedCells() const { return selection.Cells(); }

    // True while pasted text would be typed: only a running machine takes it.
    bool AcceptsPaste() const;
    // Types `text` into the machine at the pace the firmware takes keys.
    void Paste(std::string_view text);
    // A file dropped on the window: loaded as a program.
    void FileDropped(const std::string& path);

    // Runs command `number`; numbers above 11 are ignored.
    void ExecutePanelCommand(unsigned number);

    // The whole window drawn into the backing image.
    void PaintPanel();
    // New pictures, as after a change of the system colours; the window is painted again.
    void ReplaceGraphics(PanelGraphics replacement);

    int HeldButton() const { return heldButton; }

    // WindowView: where the simulator draws.
    void RefreshStatusPanel(bool atDisplayPace) override;
    Surface& ScreenArea() override { return screenArea; }
    void ScreenAreaChanged() override;
    void DrawTerminal(const Terminal& terminal, bool full, bool stepping) override;

private:
    bool Attached() const { return simulator.WindowAttached(*this); }
    void PressButton(int index);
    void RaiseHeldButton();
    void RepaintButton(int index);
    // Draws the screen area for the current RunState: the logo, the debugger screen or the
    // terminal.
    void DrawScreenArea();
    // The terminal drawn into the screen area, with the selection unless output changed its rows.
    void PaintTerminal(const Terminal& terminal, bool full, bool stepping);
    // Ctrl+Shift keys the window keeps: state files, copy, zoom. True when `virtualKey` is one.
    bool WindowShortcut(int virtualKey);
    // A left press off the buttons: the old selection goes, and on the terminal a new one begins.
    void BeginSelection(int x, int y, bool byWords);
    void DragSelection(int x, int y);
    // The rows of `rows` drawn again with the selection as it now is, and shown.
    void RepaintSelectionRows(std::uint32_t rows);
    // Something other than the terminal took the screen area: a selection there is gone.
    void TerminalHidden();

    Simulator& simulator;
    Display& display;
    OffsetSurface screenArea;
    PanelGraphics graphics;
    WindowControls* controls;
    int heldButton = -1;
    int mouseButton = -1;
    bool shortcutTyped = false; // the last key-down was a window shortcut
    // What the status panel in the backing image shows; none before the first drawing.
    std::optional<StatusPanelValues> statusShown;
    std::uint32_t lastStatusDraw = 0;
    // True while the screen area shows the terminal, where text can be selected.
    bool terminalShown = false;
    TerminalSelection selection;
};

} // namespace corvel
