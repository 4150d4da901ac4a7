// The client's breakpoints, each made of the engine's BP, WR and WW entries (owned by the adapter,
// so the debugger's own entries stay apart): on source lines, on labels, on addresses, and on data
// read, written or both. Their conditions are the engine's (read once, asked only where the
// machine reaches them, at full speed); a hit condition and a log message are the adapter's: the
// machine stops at the entry, the adapter counts the hit or sends the message, and runs it on.
#include "arguments.h"
#include "corvel/core/text.h"
#include "corvel/debugger/expression.h"
#include "session.h"

#include <algorithm>

namespace corvel::dap {

namespace {

// A data breakpoint's id: the address, and the length after a slash when it is more than a byte.
std::string DataId(std::uint16_t address, std::uint32_t length) {
    // Sixteen bytes at $0200 give "0x0200/16", a single byte there just "0x0200"; ReadDataId takes
    // both apart again.
    return AddressReference(address) + (length > 1 ? "/" + std::to_string(length) : "");
}

// Reverses DataId: "0x0200/16" gives 0x0200 and 16, and without a slash the length is 1.
std::optional<std::pair<std::uint16_t, std::uint32_t>> ReadDataId(const std::string& id) {
    const std::size_t slash = id.find('/');
    const auto address = ReadReference(id.substr(0, slash));
    if (!address) return std::nullopt;
    std::uint32_t length = 1;
    if (slash != std::string::npos) {
        const std::string count = id.substr(slash + 1);
        // Five digits are enough for 65536, the longest range, and with digits only std::stoul can
        // neither throw nor overflow.
        if (count.empty() || count.size() > 5 || count.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        length = static_cast<std::uint32_t>(std::stoul(count));
        // The range may end at $FFFF but not run past it: 0xFFF0 with 16 bytes reaches exactly
        // 0x10000 and passes, with 17 it is refused.
        if (length == 0 || *address + length > 0x10000) return std::nullopt;
    }
    return std::pair{*address, length};
}

} // namespace

// Works from the breakpoint's stored request alone, so RemakeBreakpoints can call it again and
// have labels, lines and conditions looked up anew. The caller must have a simulator and must have
// emptied `entries`. The answer stays unverified until every entry is in the engine.
json Session::MakeEntries(ClientBreakpoint& breakpoint) {
    DebugEngine& engine = Sim()->Engine();
    const json& given = breakpoint.given;
    json answer = {{"id", breakpoint.id}, {"verified", false}};
    // Answers for this one breakpoint, and the rest of the client's list goes on; a RequestError
    // thrown below leaves the whole list instead.
    const auto refuse = [&](const std::string& why) {
        answer["message"] = why;
        return answer;
    };
    if (!given.is_object()) return refuse("a breakpoint must be an object");

    // What the entries are to be: where, how long, of which kind.
    struct Place {
        std::uint16_t address;
        std::uint32_t length;
    };
    std::vector<Place> places;
    // Only a data breakpoint changes this; the other three kinds stop where an instruction is
    // reached.
    EntryKind kind = EntryKind::Breakpoint;
    switch (breakpoint.kind) {
    case ClientBreakpoint::Kind::Source: {
        const std::int64_t asked = RequiredInteger(given, "line", 0, INT32_MAX);
        // The line asked for is the answer if no place is found; otherwise the line actually used
        // replaces it below, so that the editor can move its mark.
        answer["line"] = asked;
        const LinePlace place = PlaceLine(breakpoint.key, asked);
        if (place.line == 0) return refuse(place.problem);
        answer["line"] = ClientLine(place.line);
        answer["source"] = breakpoint.source;
        // One line may have code in several places, and each range gets an entry at its first
        // address.
        for (const AddressRange& range : place.addresses)
            places.push_back({range.start, 1});
        break;
    }
    case ClientBreakpoint::Kind::Function: {
        const std::string name = RequiredString(given, "name");
        const SymbolTable& symbols = engine.Symbols();
        const std::uint16_t address = symbols.FindSymbolValue(name);
        // An address of 0 can mean an unknown name or a label that really is at $0000, so the
        // label at 0 is compared by name before the breakpoint is refused.
        if (!address && !(symbols.At(0) && EqualsIgnoringCase(symbols.At(0)->name, name)))
            return refuse("there is no label " + name);
        places.push_back({address, 1});
        break;
    }
    case ClientBreakpoint::Kind::Instruction: {
        const std::string reference = RequiredString(given, "instructionReference");
        const auto base = ReadReference(reference);
        if (!base) return refuse("'instructionReference' must be 0x and four hexadecimal digits");
        // Summed in 64 bits so that an offset cannot wrap round the address space: 0x0010 with
        // offset -32 is -16 and is refused below, not taken for $FFF0.
        const std::int64_t address = *base + OptionalInteger(given, "offset", 0, -0x10000, 0x10000);
        if (address < 0 || address > 0xFFFF) return refuse("the address lies outside $0000-$FFFF");
        places.push_back({static_cast<std::uint16_t>(address), 1});
        break;
    }
    case ClientBreakpoint::Kind::Data: {
        const auto id = ReadDataId(RequiredString(given, "dataId"));
        if (!id) return refuse("the dataId is not one dataBreakpointInfo gave");
        const std::string access = OptionalString(given, "accessType").value_or("write");
        kind = access == "read"        ? EntryKind::ReadWatch
               : access == "write"     ? EntryKind::WriteWatch
               : access == "readWrite" ? EntryKind::AccessWatch
                                       : throw RequestError("'accessType' must be read, write or readWrite");
        places.push_back({id->first, id->second});
        break;
    }
    }
    // An empty hit condition counts as none, and so does an empty log message below.
    if (const auto hit = OptionalString(given, "hitCondition"); hit && !hit->empty()) {
        breakpoint.hitCondition = ReadHitCondition(*hit);
        if (!breakpoint.hitCondition)
            return refuse("the hit condition " + *hit + " is not N, == N, != N, >= N, > N, <= N, < N or % N");
    }
    if (const auto message = OptionalString(given, "logMessage"); message && !message->empty()) {
        std::string why;
        breakpoint.log = ReadLogMessage(*message, why);
        if (!breakpoint.log) return refuse("the log message: " + why);
        for (const MessagePiece& piece : *breakpoint.log) {
            if (!piece.expression) continue;
            // Compiled here only to report a mistake while the client is setting the breakpoint;
            // the result is dropped, and LogText compiles the piece again when it is reached.
            auto compiled = Expression::Compile(piece.text, engine.Symbols());
            if (const auto* error = std::get_if<ExpressionError>(&compiled))
                return refuse("the log message's {" + piece.text + "}: " + error->Text());
        }
    }
    const std::string condition = OptionalString(given, "condition").value_or("");
    // All places share the kind, the condition and the adapter as owner. That owner is how
    // TakeEntryStop tells them from entries typed in the debugger.
    for (const Place& place : places) {
        EntryRequest entry;
        entry.kind = kind;
        entry.address = place.address;
        entry.length = place.length;
        entry.condition = condition;
        entry.owner = EntryOwner::Adapter;
        const EntryAdded added = engine.AddEntry(entry);
        if (added.error) {
            // All or nothing: if one place is refused, the entries already made for earlier places
            // go too, so an unverified breakpoint leaves none in the engine.
            for (const int number : breakpoint.entries)
                engine.RemoveEntry(number);
            breakpoint.entries.clear();
            return refuse("the condition: " + added.error->Text());
        }
        breakpoint.entries.push_back(added.number);
        // The count starts at zero, so the entry's first hit shows up as new in TakeEntryStop.
        entryHitsSeen[added.number] = 0;
    }
    answer["verified"] = true;
    // The answer has room for one address, so a line with several places reports its first. A data
    // breakpoint has no instruction to name.
    if (kind == EntryKind::Breakpoint)
        answer["instructionReference"] = AddressReference(places.front().address);
    return answer;
}

// The protocol sends the full list each time, so the old set goes and a new one is made, with one
// answer for each item in the order given. An empty list therefore just clears the set.
json Session::ReplaceBreakpoints(ClientBreakpoint::Kind kind, const json& source, const json& given) {
    Simulator* simulator = Sim();
    const std::string key =
        kind == ClientBreakpoint::Kind::Source && simulator ? MapFileName(source) : std::string();
    // The breakpoints of this kind (and file) go, with their entries.
    std::erase_if(clientBreakpoints, [&](const ClientBreakpoint& breakpoint) {
        // Source breakpoints are replaced file by file, the key being the mapped file name; the
        // other kinds have an empty key and are replaced as a whole.
        if (breakpoint.kind != kind || breakpoint.key != key) return false;
        for (const int number : breakpoint.entries) {
            // The engine's entry must go along with the breakpoint, or it would go on stopping the
            // machine with no breakpoint to own it.
            if (simulator) simulator->Engine().RemoveEntry(number);
            entryHitsSeen.erase(number);
        }
        return true;
    });
    json answers = json::array();
    for (const json& one : given) {
        ClientBreakpoint breakpoint;
        breakpoint.kind = kind;
        // A replaced breakpoint's number is not used again, so an event about an old id cannot be
        // taken for a new breakpoint.
        breakpoint.id = nextBreakpointId++;
        breakpoint.source = source;
        breakpoint.key = key;
        breakpoint.given = one;
        // Without a running pass the breakpoint is answered but not kept, so RemakeBreakpoints
        // will not bring it back.
        if (!simulator || !simulator->PassActive()) {
            answers.push_back(
                {{"id", breakpoint.id}, {"verified", false}, {"message", "no machine was launched"}});
            continue;
        }
        answers.push_back(MakeEntries(breakpoint));
        // Kept even when it was refused, so that RemakeBreakpoints can try it again, for instance
        // once its label exists.
        clientBreakpoints.push_back(std::move(breakpoint));
    }
    return answers;
}

// Places all kept breakpoints in an engine that has none of their entries: the old numbers are
// dropped without RemoveEntry, and all hit counts start again from zero. The ids stay, so each
// event updates a breakpoint the client already knows.
void Session::RemakeBreakpoints() {
    entryHitsSeen.clear();
    opcodeStopsSeen = 0;
    // The exception filters are handed over again as well, since they may have been chosen while
    // no pass was active.
    Sim()->Engine().EntryList().SetOpcodeStops(exceptionStops);
    for (ClientBreakpoint& breakpoint : clientBreakpoints) {
        breakpoint.entries.clear();
        breakpoint.hits = 0;
        SendEvent("breakpoint", {{"reason", "changed"}, {"breakpoint", MakeEntries(breakpoint)}});
    }
}

// Joins the pieces in order: "total {[10]}" becomes "total " followed by the value that [10] has
// now. The newline makes each message a line of its own in the client's console.
std::string Session::LogText(const std::vector<MessagePiece>& pieces) const {
    const Simulator& simulator = *Sim();
    std::string text;
    for (const MessagePiece& piece : pieces) {
        if (!piece.expression) {
            text += piece.text;
            continue;
        }
        // A piece that no longer compiles, say because its label is gone, adds nothing, and the
        // rest of the message is still sent.
        auto compiled = Expression::Compile(piece.text, simulator.DebuggerState().Symbols());
        if (const auto* expression = std::get_if<Expression>(&compiled))
            text += ValueText(*expression, expression->Evaluate(simulator.Hardware().machine));
    }
    return text + "\n";
}

// Finds out why the machine stopped by comparing the engine's running hit counts with those seen
// last time. None means that no entry and no opcode stop was reached. `freeRun` says that the
// machine was running freely, not stepping, and so may be sent on when nothing reached asks for a
// stop.
std::optional<Session::EntryStop> Session::TakeEntryStop(bool freeRun) {
    Simulator& simulator = *Sim();
    const DebugEngine& engine = simulator.Engine();
    // The entries reached since the last look.
    std::vector<std::pair<const WatchEntry*, std::uint64_t>> reached;
    for (const WatchEntry& entry : engine.Entries()) {
        std::uint64_t& seen = entryHitsSeen[entry.number];
        // An entry with 5 hits, 3 of them seen before, is taken as reached 2 times. The seen count
        // is then brought up to date, so no hit is counted twice.
        if (entry.hits > seen) reached.emplace_back(&entry, entry.hits - seen);
        seen = entry.hits;
    }
    EntryStop stop;
    bool stops = false;
    if (const std::uint64_t fired = engine.EntryList().OpcodeStopsFired(); fired != opcodeStopsSeen) {
        opcodeStopsSeen = fired;
        stops = true;
        // Stands only if no entry stops as well, since the loop below then writes its own reason
        // over it.
        stop.reason = "exception";
    }
    if (reached.empty() && !stops) return std::nullopt;
    for (const auto& [entry, times] : reached) {
        if (entry->owner != EntryOwner::Adapter) {
            // One of the debugger's own (BP, WR, WW typed in the window).
            stops = true;
            stop.reason = entry->kind == EntryKind::Breakpoint ? "breakpoint" : "data breakpoint";
            continue;
        }
        const int number = entry->number;
        // The engine knows only entry numbers, so the client's breakpoint is looked up by the
        // entry it holds. Several entries may lead to the same one.
        const auto owner =
            std::find_if(clientBreakpoints.begin(), clientBreakpoints.end(), [number](const auto& b) {
                return std::find(b.entries.begin(), b.entries.end(), number) != b.entries.end();
            });
        if (owner == clientBreakpoints.end()) continue;
        // Hits add up over all of the breakpoint's entries, so a line with two places has one
        // common count.
        owner->hits += times;
        // A log message is sent and never stops the machine by itself; another entry reached at
        // the same moment still can.
        if (owner->log) {
            SendEvent("output", {{"category", "console"}, {"output", LogText(*owner->log)}});
            continue;
        }
        // With "% 3" the third hit stops and the fourth does not. The hit was counted above, so a
        // pass that goes on still brings the next stop nearer.
        if (owner->hitCondition && !owner->hitCondition->Stops(owner->hits)) continue;
        stops = true;
        stop.reason = owner->kind == ClientBreakpoint::Kind::Data ? "data breakpoint" : "breakpoint";
        stop.hitIds.push_back(owner->id);
    }
    if (engine.LastFired()) stop.description = FiredText(*engine.LastFired());
    // Run comes only after all reached entries are dealt with, so log messages show the machine as
    // it was at the entry. `resumed` tells the caller that the machine is going again.
    if (!stops && freeRun) {
        // Nothing that stops was reached: the machine goes on as it went.
        simulator.Run();
        stop.resumed = true;
    } else if (!stops) {
        // While stepping, an entry that does not stop must not set the machine running; the stop
        // is reported as the step it was.
        stop.reason = "step";
    }
    return stop;
}

void Session::SetBreakpoints(const json& request, const json& arguments) {
    const json& source = OptionalObject(arguments, "source");
    Respond(request, {{"breakpoints", ReplaceBreakpoints(ClientBreakpoint::Kind::Source, source,
                                                         OptionalArray(arguments, "breakpoints"))}});
}

// There is no file to tell function breakpoints apart, so an empty object stands for the source
// and each request replaces them all.
void Session::SetFunctionBreakpoints(const json& request, const json& arguments) {
    Respond(request, {{"breakpoints", ReplaceBreakpoints(ClientBreakpoint::Kind::Function, json::object(),
                                                         OptionalArray(arguments, "breakpoints"))}});
}

void Session::SetInstructionBreakpoints(const json& request, const json& arguments) {
    Respond(request, {{"breakpoints", ReplaceBreakpoints(ClientBreakpoint::Kind::Instruction, json::object(),
                                                         OptionalArray(arguments, "breakpoints"))}});
}

void Session::SetDataBreakpoints(const json& request, const json& arguments) {
    Respond(request, {{"breakpoints", ReplaceBreakpoints(ClientBreakpoint::Kind::Data, json::object(),
                                                         OptionalArray(arguments, "breakpoints"))}});
}

void Session::SetExceptionBreakpoints(const json& request, const json& arguments) {
    // The exceptions are two opcode stops of the engine: BRK and the undefined opcodes.
    OpcodeStops stops;
    json answers = json::array();
    // Gives one answer for each filter, known or not, so that the answers match the request's
    // order: first `filters`, then `filterOptions`.
    const auto take = [&](const json& filter) {
        const std::string name = filter.is_string() ? filter.get<std::string>() : std::string();
        if (name == "brk" || name == "undefined") {
            (name == "brk" ? stops.brk : stops.undefined) = true;
            answers.push_back({{"verified", true}});
        } else {
            answers.push_back({{"verified", false}, {"message", "corvel has no exception filter " + name}});
        }
    };
    for (const json& filter : OptionalArray(arguments, "filters"))
        take(filter);
    // An option that is not an object, or has no filterId, becomes null, then an empty name, and
    // is answered as unknown.
    for (const json& option : OptionalArray(arguments, "filterOptions"))
        take(option.is_object() ? option.value("filterId", json()) : json());
    // The set was built from nothing, so a filter left out is now off. It is stored even without a
    // machine, and RemakeBreakpoints hands it on later.
    exceptionStops = stops;
    if (Simulator* simulator = Sim(); simulator && simulator->PassActive())
        simulator->Engine().EntryList().SetOpcodeStops(stops);
    Respond(request, {{"breakpoints", std::move(answers)}});
}

void Session::DataBreakpointInfo(const json& request, const json& arguments) {
    Simulator* simulator = Sim();
    if (!simulator || !simulator->PassActive())
        return Refuse(request, "dataBreakpointInfo: no machine was launched");
    const std::string name = RequiredString(arguments, "name");
    const std::int64_t reference = OptionalInteger(arguments, "variablesReference", 0, 0, INT32_MAX);
    const bool asAddress = OptionalBool(arguments, "asAddress", false);
    const std::int64_t bytes = OptionalInteger(arguments, "bytes", 1, 1, 0x10000);
    const json accessTypes = json::array({"read", "write", "readWrite"});
    // A null dataId is the protocol's way to say that something cannot be watched. It is a normal
    // answer, with the reason as its description, and not an error.
    const auto none = [&](const std::string& why) {
        Respond(request, {{"dataId", nullptr}, {"description", why}});
    };
    std::optional<std::pair<std::uint16_t, std::uint32_t>> place;
    if (reference != 0 && !asAddress) {
        // A variable: a byte, a row of 16 or a symbol's byte can be watched; a register cannot.
        place = WatchableVariable(reference, name);
        if (!place) return none(name + " is not memory: only bytes can be watched");
    } else {
        // An expression (an address with asAddress), watched for `bytes` bytes.
        auto compiled = Expression::Compile(name, simulator->Engine().Symbols());
        if (const auto* error = std::get_if<ExpressionError>(&compiled))
            return none(name + ": " + error->Text());
        // Evaluated once, now: the watch stays on the address this gives even if the expression's
        // value changes later.
        const std::int64_t value = std::get<Expression>(compiled).Evaluate(simulator->Hardware().machine);
        if (value < 0 || value > 0xFFFF) return none(name + " is no address from $0000 to $FFFF");
        const auto address = static_cast<std::uint16_t>(value);
        // The length is cut at the end of memory: 32 bytes asked for at $FFF0 become 0x10000 -
        // 0xFFF0 = 16, which ReadDataId accepts.
        place =
            std::pair{address, static_cast<std::uint32_t>(std::min<std::int64_t>(bytes, 0x10000 - address))};
    }
    // The last address is inclusive: 16 bytes from $0200 read as "$0200-$020F".
    const std::string range = place->second > 1
                                  ? HexWord(place->first) + "-" +
                                        HexWord(static_cast<std::uint16_t>(place->first + place->second - 1))
                                  : HexWord(place->first);
    // The client sends this id back in setDataBreakpoints, where MakeEntries reads it with
    // ReadDataId; it holds all that is needed, so nothing is remembered here.
    Respond(request, {{"dataId", DataId(place->first, place->second)},
                      {"description", name + " (" + range + ")"},
                      {"accessTypes", accessTypes},
                      {"canPersist", false}});
}

} // namespace corvel::dap
