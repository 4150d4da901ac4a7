// The command table and the matching of command words against it.
#include "commands.h"

#include <algorithm>
#include <array>

namespace corvel {

namespace {

// Sorted by name, in ascending byte order: MatchCommand stops at the first name past the word's
// first letter, and a name that is exactly the word wins over the longer ones it begins.
constexpr auto Rows = std::to_array<CommandRow>({
    {"?", ShowHelp, "?", "every command with its syntax and one line of help"},
    {"A", Assemble, "A addr instruction",
     "assemble one instruction into memory, as the listing writes it; the next A is offered"},
    {"B", SetBreakpoints, "B [addr[Llen] ...]",
     "set breakpoints (at PC without an address); one also stops before an access to its range"},
    {"BC", ChangeBreakpoints, "BC slot ... | BC *", "clear breakpoints (slots 1-5, * all)"},
    {"BD", ChangeBreakpoints, "BD slot ... | BD *", "disable breakpoints, keeping them"},
    {"BE", ChangeBreakpoints, "BE slot ... | BE *", "enable disabled breakpoints"},
    {"BK", DeleteEntries, "BK n ... | BK *", "delete BP, WR and WW entries by number, or all the debugger's"},
    {"BL", ListEntries, "BL", "list the BP, WR and WW entries with their conditions and hit counts"},
    {"BP", SetEntry, "BP [addr] [IF expr]", "a breakpoint wherever the machine runs, free runs included"},
    {"CM", CompareMemory, "CM addr[Llen] addr2", "compare two ranges of memory, list the bytes that differ"},
    {"CY", ShowCycles, "CY [R]",
     "cycles: the total, the last run's and the stopwatch's (decimal); R restarts the stopwatch"},
    {"D", ShowMemory, "D [addr]", "show the memory panel at addr; without one, hide it"},
    {"DF", DumpMemory, "DF", "dump all memory to Output.bin"},
    {"EM", EnterMemory, "EM addr byte [byte ...]", "enter bytes into memory, firmware included"},
    {"FM", FillMemory, "FM addr[Llen] [byte]", "fill memory with a byte (0); the device page is skipped"},
    {"G", Go, "G [addr]", "go: step until addr, a breakpoint or Esc"},
    {"H", ShowHistory, "H [n]",
     "the last n instructions the debugger's runs executed (16), with the registers before each"},
    {"I", ReadPort, "I addr", "read a device register, as the processor would"},
    {"K", PressKey, "K [code]", "press a key of the machine's keyboard by its code or first letter (Space)"},
    {"L", List, "L addr", "list from addr"},
    {"LL", LoadLabels, "LL file", "load a symbol or ld65 label file from the program folder, add its names"},
    {"MS", SearchMemory, "MS addr[Llen] bytes | \"text\"",
     "search memory for bytes or text (letters in either case); to $FFFF without L"},
    {"N", StepOver, "N [n]", "step over: as T, but a JSR or an interrupt runs until it returns"},
    {"NL", StepLine, "NL", "step one source line, over the calls it makes"},
    {"O", WritePort, "O addr [byte]", "write a device register (0 without a byte)"},
    {"PRO", Profile, "PRO", "start the opcode profile, written to Profile.txt when the debugger is left"},
    {"R", SetRegister, "R reg value | R P L", "set A, X, Y, PC or SP; R P L puts PC back to the last step"},
    {"RB", ChangeFlag, "RB", "clear the break flag"},
    {"RC", ChangeFlag, "RC", "clear the carry flag"},
    {"RD", ChangeFlag, "RD", "clear the decimal flag"},
    {"RI", ChangeFlag, "RI", "clear the interrupt disable flag"},
    {"RN", ChangeFlag, "RN", "clear the negative flag"},
    {"RR", ChangeFlag, "RR", "clear bit 5 of the status"},
    {"RV", ChangeFlag, "RV", "clear the overflow flag"},
    {"RZ", ChangeFlag, "RZ", "clear the zero flag"},
    {"SB", ChangeFlag, "SB", "set the break flag"},
    {"SC", ChangeFlag, "SC", "set the carry flag"},
    {"SD", ChangeFlag, "SD", "set the decimal flag"},
    {"SI", ChangeFlag, "SI", "set the interrupt disable flag"},
    {"SL", ShowSourceLine, "SL [addr]", "show the source file, line and text of the code at PC (or addr)"},
    {"SM", SaveMemory, "SM file addr[Llen]", "save a range of memory to a raw file in the program folder"},
    {"SN", ChangeFlag, "SN", "set the negative flag"},
    {"SR", ChangeFlag, "SR", "set bit 5 of the status"},
    {"SV", ChangeFlag, "SV", "set the overflow flag"},
    {"SZ", ChangeFlag, "SZ", "set the zero flag"},
    {"T", Step, "T [n]", "step n instructions (one without n)"},
    {"TC", SwapTerminalColours, "TC", "swap the terminal's colours"},
    {"TF", TraceFile, "TF [file]", "write a trace line for every step to the file (Trace.txt)"},
    {"TL", StepLine, "TL", "step one source line, into the calls it makes"},
    {"U", StepOut, "U", "step out: run until an RTS or RTI leaves the current subroutine"},
    {"VO", ViewOutput, "VO", "view the terminal; the next key brings the debugger back"},
    {"W", SetWatches, "W addr ...", "watch addresses (not in the device page)"},
    {"WC", ClearWatches, "WC slot ... | WC *", "clear watches (slots 1-5, * all)"},
    {"WR", SetEntry, "WR addr[Llen] [IF expr]", "stop after a read of the range, wherever the machine runs"},
    {"WW", SetEntry, "WW addr[Llen] [IF expr]", "stop after a write to the range, wherever the machine runs"},
    {"X", LeaveDebugger, "X", "leave the debugger and run freely, as Esc does"},
    {"ZAP", Zap, "ZAP", "replace the instruction at PC by NOPs"},
});

// adjacent_find looks for the first neighbouring pair whose left name is not strictly below the
// right one, so reaching the end proves the whole table ascending and free of duplicates. A row
// put out of place fails the build here. Otherwise a ZAP row at the top, for example, would end
// the search for A at once, since Z is past A, and a second row with the same name could never be
// chosen.
static_assert(std::ranges::adjacent_find(Rows, [](const CommandRow& a,
                                                  const CommandRow& b) { return a.name >= b.name; }) ==
                  Rows.end(),
              "the command table is sorted by name, each name once");

} // namespace

// The span looks straight into the constant table, which lives as long as the program, so a caller
// may keep it or pointers to its rows. The rows come in name order.
std::span<const CommandRow> CommandTable() {
    return Rows;
}

// Finds the row for a typed word, which may be a whole name or the beginning of exactly one. B
// gives the B row although BC, BD and others follow, PR gives PRO, C is ambiguous between CM and
// CY, and BX is illegal. Letters are compared as they stand, so a lower-case word matches nothing
// and has to be put in upper case before the call.
MatchResult MatchCommand(std::string_view word) {
    int matches = 0;
    // Holds the latest row that matched, so it names the command only when the count ends at
    // exactly one.
    const CommandRow* chosen = nullptr;
    // An empty word leaves at the first row with no match and comes out as illegal. That test must
    // stay ahead of the read of word[0], which an empty word does not have.
    for (const CommandRow& row : Rows) {
        // The table is sorted: past the word's first letter nothing can match.
        if (word.empty() || row.name[0] > word[0]) break;
        // For a name shorter than the word, substr gives the whole name, which then differs: L is
        // passed over for the word LL, and the next row matches.
        if (row.name.substr(0, word.size()) != word) continue;
        chosen = &row;
        // A whole name sorts before the longer names that begin with it, so leaving here keeps
        // those out of the count. Without the break, T would also count TC, TF and TL and become
        // ambiguous.
        if (row.name == word) {
            matches = 1;
            break;
        }
        // The search goes on after a partial match, because only a later row can show that the
        // word is ambiguous.
        ++matches;
    }
    if (matches > 1) return MatchResult{CommandMatch::Ambiguous};
    // A name without a handler has a place in the table but no command.
    if (matches == 0 || !chosen->handler) return MatchResult{CommandMatch::Illegal};
    // Exactly one row matched, so the pointer is set, and it stays valid because it points into
    // the constant table.
    return MatchResult{CommandMatch::Found, chosen};
}

} // namespace corvel
