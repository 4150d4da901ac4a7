// The main window's behaviour without the window system: key routing by RunState, the mouse and
// function-key handling of the twelve panel buttons, the panel commands with the dialog protocol,
// the restart request, Quit and window close, and the drawing of the window's backing image.
#pragma once

#include "corvel/frontpanel/panel_drawing.h"
#include "corvel/frontpanel/terminal_draw.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvel {

// The twelve panel commands, numbered by their button's place from the left; F1-F12 press them.
enum class PanelCommand : unsigned {
    Run = 0,
    Irq = 1,
    Nmi = 2,
    Reset = 3,
    LoadRam = 4,
    SaveRam = 5,
    Unused = 6,
    Capture = 7,
    Debug = 8,
    Setup = 9,
    Help = 10,
    Quit = 11,
};

// Virtual-key codes the window itself acts on.
namespace panelkey {
inline constexpr int Pause = 0x13;
inline constexpr int CapsLock = 0x14;
inline constexpr int Escape = 0x1B;
inline constexpr int F1 = 0x70;
inline constexpr int F10 = 0x79;
inline constexpr int F11 = 0x7A;
inline constexpr int F12 = 0x7B;
} // namespace panelkey

// The simulator as the window drives it.
class PanelMachine {
public:
    virtual ~PanelMachine() = default;
    virtual RunState GetRunState() const = 0;
    virtual void SetRunState(RunState state) = 0;
    // Restarts real-time pacing from now.
    virtual void ResetPacing() = 0;
    // Clears RAM and resets the CPU and the serial port.
    virtual void ColdStart() = 0;
    // The CPU reset; memory and RunState stay.
    virtual void ResetMachine() = 0;
    // Pulls the IRQ or NMI line until the CPU takes the interrupt.
    virtual void PullIrqLine() = 0;
    virtual void PullNmiLine() = 0;
    // The registers the status panel shows.
    virtual MachineState Registers() const = 0;
    // A key-down for the emulated keyboard, as a virtual-key code with the extended-key flag.
    virtual void KeyboardKeyDown(int virtualKey, bool extended) = 0;

    // The terminal's rows and colours, its pending-output flag and that flag's clearing.
    virtual TerminalRows TerminalScreen() const = 0;
    virtual bool ScreenDirty() const = 0;
    virtual void ClearScreenDirty() = 0;

    // Capture: 0 off, 1 on, 2 while a byte is handled; the name last typed; opening a file named
    // relative to the program's folder (false when it cannot be opened); closing it.
    virtual int GetCaptureState() const = 0;
    virtual void SetCaptureState(int state) = 0;
    virtual std::string CaptureFileName() const = 0;
    virtual bool OpenCapture(const std::string& name) = 0;
    virtual void CloseCapture() = 0;

    // The debugger's entry points. Until a debugger is attached these keep RunState consistent.
    virtual void EnterDebugger() { SetRunState(RunState::Debugging); }
    virtual void LeaveDebugger() {}
    virtual void DebuggerKeyDown(int virtualKey);
    virtual void DebuggerChar(std::uint8_t) {}
    // Draws the debugger screen on a surface with the screen area at (0, 45).
    virtual void DrawDebuggerScreen(Surface& screen);
    virtual void DebuggerShutdown() {}

    // The end of a start-up pass: the serial port let go, the memory image released.
    virtual void SerialShutdown() = 0;
    virtual void ReleaseMemoryImage() = 0;
    // Marks that the start-up pass must run again once the main loop ends.
    virtual void SetRestartRequested() = 0;
};

// What the configuration dialog asked for when it closed.
struct ConfigurationOutcome {
    bool restartRequested = false;
};

// The window system as the panel uses it: the backing image, repainting, the modal dialogs and
// boxes, the help viewer, the timer and the main loop's exit.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    // The 572 x 465 backing image the window shows.
    virtual Surface& BackingSurface() = 0;
    // Asks the window to show the backing image again.
    virtual void RepaintWindow() = 0;

    // The modal dialogs. Each returns when the user closed it.
    virtual void RunRamLoadDialog() = 0;
    virtual void RunRamSaveDialog() = 0;
    virtual ConfigurationOutcome RunConfigurationDialog() = 0;
    // The capture dialog with the name last typed; the name confirmed, or none on Cancel.
    virtual std::optional<std::string> RunCaptureDialog(const std::string& lastName) = 0;
    // The restart question; true for Yes.
    virtual bool AskRestart() = 0;
    // Queues the restart request, handled after the current event as its own event.
    virtual void PostRestartRequest() = 0;

    // The help viewer with the manual, and its closing.
    virtual void OpenHelp() = 0;
    virtual void CloseHelp() = 0;

    // Stops the 333 ms wake-up timer.
    virtual void StopTimer() = 0;
    // Closes the window; its close handling follows (WindowClosed).
    virtual void CloseWindow() = 0;
    // Makes the main loop return after the current event.
    virtual void LeaveMainLoop() = 0;
};

class FrontPanel {
public:
    // `graphics` are the window's pictures; the panel keeps them until Quit or window close.
    FrontPanel(PanelMachine& simulator, PanelHost& windowHost, PanelGraphics panelGraphics);

    // A key-down with the held Shift state as of the event; true when the window consumed it
    // (F10 must not open the window menu).
    bool KeyDown(int virtualKey, bool extended, bool shiftDown);
    // A key-up; releases only ever finish a button press.
    void KeyUp(int virtualKey);
    // A typed character (the debugger's command line takes it).
    void CharTyped(std::uint8_t character);

    // The left mouse button in client coordinates.
    void MousePress(int x, int y);
    void MouseMove(int x, int y);
    void MouseRelease(int x, int y);

    // Runs command `number`; numbers above 11 are ignored.
    void ExecutePanelCommand(unsigned number);
    // The configuration dialog's restart request, handled as its own event.
    void HandleRestartRequest();
    // The window is being closed (its close box, Alt+F4 or the restart): clean-up without
    // closing the capture file, then the main loop ends.
    void WindowClosed();

    // The whole window drawn into the backing image.
    void PaintPanel();
    // LEDs, registers and flags redrawn, when they differ from what the backing image shows.
    void RefreshStatusPanel();
    // The terminal drawn into the screen area; `full` clears it first. Clears screenDirty.
    void DrawTerminal(bool full);
    // After a run slice: status refreshed and the terminal drawn when output is waiting.
    void AfterSlice();
    // Title ends: Running, pacing restarted, terminal and status drawn.
    void EndTitle();

    // New pictures, as after a change of the system colours; PaintPanel shows them.
    void ReplaceGraphics(PanelGraphics replacement) {
        graphics = std::move(replacement);
        statusShown.reset();
    }

    int HeldButton() const { return heldButton; }
    bool HelpOpened() const { return helpOpened; }
    // True once Quit or a window close released the window's resources.
    bool ShutDown() const { return shutDown; }

private:
    void PressButton(int index);
    void RaiseHeldButton();
    void RunDialogProtocol(PanelCommand command);
    void RunCommand();
    void ToggleCapture();
    void Quit();
    void ReleaseResources();
    void RepaintButton(int index);

    PanelMachine& machine;
    PanelHost& host;
    PanelGraphics graphics;
    int heldButton = -1;
    int mouseButton = -1;
    bool helpOpened = false;
    bool shutDown = false;
    // What the status panel in the backing image shows; none before the first drawing.
    std::optional<StatusPanelValues> statusShown;
};

} // namespace corvel
