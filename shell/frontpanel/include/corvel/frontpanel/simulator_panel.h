// The front panel's view of the simulator: the PanelMachine interface carried out on the one
// Simulator object, and the queue that types pasted text into the keyboard latch at the pace the
// firmware takes keys.
#pragma once

#include "corvel/frontpanel/front_panel.h"
#include "corvel/shell/simulator.h"

#include <deque>
#include <string_view>

namespace corvel {

// Text on its way into the keyboard latch, one character each time the firmware has taken the
// previous one, so a pasted listing loses nothing however long it is.
class PastedText {
public:
    // Appends `text`: a line feed becomes Return (CR LF counts once); bytes without a key on the
    // machine's keyboard (0, and 0x80 and above) are left out.
    void Append(std::string_view text);
    // Puts the next character into the latch when the firmware has taken the last one.
    void Feed(KeyboardLatch& latch);
    // Forgets what has not been typed yet.
    void Clear() { pending.clear(); }
    bool Empty() const { return pending.empty(); }

private:
    std::deque<std::uint8_t> pending;
    bool lastWasCarriageReturn = false;
};

class SimulatorPanel final : public PanelMachine {
public:
    explicit SimulatorPanel(Simulator& driven) : simulator(driven) {}

    RunState GetRunState() const override { return simulator.runState; }
    void SetRunState(RunState state) override { simulator.runState = state; }
    void ResetPacing() override { simulator.ResetPacing(); }
    void ColdStart() override;
    void ResetMachine() override { simulator.ResetMachine(); }
    void PullIrqLine() override { simulator.PullIrq(); }
    void PullNmiLine() override { simulator.PullNmi(); }
    MachineState Registers() const override { return simulator.computer.machine.state; }
    void KeyboardKeyDown(int virtualKey, bool extended) override;
    TerminalRows TerminalScreen() const override;
    bool ScreenDirty() const override { return simulator.computer.terminal.screenDirty != 0; }
    void ClearScreenDirty() override { simulator.computer.terminal.screenDirty = 0; }
    int GetCaptureState() const override {
        return static_cast<int>(simulator.computer.terminal.CaptureState);
    }
    void SetCaptureState(int state) override;
    std::string CaptureFileName() const override { return simulator.computer.terminal.CaptureFileName; }
    bool OpenCapture(const std::string& name) override;
    void CloseCapture() override { simulator.computer.terminal.CloseCapture(); }
    void SerialShutdown() override;
    void ReleaseMemoryImage() override { simulator.ReleaseMemoryImage(); }
    void SetRestartRequested() override { simulator.RestartRequested = true; }

    // Text pasted from the host's clipboard, typed before each run slice.
    PastedText pasted;

private:
    Simulator& simulator;
};

} // namespace corvel
