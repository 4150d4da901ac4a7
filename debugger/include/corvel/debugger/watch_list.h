// The entries that stop the machine wherever it runs: breakpoints (BP) and read, write and access
// watches (WR, WW), any number of them, numbered, each with an optional condition and a count of
// the times it fired. The debugger's commands and the debug-protocol front end make them, each
// owning its own; the engine keeps the list for the start-up pass.
//
// How they cost nothing where nothing is watched: a breakpoint marks its address Code in the
// machine's StopTable, a watch its range Read and/or Write, so the CPU's watched run stops before
// a marked instruction or after an instruction that accessed a marked address. Only then is an
// entry's condition evaluated (CheckCode, CheckAccesses); a false one lets the run go on.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/debugger/expression.h"
#include "corvel/debugger/symbols.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

enum class EntryKind : std::uint8_t {
    Breakpoint,  // BP: before the instruction at the address runs
    ReadWatch,   // WR: after an instruction read from the range
    WriteWatch,  // WW: after an instruction wrote to the range
    AccessWatch, // after a read or a write (for the debug-protocol front end)
};

// Who made an entry: each lists and clears its own, and sees the other's.
enum class EntryOwner : std::uint8_t { Commands, Adapter };

// The command name of a kind: "BP", "WR", "WW", "WA".
std::string_view EntryKindName(EntryKind kind);

struct WatchEntry {
    int number = 0;
    EntryKind kind = EntryKind::Breakpoint;
    EntryOwner owner = EntryOwner::Commands;
    std::uint16_t address = 0;
    std::uint32_t length = 1;  // 1 for a breakpoint; never past 0xFFFF
    std::string conditionText; // empty: always
    std::optional<Expression> condition;
    std::uint64_t hits = 0; // times it fired: its address hit and its condition held
    // Set: firing does not stop the run; it is kept in the log (WatchList::TakeLogged) instead.
    bool logOnly = false;
};

// Stops made by opcode rather than by address, wherever the machine runs: before a BRK, and
// before an opcode the 65C02 leaves undefined (every NOP of the table but $EA).
struct OpcodeStops {
    bool brk = false;
    bool undefined = false;
    bool Any() const { return brk || undefined; }
};

// What fired, for the line the debugger shows and the debug-protocol front end.
struct EntryFired {
    int number = 0; // 0 for an opcode stop
    EntryKind kind = EntryKind::Breakpoint;
    std::uint16_t instruction = 0; // where the instruction starts (for a breakpoint, PC)
    std::uint16_t address = 0;     // a watch: the address accessed
    std::uint8_t value = 0;        // a watch: the byte read or written
    bool write = false;
    std::optional<std::uint8_t> opcode; // an opcode stop: the BRK or undefined opcode at instruction
};

// What making an entry asks.
struct EntryRequest {
    EntryKind kind = EntryKind::Breakpoint;
    std::uint16_t address = 0;
    std::uint32_t length = 1;
    std::string_view condition; // empty for none
    EntryOwner owner = EntryOwner::Commands;
    bool logOnly = false;
};

// A new entry's number, or why it was refused (a condition's fault with its position in it).
struct EntryAdded {
    int number = 0;
    std::optional<ExpressionError> error;
};

class WatchList {
public:
    // Makes an entry; its condition is read now, its names looked up in `symbols`.
    EntryAdded Add(const EntryRequest& request, const SymbolTable& symbols);
    // Removes entry `number`; false when there is none.
    bool Remove(int number);
    // Removes every entry of `owner`.
    void RemoveAll(EntryOwner owner);
    // Every entry, a new pass's numbering starting again at 1.
    void Clear();

    const std::vector<WatchEntry>& Entries() const { return entries; }
    // No entry, and no opcode stop.
    bool Empty() const { return entries.empty() && !opcodeStops.Any(); }

    // The opcode stops, off until set (and again at every pass).
    void SetOpcodeStops(const OpcodeStops& stops);
    const OpcodeStops& GetOpcodeStops() const { return opcodeStops; }
    // How many times an opcode stop has stopped a run.
    std::uint64_t OpcodeStopsFired() const { return opcodeStopsFired; }
    // Changes whenever an entry is made or removed, so that a user of the StopTable knows when to
    // mark it again.
    std::uint64_t Version() const { return version; }

    // Marks the entries in `stops`: breakpoints Code, watches Read and/or Write; and the opcode
    // stops.
    void MarkStops(StopTable& stops) const;
    // The machine stands before the instruction at PC, which a breakpoint marked: the first whose
    // condition holds there fires (counted). None fires where none holds; then an opcode stop
    // fires when the opcode at PC is one it stops at.
    std::optional<EntryFired> CheckCode(const Machine& machine);
    // After an instruction that made watched accesses (Machine::WatchedAccessesBegin): the first
    // watch that covers one of them and whose condition holds fires. The notes are cleared.
    std::optional<EntryFired> CheckAccesses(Machine& machine);

    // The last entry that fired and stopped a run, for the line the debugger shows once.
    const std::optional<EntryFired>& LastFired() const { return lastFired; }
    // The fired entry not yet shown, taken.
    std::optional<EntryFired> TakeUnreported();
    // Fired entries with logOnly set, since the last take.
    std::vector<EntryFired> TakeLogged();

private:
    // Counts a firing; true when it stops the run.
    bool Fire(WatchEntry& entry, const EntryFired& fired);

    std::vector<WatchEntry> entries;
    int nextNumber = 1;
    std::uint64_t version = 1;
    std::optional<EntryFired> lastFired;
    bool unreported = false;
    std::vector<EntryFired> logged;
    OpcodeStops opcodeStops;
    std::uint64_t opcodeStopsFired = 0;
};

// The line the debugger shows when an entry stopped the machine: "Stopped by BP 2 at 0213",
// "Stopped by WW 1: 0300 written with 5A at 0215", "Stopped by BRK at 0213", "Stopped by the
// undefined opcode 03 at 0213".
std::string FiredText(const EntryFired& fired);

} // namespace corvel
