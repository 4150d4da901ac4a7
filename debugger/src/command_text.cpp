// The arguments of the commands beyond the table, read from the rest of the line as typed: words,
// values (numbers and symbols, with + and - between them), and ranges of memory.
#include "commands.h"
#include "corvel/core/text.h"

#include <algorithm>

namespace corvel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == ',';
}

bool AllHexDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return HexDigitValue(c) >= 0; });
}

// One term of a value: a number or a symbol's name.
std::optional<std::uint16_t> ReadTerm(std::string_view term, const SymbolTable& symbols, bool& wide,
                                      std::string& problem) {
    if (term.empty()) {
        problem = "A value is missing";
        return std::nullopt;
    }
    const bool marked = term[0] == '$' || term.starts_with("0X");
    const std::string_view digits = WithoutHexPrefix(term);
    if (marked || AllHexDigits(term)) {
        if (!AllHexDigits(digits) || digits.size() > 4) {
            problem = "Not a number of up to four hexadecimal digits: " + Excerpt(term);
            return std::nullopt;
        }
        if (digits.size() > 2) wide = true;
        return static_cast<std::uint16_t>(ReadLeadingNumber(digits, 16).value);
    }
    // A name that reads as a number is written with a dot before it.
    const std::string_view name = term[0] == '.' && AllHexDigits(term.substr(1)) ? term.substr(1) : term;
    const std::uint16_t address = symbols.FindSymbolValue(name);
    if (address == 0) {
        problem = "Unknown symbol " + Excerpt(name);
        return std::nullopt;
    }
    if (address > 0xFF) wide = true;
    return address;
}

} // namespace

std::string_view TakeWord(std::string_view& text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    const std::string_view word = text.substr(start, end - start);
    while (end < text.size() && IsBlank(text[end]))
        ++end;
    text.remove_prefix(end);
    return word;
}

std::optional<TypedValue> ReadTypedValue(std::string_view text, const SymbolTable& symbols,
                                         std::string& problem) {
    TypedValue result;
    std::uint32_t total = 0;
    bool subtract = false;
    std::size_t at = 0;
    while (true) {
        // A term runs to the next + or - that does not begin it.
        std::size_t end = at + 1;
        while (end < text.size() && text[end] != '+' && text[end] != '-')
            ++end;
        const auto term =
            ReadTerm(text.substr(at, std::min(end, text.size()) - at), symbols, result.wide, problem);
        if (!term) return std::nullopt;
        total = subtract ? total - *term : total + *term;
        if (end >= text.size()) break;
        subtract = text[end] == '-';
        at = end + 1;
        if (at >= text.size()) {
            problem = "A value is missing after " + std::string(1, text[end]);
            return std::nullopt;
        }
    }
    result.value = static_cast<std::uint16_t>(total);
    if (result.value > 0xFF) result.wide = true;
    return result;
}

std::optional<MemoryRange> ReadRange(std::string_view word, const SymbolTable& symbols,
                                     std::string& problem) {
    if (word.empty()) {
        problem = "An address is missing";
        return std::nullopt;
    }
    // addr, or addr followed by L and the length in hexadecimal; a symbol's name may itself hold
    // an L, so a whole name that is a symbol is an address.
    const std::size_t split = word.rfind('L');
    const bool wholeIsSymbol = symbols.FindSymbolValue(word) != 0 && !AllHexDigits(WithoutHexPrefix(word));
    if (split != std::string_view::npos && split > 0 && !wholeIsSymbol) {
        const std::string_view length = word.substr(split + 1);
        std::string startProblem;
        if (AllHexDigits(length)) {
            if (const auto start = ReadTypedValue(word.substr(0, split), symbols, startProblem)) {
                if (length.size() > 4) {
                    problem = "A length is at most FFFF: " + Excerpt(length);
                    return std::nullopt;
                }
                const auto count = static_cast<std::uint32_t>(ReadLeadingNumber(length, 16).value);
                if (count == 0) {
                    problem = "A length of 0 holds nothing";
                    return std::nullopt;
                }
                return MemoryRange{start->value, count};
            }
        }
    }
    const auto start = ReadTypedValue(word, symbols, problem);
    if (!start) return std::nullopt;
    // Without a length the range runs to the top of memory.
    return MemoryRange{start->value, 0x10000u - start->value};
}

std::string RangeText(const MemoryRange& range) {
    return Hex(range.start, 4) + "-" + Hex(static_cast<std::uint16_t>(range.start + range.length - 1), 4);
}

std::string Excerpt(std::string_view text) {
    constexpr std::size_t Limit = 24;
    if (text.size() <= Limit) return std::string(text);
    return std::string(text.substr(0, Limit - 3)) + "...";
}

std::string CountText(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void AppendNearestSymbol(std::string& out, const SymbolTable& symbols, std::uint16_t address) {
    // The last symbol at or below the address, within a page of it.
    const std::vector<Symbol>& entries = symbols.Entries();
    const auto after = std::ranges::upper_bound(entries, address, {}, &Symbol::address);
    if (after == entries.begin()) return;
    const Symbol& nearest = *std::prev(after);
    const unsigned offset = address - nearest.address;
    if (offset > 0xFF) return;
    out += nearest.name;
    if (offset != 0) {
        out += "+$";
        AppendHex(out, offset, 1);
    }
}

} // namespace corvel
