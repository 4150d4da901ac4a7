// Fakes of the simulator and the window system for driving the front panel in tests: they log
// what the panel asked for and answer the dialogs as the test says.
#pragma once

#include "corvel/frontpanel/front_panel.h"

#include <string>
#include <vector>

namespace corvel::test {

// A Surface that only counts its calls and remembers the last text drawn in each call.
class CountingSurface final : public Surface {
public:
    void FillRectangle(int, int, int, int, Rgb) override { ++calls; }
    void DrawLine(int, int, int, int, Rgb) override { ++calls; }
    // The view is copied into a string of its own, so the text stays readable after the caller's
    // buffer is gone. Texts pile up in drawing order and are not cleared between repaints.
    void DrawText(int, int, int, int, int, int, std::string_view text, Rgb, std::optional<Rgb>) override {
        ++calls;
        texts.emplace_back(text);
    }
    void DrawPicture(const Picture&, int, int, int, int, int, int) override { ++calls; }
    int calls = 0;
    std::vector<std::string> texts;
};

class FakeMachine final : public PanelMachine {
public:
    RunState GetRunState() const override { return state; }
    // State changes are stored but not logged; a test sees them in the state field, or in the
    // number FakePanelHost adds to a dialog's log entry.
    void SetRunState(RunState next) override { state = next; }
    // Calls logged here end in a semicolon, so one string comparison checks both which calls came
    // and their order, as in "cold;pacing;".
    void ResetPacing() override { log += "pacing;"; }
    void ColdStart() override { log += "cold;"; }
    void ResetMachine() override { log += "reset;"; }
    void PullIrqLine() override { log += "irq;"; }
    void PullNmiLine() override { log += "nmi;"; }
    MachineState Registers() const override { return registers; }
    void KeyboardKeyDown(int virtualKey, bool extended) override {
        // Every key is kept in order, but the extended flag only for the latest one.
        keys.push_back(virtualKey);
        lastExtended = extended;
    }
    TerminalRows TerminalScreen() const override { return TerminalRows{}; }
    bool ScreenDirty() const override { return dirty; }
    void ClearScreenDirty() override { dirty = false; }
    int GetCaptureState() const override { return capture; }
    void SetCaptureState(int next) override { capture = next; }
    std::string CaptureFileName() const override { return captureName; }
    // The name is stored and logged even when captureOpens makes the call report failure. The
    // capture state is left alone, so it changes only through SetCaptureState.
    bool OpenCapture(const std::string& name) override {
        captureName = name;
        log += "open " + name + ";";
        return captureOpens;
    }
    void CloseCapture() override { log += "closecapture;"; }
    void LeaveDebugger() override { log += "leavedebugger;"; }
    // Characters are gathered in a string of their own, so typing into the debugger does not
    // clutter the log.
    void DebuggerChar(std::uint8_t character) override { debuggerChars += static_cast<char>(character); }
    void DebuggerShutdown() override { log += "debuggershutdown;"; }
    void SerialShutdown() override { log += "serialshutdown;"; }
    void ReleaseMemoryImage() override { log += "release;"; }
    // Sets a flag without a log entry, so its order among the logged calls is not recorded.
    void SetRestartRequested() override { restartRequested = true; }

    RunState state = RunState::Running;
    MachineState registers;
    std::vector<int> keys;
    bool lastExtended = false;
    bool dirty = false;
    int capture = 0;
    std::string captureName;
    bool captureOpens = true;
    std::string debuggerChars;
    bool restartRequested = false;
    std::string log;
};

class FakePanelHost final : public PanelHost {
public:
    // Only a reference is kept, so the machine must outlive this host.
    explicit FakePanelHost(FakeMachine& owner) : machine(owner) {}
    Surface& BackingSurface() override { return surface; }
    void RepaintWindow() override { ++repaints; }
    void RunRamLoadDialog() override { Dialog("load"); }
    void RunRamSaveDialog() override { Dialog("save"); }
    ConfigurationOutcome RunConfigurationDialog() override {
        Dialog("setup");
        return ConfigurationOutcome{configurationAsksRestart};
    }
    // Keeps the name the panel proposed, so a test can check it, and returns captureAnswer, which
    // holds no value until a test sets one.
    std::optional<std::string> RunCaptureDialog(const std::string& lastName) override {
        offeredCaptureName = lastName;
        Dialog("capture");
        return captureAnswer;
    }
    bool AskRestart() override {
        Dialog("askrestart");
        return restartAnswer;
    }
    // Only noted in the log: the machine's restartRequested flag does not change here.
    void PostRestartRequest() override { log += "postrestart;"; }
    void OpenHelp() override { log += "openhelp;"; }
    void CloseHelp() override { log += "closehelp;"; }
    void StopTimer() override { log += "stoptimer;"; }
    void CloseWindow() override { log += "closewindow;"; }
    void LeaveMainLoop() override { log += "leaveloop;"; }

    // Records a dialog with the RunState it saw while open.
    void Dialog(const std::string& name) {
        // The number is the RunState's underlying value, read at the moment the dialog opens: a
        // state of value 1 gives "load@1;". A test can thus tell whether the panel changed the
        // state before opening the dialog or only afterwards.
        log += name + "@" + std::to_string(static_cast<int>(machine.state)) + ";";
    }

    FakeMachine& machine;
    CountingSurface surface;
    int repaints = 0;
    bool configurationAsksRestart = false;
    std::optional<std::string> captureAnswer;
    std::string offeredCaptureName;
    bool restartAnswer = false;
    // Separate from the machine's log, so the order between a host call and a machine call cannot
    // be read from the two strings.
    std::string log;
};

} // namespace corvel::test
