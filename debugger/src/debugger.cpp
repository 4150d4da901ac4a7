// The debugger's entry points.
#include "corvel/debugger/debugger.h"

#include "corvel/devices/keys.h"

namespace corvel {

namespace {
constexpr std::string_view HaltedBanner = " Machine halted. Esc or Run continues.";
} // namespace

Debugger::Debugger(Computer& debugged) : computer(debugged) {}

void Debugger::Startup() {
    stepping = false;
    stepsRemaining = 0;
}

void Debugger::Shutdown() {
    stepping = false;
    stepsRemaining = 0;
}

void Debugger::Enter() {
    screen.commandArea = {};
    screen.commandArea[DebuggerScreen::CommandLineCount - 1] = HaltedBanner;
}

void Debugger::Leave() {
    stepping = false;
    stepsRemaining = 0;
}

DebuggerResult Debugger::KeyDown(int virtualKey) {
    if (virtualKey != vk::Escape) return {};
    if (stepping) {
        // The run ends at the next stepper turn, without a further step.
        stepsRemaining = 0;
        return {};
    }
    return DebuggerResult{DebuggerRequest::Leave};
}

DebuggerResult Debugger::CharTyped(std::uint8_t) {
    return {};
}

DebuggerResult Debugger::Submit(std::string_view) {
    return {};
}

DebuggerResult Debugger::StepperTurn() {
    // No command starts a run yet, so a turn only ever finds the run over.
    stepping = false;
    return DebuggerResult{DebuggerRequest::StopStepping, DebuggerRedraw::ScreenAndPanels};
}

} // namespace corvel
