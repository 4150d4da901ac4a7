// The front panel's view of the simulator: the PanelMachine interface carried out on the one
// Simulator object, with the queue that types pasted text at the pace the firmware takes keys.
#pragma once

#include "corvel/frontpanel/front_panel.h"
#include "corvel/shell/simulator.h"
#include "corvel/shell/typed_input.h"

namespace corvel {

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
    TypedInput pasted;

private:
    Simulator& simulator;
};

} // namespace corvel
