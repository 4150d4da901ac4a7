// The BP, WR and WW entries.
#include "corvel/debugger/watch_list.h"

#include "corvel/core/opcodes.h"
#include "corvel/core/text.h"

#include <algorithm>
#include <utility>

namespace corvel {

// Keeps the numbered entries that stop a run or log it, and decides which of them fire. MarkStops
// puts their addresses into a stop table; CheckCode tests the breakpoints at PC, and CheckAccesses
// tests the watches against the accesses the machine recorded. Both go through Fire, which counts
// the hit and either logs it or makes it the last stop, and these wait here until they are taken.
// Adding or removing entries and setting opcode stops raise the version, since they change what
// MarkStops would mark.
std::string_view EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Breakpoint: return "BP";
    case EntryKind::ReadWatch: return "WR";
    case EntryKind::WriteWatch: return "WW";
    case EntryKind::AccessWatch: return "WA";
    }
    return "BP";
}

namespace {

std::uint8_t StopKinds(EntryKind kind) {
    switch (kind) {
    case EntryKind::Breakpoint: return StopTable::Code;
    case EntryKind::ReadWatch: return StopTable::Read;
    case EntryKind::WriteWatch: return StopTable::Write;
    case EntryKind::AccessWatch: return StopTable::Read | StopTable::Write;
    }
    return 0;
}

// Compares the distance from the start, because the end of a range reaching FFFF does not fit in
// 16 bits: FFF0 with length 10 hex covers FFFF, as 0F is below 10. The first test keeps the
// difference from going negative.
bool Covers(const WatchEntry& entry, std::uint16_t address) {
    return address >= entry.address && static_cast<std::uint32_t>(address - entry.address) < entry.length;
}

} // namespace

EntryAdded WatchList::Add(const EntryRequest& request, const SymbolTable& symbols) {
    WatchEntry entry;
    entry.kind = request.kind;
    entry.owner = request.owner;
    entry.address = request.address;
    // Cuts a range at the top of memory instead of letting it wrap to 0000: from FFF0 a length of
    // 20 hex becomes 10 hex.
    const std::uint32_t room = 0x10000u - request.address;
    entry.length =
        request.kind == EntryKind::Breakpoint ? 1 : std::clamp<std::uint32_t>(request.length, 1, room);
    entry.logOnly = request.logOnly;
    if (!request.condition.empty()) {
        const ExpressionScope scope =
            request.kind == EntryKind::Breakpoint ? ExpressionScope::Plain : ExpressionScope::Watch;
        auto compiled = Expression::Compile(request.condition, symbols, scope);
        // A refused condition returns before a number is used up or the version changes, so the
        // list stays as it was.
        if (auto* error = std::get_if<ExpressionError>(&compiled)) return EntryAdded{0, *error};
        entry.condition = std::move(std::get<Expression>(compiled));
        entry.conditionText = std::string(request.condition);
    }
    entry.number = nextNumber++;
    entries.push_back(std::move(entry));
    ++version;
    return EntryAdded{entries.back().number, std::nullopt};
}

bool WatchList::Remove(int number) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [number](const WatchEntry& entry) { return entry.number == number; });
    if (found == entries.end()) return false;
    entries.erase(found);
    ++version;
    return true;
}

void WatchList::RemoveAll(EntryOwner owner) {
    std::erase_if(entries, [owner](const WatchEntry& entry) { return entry.owner == owner; });
    ++version;
}

void WatchList::Clear() {
    entries.clear();
    opcodeStops = OpcodeStops{};
    nextNumber = 1;
    lastFired.reset();
    unreported = false;
    logged.clear();
    ++version;
}

void WatchList::MarkStops(StopTable& stops) const {
    for (const WatchEntry& entry : entries)
        stops.Mark(entry.address, entry.length, StopKinds(entry.kind));
    // Flags already set in the table stay set; this list can only turn them on.
    stops.stopAtBrk = stops.stopAtBrk || opcodeStops.brk;
    stops.stopAtUndefined = stops.stopAtUndefined || opcodeStops.undefined;
}

void WatchList::SetOpcodeStops(const OpcodeStops& stops) {
    opcodeStops = stops;
    ++version;
}

// Returns whether the run is to stop. A log-only entry counts its hit but leaves the last stop
// alone.
bool WatchList::Fire(WatchEntry& entry, const EntryFired& fired) {
    ++entry.hits;
    if (entry.logOnly) {
        logged.push_back(fired);
        return false;
    }
    lastFired = fired;
    unreported = true;
    return true;
}

std::optional<EntryFired> WatchList::CheckCode(const Machine& machine) {
    const std::uint16_t pc = machine.state.PC;
    std::optional<EntryFired> stop;
    for (WatchEntry& entry : entries) {
        if (entry.kind != EntryKind::Breakpoint || entry.address != pc) continue;
        if (entry.condition && !entry.condition->Holds(machine)) continue;
        const EntryFired fired{entry.number, entry.kind, pc, pc, 0, false, std::nullopt};
        // The loop goes on after the first stop, so that other entries at this PC still count
        // their hits and log.
        if (Fire(entry, fired) && !stop) stop = fired;
    }
    const std::uint8_t opcode = machine.memory[pc];
    // Looked at only when no breakpoint stopped, so a breakpoint set on a BRK is the one reported.
    // A log-only entry there does not hold the opcode stop back.
    if (!stop &&
        ((opcodeStops.brk && opcode == 0x00) || (opcodeStops.undefined && IsUndefinedOpcode(opcode)))) {
        stop = EntryFired{0, EntryKind::Breakpoint, pc, pc, 0, false, opcode};
        ++opcodeStopsFired;
        unreported = true;
    }
    // With several stops Fire left the last one in lastFired; this puts the first back, so that
    // TakeUnreported agrees with the value returned.
    if (stop) lastFired = stop;
    return stop;
}

std::optional<EntryFired> WatchList::CheckAccesses(Machine& machine) {
    std::optional<EntryFired> stop;
    const WatchedAccess* accesses = machine.WatchedAccessesBegin();
    for (std::size_t index = 0; index < machine.WatchedAccessCount(); ++index) {
        const WatchedAccess& access = accesses[index];
        for (WatchEntry& entry : entries) {
            const std::uint8_t wanted = access.write ? StopTable::Write : StopTable::Read;
            if ((StopKinds(entry.kind) & wanted) == 0 || !Covers(entry, access.address)) continue;
            if (entry.condition && !entry.condition->Holds(machine, {access.address, access.value})) continue;
            const EntryFired fired{entry.number, entry.kind,   access.instruction, access.address,
                                   access.value, access.write, std::nullopt};
            if (Fire(entry, fired) && !stop) stop = fired;
        }
    }
    // Left in place, the same accesses would be tested again at the next call and their hits
    // counted twice.
    machine.ClearWatchedAccesses();
    if (stop) lastFired = stop;
    return stop;
}

std::optional<EntryFired> WatchList::TakeUnreported() {
    if (!unreported) return std::nullopt;
    unreported = false;
    return lastFired;
}

std::vector<EntryFired> WatchList::TakeLogged() {
    return std::exchange(logged, {});
}

std::string FiredText(const EntryFired& fired) {
    std::string text = "Stopped by ";
    // An opcode stop carries the kind Breakpoint and the number 0, so it has to be told apart by
    // its opcode first.
    if (fired.opcode) {
        text += *fired.opcode == 0x00 ? std::string("BRK") : "the undefined opcode " + Hex(*fired.opcode, 2);
        return text + " at " + Hex(fired.instruction, 4);
    }
    text += EntryKindName(fired.kind);
    text += ' ' + std::to_string(fired.number);
    if (fired.kind != EntryKind::Breakpoint) {
        text += ": " + Hex(fired.address, 4) + (fired.write ? " written with " : " read as ") +
                Hex(fired.value, 2);
    }
    text += " at " + Hex(fired.instruction, 4);
    return text;
}

} // namespace corvel
