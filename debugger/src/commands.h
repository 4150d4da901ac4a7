// The debugger's commands as their handlers see it: what a command works on, the command line it
// was chosen by, the helpers the handlers share, and every handler, by the file of its job. The
// table that names them is in command_table.cpp.
#pragma once

#include "corvel/debugger/command_table.h"
#include "corvel/debugger/debugger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// What a command works on: the engine and the computer it debugs, the program folder's files, the
// command area and the debugger screen's own state. The Debugger makes one for each command.
struct CommandContext {
    DebugEngine& engine;
    Computer& computer;
    Machine& machine;
    DebuggerFiles& files;
    CommandArea& commandArea;
    ScreenState& screen;
    // As of the key that submitted the line (K presses keys with them).
    const KeyModifiers& modifiers;

    // Shows a message; only the command lines change.
    DebuggerResult Message(std::string_view text) {
        commandArea.ShowMessage(text);
        return {};
    }
    // A result too long for the command area's lines. For now its lines go into the command area
    // one after another, the last ones staying in view.
    DebuggerResult ShowLongResult(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            commandArea.ShowMessage(line);
        return {};
    }
    // A number as given, or else a symbol's address; none for a name that is no symbol or whose
    // address is 0.
    std::optional<std::uint16_t> ResolveAddress(const Argument& argument) const;
};

// A command line, as its handler gets it.
struct CommandCall {
    const CommandRow& row; // the row its command word chose
    const SplitLine& line;
    // What follows the command word as typed, blanks before it left out: the commands beyond the
    // table's separators read it themselves.
    std::string_view rest = {};
};

// The screen drawn again after a command (the Debugger composes it once the command is done).
inline DebuggerResult Redraw(DebuggerRedraw redraw) {
    return DebuggerResult{DebuggerRequest::None, redraw};
}

// A number typed as an argument, or text that begins with the digit 0: a value to take as given.
inline bool IsNumber(const Argument& argument) {
    return argument.value != 0 || (!argument.text.empty() && argument.text[0] == '0');
}

inline std::uint8_t LowByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value);
}

// ---- The handlers, by file ----------------------------------------------------------------------

// breakpoint_commands.cpp
DebuggerResult SetBreakpoints(CommandContext& debugger, const CommandCall& call);    // B
DebuggerResult ChangeBreakpoints(CommandContext& debugger, const CommandCall& call); // BC, BD, BE
DebuggerResult SetWatches(CommandContext& debugger, const CommandCall& call);        // W
DebuggerResult ClearWatches(CommandContext& debugger, const CommandCall& call);      // WC

// device_commands.cpp
DebuggerResult ReadPort(CommandContext& debugger, const CommandCall& call);            // I
DebuggerResult PressKey(CommandContext& debugger, const CommandCall& call);            // K
DebuggerResult WritePort(CommandContext& debugger, const CommandCall& call);           // O
DebuggerResult SwapTerminalColours(CommandContext& debugger, const CommandCall& call); // TC
DebuggerResult ViewOutput(CommandContext& debugger, const CommandCall& call);          // VO

// memory_commands.cpp
DebuggerResult ShowMemory(CommandContext& debugger, const CommandCall& call);  // D
DebuggerResult DumpMemory(CommandContext& debugger, const CommandCall& call);  // DF
DebuggerResult EnterMemory(CommandContext& debugger, const CommandCall& call); // EM
DebuggerResult FillMemory(CommandContext& debugger, const CommandCall& call);  // FM
DebuggerResult List(CommandContext& debugger, const CommandCall& call);        // L
DebuggerResult Zap(CommandContext& debugger, const CommandCall& call);         // ZAP

// register_commands.cpp
DebuggerResult SetRegister(CommandContext& debugger, const CommandCall& call); // R
DebuggerResult ChangeFlag(CommandContext& debugger, const CommandCall& call);  // RB ... RZ, SB ... SZ

// run_commands.cpp
DebuggerResult Go(CommandContext& debugger, const CommandCall& call);        // G
DebuggerResult Profile(CommandContext& debugger, const CommandCall& call);   // PRO
DebuggerResult Step(CommandContext& debugger, const CommandCall& call);      // T, and Space
DebuggerResult TraceFile(CommandContext& debugger, const CommandCall& call); // TF

// step_commands.cpp
DebuggerResult ShowCycles(CommandContext& debugger, const CommandCall& call);  // CY
DebuggerResult ShowHistory(CommandContext& debugger, const CommandCall& call); // H
DebuggerResult StepOver(CommandContext& debugger, const CommandCall& call);    // N
DebuggerResult StepOut(CommandContext& debugger, const CommandCall& call);     // U

// debugger.cpp, the screen after a turn of a run (a step command's first, or a stepper turn)
// What the screen does after a turn of the engine's run: while the run goes on it shows the
// machine's terminal; once it ended, the listing is placed around PC and the screen drawn again
// with its panels cleared.
DebuggerResult ShowRunTurn(ScreenState& screen, const Machine& machine, const RunTurnResult& turn);

} // namespace corvel
