// The search commands: memory searched for bytes or text (MS) and two ranges compared (CM). Both
// read the memory image itself, as the listing does: no device handler runs, and the device page
// shows the bytes of the image under it. What they find is a long result, shown in the text view.
#include "commands.h"
#include "corvel/core/text.h"

namespace corvel {

namespace {

// The most lines a result lists; the heading still counts everything found.
constexpr std::size_t ResultLineLimit = 4096;
// The bytes a line of found places shows from its address on.
constexpr int ShownBytes = 8;

// Only the low 16 bits of the address are used, so callers may add an offset without a check:
// 0x10002 reads the byte at 0x0002.
std::uint8_t ImageByte(const Machine& machine, std::uint32_t address) {
    return machine.memory[static_cast<std::uint16_t>(address)];
}

// Folds the 26 ASCII letters alone; bytes from 0x80 up compare as they are.
char FoldCase(std::uint8_t byte) {
    return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

// What MS looks for: the bytes, and whether letters match in either case.
struct Pattern {
    std::string bytes;
    // Set for the quoted form only. Bytes typed as numbers must match exactly, so 41 doesn't find
    // 61.
    bool text = false;
};

// Reads one of two forms, told apart by the first character: a quoted text or a list of byte
// values. On a refusal the result is empty and the caller shows `problem` as its message.
std::optional<Pattern> ReadPattern(std::string_view rest, const SymbolTable& symbols, std::string& problem) {
    Pattern pattern;
    if (!rest.empty() && rest[0] == '"') {
        const std::size_t close = rest.find('"', 1);
        // The closing quote may be left out: `close` is then npos and substr takes everything
        // after the opening quote. With it, "ABC" has its close at 4 and gives the 3 characters
        // from 1.
        pattern.bytes = std::string(rest.substr(1, close == std::string_view::npos ? close : close - 1));
        pattern.text = true;
        if (close != std::string_view::npos && close + 1 < rest.size()) {
            problem = "Nothing may follow the text's closing quote";
            return std::nullopt;
        }
    } else {
        // Each TakeWord must shorten `rest`, which is what ends this loop.
        while (!rest.empty()) {
            const std::string_view word = TakeWord(rest);
            const auto value = ReadTypedValue(word, symbols, problem);
            if (!value) return std::nullopt;
            // A word gives exactly one byte. A larger value such as 0x1FF is refused, since the
            // cast below would quietly search for FF.
            if (value->value > 0xFF) {
                problem = "Not a byte: " + Excerpt(word);
                return std::nullopt;
            }
            pattern.bytes += static_cast<char>(value->value);
        }
    }
    // Reached by both forms: nothing typed after the range, or a pair of quotes with nothing
    // between. An empty pattern would match at every offset.
    if (pattern.bytes.empty()) {
        problem = "MS needs bytes or \"text\" to look for after the range";
        return std::nullopt;
    }
    return pattern;
}

bool MatchesAt(const Machine& machine, std::uint32_t address, const Pattern& pattern) {
    for (std::size_t k = 0; k < pattern.bytes.size(); ++k) {
        const std::uint8_t byte = ImageByte(machine, address + static_cast<std::uint32_t>(k));
        const auto wanted = static_cast<std::uint8_t>(pattern.bytes[k]);
        // Text folds both sides, so "hello" and "HELLO" find the same places.
        if (pattern.text ? FoldCase(byte) != FoldCase(wanted) : byte != wanted) return false;
    }
    return true;
}

// "0302  START+2        48 45 4C 4C 4F 00 00 00  HELLO...": a found place, its nearest symbol,
// and the bytes from there as hexadecimal and as characters.
std::string FoundLine(const Machine& machine, const SymbolTable& symbols, std::uint16_t address) {
    std::string line = Hex(address, 4) + "  ";
    const std::size_t labelStart = line.size();
    AppendNearestSymbol(line, symbols, address);
    // Pads the symbol column to 16 characters so the bytes line up. A longer label isn't cut; it
    // moves the bytes to the right.
    if (line.size() - labelStart < 16) line.append(16 - (line.size() - labelStart), ' ');
    std::string characters;
    // The count is fixed, so the bytes shown may go past the pattern and the range, and wrap to
    // 0x0000 at the top of memory.
    for (int k = 0; k < ShownBytes; ++k) {
        const std::uint8_t byte = ImageByte(machine, address + static_cast<std::uint32_t>(k));
        line += ' ';
        AppendHex(line, byte, 2);
        characters += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    return line + "  " + characters;
}

} // namespace

// The range word is taken off `rest` first, so ReadPattern sees only what follows it. Both are
// read before the scan starts, and a mistake in either ends the command with a message.
DebuggerResult SearchMemory(CommandContext& debugger, const CommandCall& call) {
    const SymbolTable& symbols = debugger.engine.Symbols();
    std::string_view rest = call.line.rest;
    std::string problem;
    const std::string_view rangeWord = TakeWord(rest);
    if (rangeWord.empty()) return debugger.Message("MS needs a range: MS addr[Llength] bytes... or \"text\"");
    const auto range = ReadRange(rangeWord, symbols, problem);
    if (!range) return debugger.Message(problem);
    const auto pattern = ReadPattern(rest, symbols, problem);
    if (!pattern) return debugger.Message(problem);
    const Machine& machine = debugger.machine;

    std::vector<std::string> lines;
    std::size_t found = 0;
    // A place counts when the whole pattern lies inside the range.
    for (std::uint32_t offset = 0; offset + pattern->bytes.size() <= range->length; ++offset) {
        // Offsets advance by one, so overlapping places count: 41 41 is found twice in 41 41 41.
        // The address stays 32 bits wide here and is cut to 16 when read or listed.
        const std::uint32_t address = range->start + offset;
        if (!MatchesAt(machine, address, *pattern)) continue;
        // Counting goes on past the limit, so the heading can give the true total while the list
        // stays bounded.
        if (++found <= ResultLineLimit)
            lines.push_back(FoundLine(machine, symbols, static_cast<std::uint16_t>(address)));
    }
    if (found == 0) return debugger.Message("Not found in " + RangeText(*range));
    std::string heading = "MS " + std::string(call.line.rest) + ": found " +
                          CountText(found, "time", "times") + " in " + RangeText(*range);
    if (found > ResultLineLimit) heading += ", the first " + std::to_string(ResultLineLimit) + " listed";
    // The heading goes in last because it needs the final count; it and the blank line come on top
    // of the line limit.
    lines.insert(lines.begin(), {heading, ""});
    return debugger.ShowLongResult(std::move(lines));
}

DebuggerResult CompareMemory(CommandContext& debugger, const CommandCall& call) {
    const SymbolTable& symbols = debugger.engine.Symbols();
    std::string_view rest = call.line.rest;
    std::string problem;
    const std::string_view rangeWord = TakeWord(rest);
    const std::string_view otherWord = TakeWord(rest);
    // Both words are taken before either is read, so a missing second address gets the usage
    // message and not a complaint about the range.
    if (otherWord.empty())
        return debugger.Message("CM needs a range and a second address: CM addr[Llength] addr2");
    if (!rest.empty())
        return debugger.Message("CM takes a range and one address; left over: " + Excerpt(rest));
    const auto range = ReadRange(rangeWord, symbols, problem);
    if (!range) return debugger.Message(problem);
    const auto other = ReadTypedValue(otherWord, symbols, problem);
    if (!other) return debugger.Message(problem);
    // The second range has no length of its own; it takes the first one's, so both are walked with
    // the same offset.
    const MemoryRange second{other->value, range->length};
    const Machine& machine = debugger.machine;

    std::vector<std::string> lines;
    std::size_t differences = 0;
    for (std::uint32_t offset = 0; offset < range->length; ++offset) {
        const std::uint8_t a = ImageByte(machine, range->start + offset);
        const std::uint8_t b = ImageByte(machine, second.start + offset);
        if (a == b) continue;
        // Further differences are still counted, but no line is built for them.
        if (++differences > ResultLineLimit) continue;
        const auto first = static_cast<std::uint16_t>(range->start + offset);
        std::string line = Hex(first, 4) + ": " + Hex(a, 2) + "   " +
                           Hex(static_cast<std::uint16_t>(second.start + offset), 4) + ": " + Hex(b, 2) +
                           "   ";
        // The symbol named is the one nearest the address in the first range, not the second.
        AppendNearestSymbol(line, symbols, first);
        lines.push_back(std::move(line));
    }
    const std::string ranges = RangeText(*range) + " and " + RangeText(second);
    if (differences == 0) return debugger.Message("No differences: " + ranges + " hold the same bytes");
    std::string heading = "CM " + ranges + ": " + CountText(differences, "byte differs", "bytes differ");
    if (differences > ResultLineLimit)
        heading += ", the first " + std::to_string(ResultLineLimit) + " listed";
    lines.insert(lines.begin(), {heading, ""});
    return debugger.ShowLongResult(std::move(lines));
}

} // namespace corvel
