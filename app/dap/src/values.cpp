// Values as the protocol front end writes and reads them.
#include "corvel/dap/values.h"

#include "corvel/core/text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace corvel::dap {

namespace {

// A digit's place in this string is its value, so the encoder indexes it and the decoder searches
// it; the order must stay as it is.
constexpr std::string_view Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The whole text has to be digits of `base`: empty text, a stray character after the digits or a
// value beyond 32 bits gives none.
std::optional<std::uint32_t> Parse(std::string_view text, int base) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::string HexByte(std::uint8_t value) {
    std::string text = "$";
    AppendHex(text, value, 2);
    return text;
}

std::string HexWord(std::uint16_t value) {
    std::string text = "$";
    AppendHex(text, value, 4);
    return text;
}

// ReadReference reads this form back, so the two must change together.
std::string AddressReference(std::uint16_t address) {
    std::string text = "0x";
    AppendHex(text, address, 4);
    return text;
}

// Between three and six characters leaves one to four digits after the prefix, so the value cannot
// pass 0xFFFF and the narrowing below loses nothing.
std::optional<std::uint16_t> ReadReference(std::string_view text) {
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    text.remove_prefix(2);
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return std::nullopt;
    const auto value = Parse(text, 16);
    return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

// Hexadecimal unless "#" comes first: "10" and "$10" are 16, "#10" is 10. One prefix at most is
// removed, so "#$10" fails on its "$". A value above `limit` is refused, not cut down to fit.
std::optional<std::uint16_t> ReadNumber(std::string_view text, std::uint16_t limit) {
    int base = 16;
    if (text.substr(0, 1) == "#") {
        base = 10;
        text.remove_prefix(1);
    } else if (text.substr(0, 1) == "$") {
        text.remove_prefix(1);
    } else if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") {
        text.remove_prefix(2);
    }
    // from_chars would take a sign; a number here has none.
    if (text.empty() || text.size() > 8 || text[0] == '-' || text[0] == '+') return std::nullopt;
    const auto value = Parse(text, base);
    if (!value || *value > limit) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// Only spaces separate the values, each read by ReadNumber, so "1F #10" gives $1F and $0A. One bad
// value refuses the whole text.
std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view text, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    while (true) {
        const std::size_t begin = text.find_first_not_of(' ');
        if (begin == std::string_view::npos) break;
        text.remove_prefix(begin);
        // The last value has no space after it; `find` then gives npos, which the minimum turns
        // into the rest of the text.
        const std::size_t end = std::min(text.find(' '), text.size());
        const auto value = ReadNumber(text.substr(0, end), 0xFF);
        // The count is checked before the byte is added, so exactly `limit` values pass and one
        // more refuses the text.
        if (!value || bytes.size() == limit) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*value));
        text.remove_prefix(end);
    }
    // Text that is empty or all spaces is none, so a caller that gets a vector has at least one
    // byte.
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Each started group of three bytes takes four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Bytes absent from the last group count as zero bits. The single byte $4D makes $4D0000,
        // whose first two digits are 19 (T) and 16 (Q); padding completes "TQ==".
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                    (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u) |
                                    (left > 2 ? bytes[i + 2] : 0u);
        text += Base64Digits[group >> 18];
        text += Base64Digits[(group >> 12) & 0x3F];
        text += left > 1 ? Base64Digits[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? Base64Digits[group & 0x3F] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    // Padding is optional; with it, the text comes in whole groups of four.
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    if (padding > 2 || (padding > 0 && text.size() % 4 != 0)) return std::nullopt;
    text.remove_suffix(padding);
    // A single digit over carries six bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = Base64Digits.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        group = (group << 6 | static_cast<std::uint32_t>(digit)) & 0xFFFFFF;
        bits += 6;
        // A byte is taken as soon as eight bits wait; the cast drops older bits still in `group`.
        // For "TQ", 19 * 64 + 16 = 1232 holds 12 bits, and 1232 >> 4 is $4D. The four bits left
        // over are dropped.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return bytes;
}

bool HitCondition::Stops(std::uint64_t hit) const {
    switch (test) {
    case Test::Equal: return hit == count;
    case Test::NotEqual: return hit != count;
    case Test::AtLeast: return hit >= count;
    case Test::More: return hit > count;
    case Test::AtMost: return hit <= count;
    case Test::Less: return hit < count;
    // The remainder needs a count other than zero, which ReadHitCondition ensures for the
    // conditions it reads.
    case Test::Every: return hit % count == 0;
    }
    return true;
}

std::optional<HitCondition> ReadHitCondition(std::string_view text) {
    const auto skipBlanks = [&text] {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
    };
    skipBlanks();
    // The longer operators first, so that ">=" is not read as ">".
    static constexpr std::pair<std::string_view, HitCondition::Test> Operators[] = {
        {"==", HitCondition::Test::Equal},   {"!=", HitCondition::Test::NotEqual},
        {">=", HitCondition::Test::AtLeast}, {"<=", HitCondition::Test::AtMost},
        {">", HitCondition::Test::More},     {"<", HitCondition::Test::Less},
        {"%", HitCondition::Test::Every},    {"=", HitCondition::Test::Equal},
    };
    // A bare number keeps this test: "5" stops at the fifth hit alone.
    HitCondition condition{HitCondition::Test::Equal, 0};
    for (const auto& [name, test] : Operators) {
        if (!text.starts_with(name)) continue;
        condition.test = test;
        text.remove_prefix(name.size());
        break;
    }
    // Trimmed a second time for blanks between the operator and the number, as in ">= 5".
    skipBlanks();
    // Eighteen decimal digits fit in 64 bits, so the conversion below needs no overflow check.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos || text.size() > 18)
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), condition.count);
    if (condition.test == HitCondition::Test::Every && condition.count == 0) return std::nullopt;
    return condition;
}

std::optional<std::vector<MessagePiece>> ReadLogMessage(std::string_view text, std::string& why) {
    std::vector<MessagePiece> pieces;
    // Adds to the last piece while that is plain text; at the start or after an expression it
    // opens a new one.
    const auto literal = [&pieces](char c) {
        if (pieces.empty() || pieces.back().expression) pieces.push_back(MessagePiece{});
        pieces.back().text += c;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // A doubled brace stands for one brace of text and must be tested before the single ones:
        // "{{x}}" becomes the text "{x}".
        if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
            literal(c);
            ++at;
        } else if (c == '{') {
            // Searching for either brace refuses one opened inside an expression: "{a{b}" counts
            // as not closed. Positions in the messages count from 1.
            const std::size_t close = text.find_first_of("{}", at + 1);
            if (close == std::string_view::npos || text[close] != '}') {
                why = "the brace at " + std::to_string(at + 1) + " is not closed";
                return std::nullopt;
            }
            const std::string_view inside = text.substr(at + 1, close - at - 1);
            if (inside.find_first_not_of(" \t") == std::string_view::npos) {
                why = "the braces at " + std::to_string(at + 1) + " hold no expression";
                return std::nullopt;
            }
            pieces.push_back(MessagePiece{std::string(inside), true});
            // The loop's own step then moves past the closing brace.
            at = close;
        } else if (c == '}') {
            why = "the brace at " + std::to_string(at + 1) + " closes nothing";
            return std::nullopt;
        } else {
            literal(c);
        }
    }
    return pieces;
}

// Relies on the entries being sorted by address, as the binary search needs. The result is empty
// when no symbol lies at or below `address`, or when the nearest is more than `reach` bytes away.
std::string NearestLabel(const SymbolTable& symbols, std::uint16_t address, std::uint16_t reach) {
    const std::vector<Symbol>& entries = symbols.Entries();
    auto above =
        std::upper_bound(entries.begin(), entries.end(), address,
                         [](std::uint16_t value, const Symbol& symbol) { return value < symbol.address; });
    if (above == entries.begin()) return {};
    const Symbol& below = *std::prev(above);
    const auto distance = static_cast<std::uint16_t>(address - below.address);
    if (distance > reach) return {};
    // The first name at an address is the one the listing shows.
    const Symbol* first = symbols.At(below.address);
    const std::string& name = first ? first->name : below.name;
    // With START at $0300, address $0300 gives "START", $0312 gives "START+$12" and $0420 gives
    // "START+$0120", if `reach` allows.
    return distance == 0
               ? name
               : name + "+" +
                     (distance < 0x100 ? HexByte(static_cast<std::uint8_t>(distance)) : HexWord(distance));
}

} // namespace corvel::dap
