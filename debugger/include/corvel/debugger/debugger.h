// The machine-code debugger the Debug button opens while the machine stands halted: the debugger
// screen in the screen area and the command table, driven by keys, typed characters and command
// lines. It is one view of the debugger's engine (debug_engine.h), which keeps the run control, the
// breakpoints and watches, the symbols, the trace and the profile; its go and step commands start
// the engine's stepping runs, which the shell turns in stepper turns. The simulator owns one for
// the whole run and reaches it through the shell's commands (enter, leave, key, character, stepper
// turn); the debugger never changes the run state itself, it tells the shell what it asks for.
//
// Lifetimes: the command area, the memory panel, the profile flag and counts live for the whole
// run; the breakpoints, watches and the symbol table belong to one start-up pass (Startup empties
// and reads them, Shutdown lets the symbols go); the trace file stays open from TF to the leave.
#pragma once

#include "corvel/debugger/command_line.h"
#include "corvel/debugger/command_table.h"
#include "corvel/debugger/debug_engine.h"
#include "corvel/debugger/debugger_screen.h"
#include "corvel/devices/computer.h"
#include "corvel/devices/keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// What the shell does with the run state after the debugger handled something.
enum class DebuggerRequest : std::uint8_t {
    None,          // the state stays
    Leave,         // leave the debugger: the machine runs again
    StartStepping, // a go or step command started a stepping run
    StopStepping,  // the stepping run is over: the debugger screen comes back
};

// What the debugger asks to have drawn again in the screen area.
enum class DebuggerRedraw : std::uint8_t {
    Nothing,
    CommandLines,    // the lowest `commandLines` lines of the command area
    Screen,          // the whole debugger screen, panels that went away left as they are
    ScreenAndPanels, // the whole screen with the panels' backgrounds filled first
    Terminal,        // the machine's terminal in full, in place of the debugger screen
    TextView,        // the text view of a long result, in place of the debugger screen
};

struct DebuggerResult {
    DebuggerRequest request = DebuggerRequest::None;
    DebuggerRedraw redraw = DebuggerRedraw::Nothing;
    int commandLines = 0;
    std::uint64_t cycles = 0; // machine cycles the steps of a stepper turn took
};

class Debugger final {
public:
    // A debugger of `computer` writing its files through `files`; both must outlive it.
    Debugger(Computer& computer, DebuggerFiles& files);
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;
    ~Debugger();

    // A start-up pass begins: breakpoints and watches emptied, the symbol file at `symbolPath`
    // read. Returns the warning to show when the file was refused.
    std::optional<std::string> Startup(const std::string& symbolPath) { return engine.Startup(symbolPath); }
    // The labels of a program loaded in this pass join the firmware's symbols until the pass ends.
    void AddSymbols(const SymbolTable& more) { engine.AddSymbols(more); }
    // The pass ends: the debugger is left, the screen model keeps the machine as the pass left it
    // (for a text front end's last look), and the symbols are let go.
    void Shutdown();

    // The Debug command stopped the machine: the listing is placed around PC.
    DebuggerResult Enter();
    // The machine runs again (Esc, the Run command, the Debug command while debugging, the end of
    // the pass): the profile is written when steps were counted and the trace file is closed.
    void Leave() { engine.Leave(); }

    // A key-down while debugging, or Esc while a stepping run goes on, with the modifiers as of its
    // event (the K command presses keys with them).
    DebuggerResult KeyDown(int virtualKey, const KeyModifiers& modifiers = {});
    // A typed character while debugging.
    DebuggerResult CharTyped(std::uint8_t character);
    // A whole command line, as if typed (TypedLine) and submitted with Enter; for scripts. An empty
    // line repeats the last command.
    DebuggerResult Submit(std::string_view line);
    // The input line `line` makes when typed: its printable characters, letters in capitals,
    // leading blanks left out, at most CommandArea::InputLimit of them (68); `cut` tells whether
    // more were left out.
    static std::string TypedLine(std::string_view line, bool* cut = nullptr);
    // The machine was changed outside the command line (memory, registers): the screen is composed
    // again, the listing moved to show PC when it no longer does.
    DebuggerResult MachineChanged();
    // A turn of a stepping run: up to `maxSteps` steps while the run goes on and the steps' cycles
    // stay below `cycleAllowance`.
    DebuggerResult StepperTurn(std::uint32_t maxSteps = 1, std::uint64_t cycleAllowance = UINT64_MAX);

    // True while a stepping run goes on.
    bool Stepping() const { return engine.Running(); }
    // True while the machine's terminal is shown in place of the debugger screen (VO, a run).
    bool OutputInView() const { return view.outputInView; }
    // The text view of long results; shown from the command that opened it to the next key.
    const TextView& LongResult() const { return view.textView; }
    // Shows `lines` in the text view, in place of the debugger screen, until the next key.
    DebuggerResult ShowLongResult(std::vector<std::string> lines);
    // The screen as last composed, with the command area as it stands.
    const DebuggerScreen& Screen() const;

    // The engine the screen and its commands are a view of.
    DebugEngine& Engine() { return engine; }
    const DebugEngine& Engine() const { return engine; }
    const SymbolTable& Symbols() const { return engine.Symbols(); }
    const CommandArea& Commands() const { return commandArea; }
    std::uint16_t ListingTop() const { return view.listingTop; }

private:
    CommandContext Context();
    // The Enter key on the input line as it stands.
    DebuggerResult SubmitInput();
    DebuggerResult RunCommand(const CommandRow& row, const SplitLine& line, std::string_view text = {});
    // Every call from outside ends here with what it asks to have drawn: the screen model is
    // composed when the whole screen is to be drawn again.
    DebuggerResult Shown(DebuggerResult result);

    // The screen model, composed whenever the screen is drawn in full (debugger_screen.cpp).
    void Compose(BranchTest& branches);

    Computer& computer;
    Machine& machine;
    DebuggerFiles& files;
    DebugEngine engine;

    CommandArea commandArea;
    ScreenState view;
    mutable DebuggerScreen screen;
    KeyModifiers modifiers;
};

} // namespace corvel
