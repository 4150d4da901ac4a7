// The panel's commands carried out on the simulator.
#include "corvel/frontpanel/simulator_panel.h"

namespace corvel {

void SimulatorPanel::ColdStart() {
    // Whatever was still to be typed belonged to the program that is gone.
    pasted.Clear();
    simulator.ColdStart();
}

void SimulatorPanel::KeyboardKeyDown(int virtualKey, bool extended) {
    simulator.computer.keyboard.KeyDown(virtualKey, extended);
}

TerminalRows SimulatorPanel::TerminalScreen() const {
    TerminalRows rows;
    for (int row = 0; row < TerminalRowCount; ++row) {
        rows.text[static_cast<std::size_t>(row)] = simulator.computer.terminal.RowText(row);
    }
    rows.reverseVideo = simulator.computer.terminal.reverseVideo != 0;
    return rows;
}

void SimulatorPanel::SetCaptureState(int state) {
    simulator.computer.terminal.CaptureState = static_cast<Capture>(state);
}

bool SimulatorPanel::OpenCapture(const std::string& name) {
    Terminal& terminal = simulator.computer.terminal;
    terminal.CaptureFileName = name;
    // Names are taken relative to the program folder, as typed.
    return terminal.OpenCapture(simulator.Folder().Resolve(name));
}

void SimulatorPanel::SerialShutdown() {
    simulator.computer.serial.SerialShutdown();
}

} // namespace corvel
