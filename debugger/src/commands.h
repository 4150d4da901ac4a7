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
    // Shows a long result in the text view until the next key (text_view.h).
    DebuggerResult ShowLongResult(std::vector<std::string> lines);
    // A number as given, or else a symbol's address; none for a name that is no symbol or whose
    // address is 0.
    std::optional<std::uint16_t> ResolveAddress(const Argument& argument) const;
};

// A command line, as its handler gets it.
struct CommandCall {
    const CommandRow& row; // the row its command word chose
    const SplitLine& line;
    // The line as submitted, for the commands that read the rest of it as typed (RestOfLine).
    std::string_view text = {};
};

// Where the text after the command word of `line` begins (its blanks and separators included).
std::size_t RestOfLine(std::string_view line);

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

// ---- The arguments of the commands beyond the table (command_text.cpp) --------------------------

// The first word of `text`, up to a blank or a comma; `text` is left after it and the blanks and
// commas that follow.
std::string_view TakeWord(std::string_view& text);

// A value as the commands beyond the table and the assembler read it: terms joined by + and -, a
// term a hexadecimal number ($ or 0x may come first, four digits at most) or a symbol's name
// (.name for a name that reads as a number). `wide` when a number was typed with more than two
// digits or the value is above $FF: the assembler then takes an absolute address.
struct TypedValue {
    std::uint16_t value = 0;
    bool wide = false;
};
// None, with `problem` naming the fault, for a malformed value or an unknown name.
std::optional<TypedValue> ReadTypedValue(std::string_view text, const SymbolTable& symbols,
                                         std::string& problem);

// A range of memory from `start`, `length` bytes (1 to 0x10000), wrapping past $FFFF.
struct MemoryRange {
    std::uint16_t start = 0;
    std::uint32_t length = 0;
};
// addr[Llength]: an address as ReadTypedValue reads it, then L and a length of hexadecimal digits
// (not 0); without a length the range runs from the address to $FFFF. None, with `problem`.
std::optional<MemoryRange> ReadRange(std::string_view word, const SymbolTable& symbols, std::string& problem);
// "1000-10FF".
std::string RangeText(const MemoryRange& range);
// Typed text as a message quotes it: at most 24 characters, a longer text cut with "..." after it,
// so that the message keeps to its line.
std::string Excerpt(std::string_view text);
// "1 byte", "3 bytes": a count and the word for it.
std::string CountText(std::size_t count, std::string_view one, std::string_view many);
// The name of the nearest symbol at or below `address`, within a page, with "+offset" after it
// when it is not at the address itself; nothing when there is none.
void AppendNearestSymbol(std::string& out, const SymbolTable& symbols, std::uint16_t address);

// ---- The handlers, by file ----------------------------------------------------------------------

// assembler.cpp
DebuggerResult Assemble(CommandContext& debugger, const CommandCall& call); // A

// breakpoint_commands.cpp
DebuggerResult SetBreakpoints(CommandContext& debugger, const CommandCall& call);    // B
DebuggerResult ChangeBreakpoints(CommandContext& debugger, const CommandCall& call); // BC, BD, BE
DebuggerResult SetWatches(CommandContext& debugger, const CommandCall& call);        // W
DebuggerResult ClearWatches(CommandContext& debugger, const CommandCall& call);      // WC

// watch_commands.cpp
DebuggerResult SetEntry(CommandContext& debugger, const CommandCall& call);      // BP, WR, WW
DebuggerResult ListEntries(CommandContext& debugger, const CommandCall& call);   // BL
DebuggerResult DeleteEntries(CommandContext& debugger, const CommandCall& call); // BK

// device_commands.cpp
DebuggerResult ReadPort(CommandContext& debugger, const CommandCall& call);            // I
DebuggerResult PressKey(CommandContext& debugger, const CommandCall& call);            // K
DebuggerResult WritePort(CommandContext& debugger, const CommandCall& call);           // O
DebuggerResult SwapTerminalColours(CommandContext& debugger, const CommandCall& call); // TC
DebuggerResult ViewOutput(CommandContext& debugger, const CommandCall& call);          // VO

// file_commands.cpp
DebuggerResult LoadLabels(CommandContext& debugger, const CommandCall& call); // LL
DebuggerResult SaveMemory(CommandContext& debugger, const CommandCall& call); // SM

// help_command.cpp
DebuggerResult ShowHelp(CommandContext& debugger, const CommandCall& call); // ?
// The lines ? shows: a heading, then each command's syntax and its help.
std::vector<std::string> HelpLines();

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

// source_commands.cpp
DebuggerResult ShowSourceLine(CommandContext& debugger, const CommandCall& call); // SL
DebuggerResult StepLine(CommandContext& debugger, const CommandCall& call);       // TL, NL
// The line SL shows for the code at `address`: the address, the file by its own name, the line's
// number and its text; none where the code belongs to no source line.
std::optional<std::string> SourceLineText(const SourceMap& sources, std::uint16_t address);

// run_commands.cpp
DebuggerResult Go(CommandContext& debugger, const CommandCall& call);            // G
DebuggerResult LeaveDebugger(CommandContext& debugger, const CommandCall& call); // X
DebuggerResult Profile(CommandContext& debugger, const CommandCall& call);       // PRO
DebuggerResult Step(CommandContext& debugger, const CommandCall& call);          // T, and Space
DebuggerResult TraceFile(CommandContext& debugger, const CommandCall& call);     // TF

// search_commands.cpp
DebuggerResult SearchMemory(CommandContext& debugger, const CommandCall& call);  // MS
DebuggerResult CompareMemory(CommandContext& debugger, const CommandCall& call); // CM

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
