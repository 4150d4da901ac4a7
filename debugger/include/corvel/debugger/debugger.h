// The machine-code debugger the Debug button opens: it halts the machine, shows the debugger screen
// in the screen area and takes keys, typed characters and command lines; its go, step and trace
// commands run the machine one instruction per stepper turn. The simulator owns one for the whole
// run and reaches it through the shell's commands (enter, leave, key, character, stepper turn);
// the debugger never changes the run state itself, it tells the shell what it asks for.
//
// Today the debugger halts the machine and offers the way back; the command interpreter, the
// disassembly and the stepper's commands fill these entry points.
#pragma once

#include "corvel/devices/computer.h"
#include "corvel/devices/surface.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

// What the shell does with the run state after the debugger handled something.
enum class DebuggerRequest : std::uint8_t {
    None,          // the state stays
    Leave,         // leave the debugger: the machine runs again
    StartStepping, // a go, step or trace command started a stepping run
    StopStepping,  // the stepping run is over: the debugger screen comes back
};

// What the debugger asks to have drawn again in the screen area.
enum class DebuggerRedraw : std::uint8_t {
    Nothing,
    CommandLines, // the lowest `commandLines` lines of the command area
    Screen,       // the whole debugger screen, panels that went away left as they are
    ScreenAndPanels,
};

struct DebuggerResult {
    DebuggerRequest request = DebuggerRequest::None;
    DebuggerRedraw redraw = DebuggerRedraw::Nothing;
    int commandLines = 0;
};

// The texts of the debugger screen, as DrawDebuggerScreen draws them and a text front end prints
// them.
struct DebuggerScreen {
    static constexpr std::size_t CommandLineCount = 5;
    // Line 0 is the input line at the bottom; a line that starts with a space is a message.
    std::array<std::string, CommandLineCount> commandArea;
};

class Debugger {
public:
    // A debugger of `computer`, which must outlive it.
    explicit Debugger(Computer& computer);
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // A start-up pass begins: what belongs to one pass is set up afresh.
    void Startup();
    // The pass ends: what belongs to it is let go.
    void Shutdown();

    // The Debug command stopped the machine: the screen shows where it stands.
    void Enter();
    // The machine runs again (Esc, the Run command, the Debug command while debugging).
    void Leave();

    // A key-down while debugging, or Esc while a stepping run goes on.
    DebuggerResult KeyDown(int virtualKey);
    // A typed character while debugging.
    DebuggerResult CharTyped(std::uint8_t character);
    // A command line, as Enter submits it.
    DebuggerResult Submit(std::string_view line);
    // One turn of a stepping run.
    DebuggerResult StepperTurn();
    // True while a stepping run goes on.
    bool Stepping() const { return stepping; }

    const DebuggerScreen& Screen() const { return screen; }

private:
    [[maybe_unused]] Computer& computer;
    DebuggerScreen screen;
    bool stepping = false;
    std::uint32_t stepsRemaining = 0;
};

// Draws the debugger screen on `screen`, a surface whose screen area starts at (0, 45). With
// `clearPanels` the panels' backgrounds are filled first, so a panel that went away disappears.
void DrawDebuggerScreen(Surface& screen, const DebuggerScreen& model, bool clearPanels);

} // namespace corvel
