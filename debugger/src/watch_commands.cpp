// The commands over the engine's BP, WR and WW entries: made (BP, WR, WW, each reading the rest of
// its line as typed: an address or range, then IF and a condition), listed (BL) and deleted (BK).
#include "commands.h"
#include "corvel/core/text.h"

#include <charconv>

namespace corvel {

namespace {

constexpr std::string_view MessageNoEntries = "There are no BP, WR or WW entries.";
constexpr std::string_view MessageWhichEntries = "Which entries? BK n ... or BK *";

// `text` from `at` on, blanks left out at both ends; `at` moves to where the kept part begins.
std::string_view Trimmed(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::size_t end = text.size();
    while (end > at && text[end - 1] == ' ')
        --end;
    return text.substr(at, end - at);
}

// Where the word IF stands in `text` (between blanks or the ends), if it does.
std::optional<std::size_t> FindIf(std::string_view text) {
    for (std::size_t at = 0; at + 2 <= text.size(); ++at) {
        const bool before = at == 0 || text[at - 1] == ' ';
        const bool after = at + 2 == text.size() || text[at + 2] == ' ';
        if (before && after && (text[at] == 'I' || text[at] == 'i') &&
            (text[at + 1] == 'F' || text[at + 1] == 'f'))
            return at;
    }
    return std::nullopt;
}

// An address read as an expression evaluated now; none with `error` set when it is refused.
std::optional<std::uint16_t> AddressValue(CommandContext& debugger, std::string_view text,
                                          std::optional<ExpressionError>& error) {
    auto compiled = Expression::Compile(text, debugger.engine.Symbols());
    if (auto* fault = std::get_if<ExpressionError>(&compiled)) {
        error = *fault;
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(std::get<Expression>(compiled).Evaluate(debugger.machine));
}

struct Range {
    std::uint16_t address = 0;
    std::uint32_t length = 1;
};

// addr, or addr L length. The whole text is tried as an address first, so that a name with an L
// in it stays a name; then it is split at its last L.
std::optional<Range> ReadRange(CommandContext& debugger, std::string_view text, bool lengthAllowed,
                               std::optional<ExpressionError>& error) {
    if (const auto address = AddressValue(debugger, text, error)) return Range{*address, 1};
    if (!lengthAllowed) return std::nullopt;
    const std::size_t split = text.find_last_of("Ll");
    if (split == std::string_view::npos || split == 0) return std::nullopt;
    std::optional<ExpressionError> splitError;
    const auto address = AddressValue(debugger, text.substr(0, split), splitError);
    if (!address) return std::nullopt;
    auto compiled = Expression::Compile(text.substr(split + 1), debugger.engine.Symbols());
    if (auto* fault = std::get_if<ExpressionError>(&compiled)) {
        error = ExpressionError{fault->problem, fault->position + split + 1};
        return std::nullopt;
    }
    const std::int64_t length = std::get<Expression>(compiled).Evaluate(debugger.machine);
    if (length < 1) {
        error = ExpressionError{"the length must be 1 or more", split + 2};
        return std::nullopt;
    }
    return Range{*address, static_cast<std::uint32_t>(std::min<std::int64_t>(length, 0x10000))};
}

std::string RangeText(const WatchEntry& entry) {
    std::string text = Hex(entry.address, 4);
    if (entry.kind != EntryKind::Breakpoint && entry.length != 1) {
        text += 'L';
        AppendHex(text, entry.length, 4);
    }
    return text;
}

DebuggerResult ExpressionFault(CommandContext& debugger, const ExpressionError& error, std::size_t at) {
    return debugger.Message("Expression: " + error.Text(at));
}

} // namespace

DebuggerResult SetEntry(CommandContext& debugger, const CommandCall& call) {
    const std::string_view line = call.text;
    const std::size_t restAt = RestOfLine(line);
    const std::string_view rest = line.substr(restAt);
    const auto ifAt = FindIf(rest);
    std::size_t rangeAt = 0;
    const std::string_view rangeText = Trimmed(rest.substr(0, ifAt.value_or(rest.size())), rangeAt);
    std::size_t conditionAt = ifAt ? *ifAt + 2 : rest.size();
    const std::string_view condition = Trimmed(rest, conditionAt);

    EntryRequest request;
    request.kind = call.row.name == "BP"   ? EntryKind::Breakpoint
                   : call.row.name == "WR" ? EntryKind::ReadWatch
                                           : EntryKind::WriteWatch;
    if (rangeText.empty()) {
        // A breakpoint without an address is set at PC, as B sets one.
        if (request.kind != EntryKind::Breakpoint)
            return ExpressionFault(debugger, {"address expected", 1}, restAt + rangeAt);
        request.address = debugger.machine.state.PC;
    } else {
        std::optional<ExpressionError> error;
        const auto range = ReadRange(debugger, rangeText, request.kind != EntryKind::Breakpoint, error);
        if (!range) return ExpressionFault(debugger, *error, restAt + rangeAt);
        request.address = range->address;
        request.length = range->length;
    }
    if (ifAt && condition.empty())
        return ExpressionFault(debugger, {"condition expected after IF", *ifAt + 3}, restAt);
    request.condition = condition;
    const EntryAdded added = debugger.engine.AddEntry(request);
    if (added.error) return ExpressionFault(debugger, *added.error, restAt + conditionAt);
    const WatchEntry& entry = debugger.engine.Entries().back();
    debugger.commandArea.ShowText(std::string(call.row.name) + " " + std::to_string(added.number) +
                                  " set at " + RangeText(entry));
    return {};
}

DebuggerResult ListEntries(CommandContext& debugger, const CommandCall&) {
    const auto& entries = debugger.engine.Entries();
    if (entries.empty()) {
        debugger.commandArea.ShowText(MessageNoEntries);
        return {};
    }
    std::vector<std::string> lines;
    for (const WatchEntry& entry : entries) {
        std::string line = std::to_string(entry.number) + " " + std::string(EntryKindName(entry.kind)) + " " +
                           RangeText(entry);
        if (!entry.conditionText.empty()) line += " IF " + entry.conditionText;
        line += "  hits " + std::to_string(entry.hits);
        if (entry.owner == EntryOwner::Adapter) line += " (debug adapter)";
        if (entry.logOnly) line += " (logs, does not stop)";
        lines.push_back(std::move(line));
    }
    return debugger.ShowLongResult(std::move(lines));
}

DebuggerResult DeleteEntries(CommandContext& debugger, const CommandCall& call) {
    const std::string_view rest = call.text.substr(RestOfLine(call.text));
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < rest.size();) {
        at = rest.find_first_not_of(" ,", at);
        if (at == std::string_view::npos) break;
        const std::size_t end = std::min(rest.find_first_of(" ,", at), rest.size());
        words.push_back(rest.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return debugger.Message(MessageWhichEntries);
    std::string missing;
    for (const std::string_view word : words) {
        if (word == "*") {
            debugger.engine.EntryList().RemoveAll(EntryOwner::Commands);
            continue;
        }
        // Entry numbers are counted in decimal, as BL shows them.
        int number = 0;
        const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), number);
        if (fault != std::errc{} || end != word.data() + word.size() ||
            !debugger.engine.RemoveEntry(number)) {
            if (!missing.empty()) missing += ' ';
            missing += word;
        }
    }
    if (!missing.empty()) return debugger.Message("No such entry: " + missing);
    return {};
}

} // namespace corvel
