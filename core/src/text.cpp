// The shared text rules.
#include "corvel/core/text.h"

#include "corvel/core/machine.h"

#include <algorithm>
#include <limits>

namespace corvel {

namespace {

// Reads and writes numbers and compares names as text, folding only ASCII letters, so the locale
// plays no part. Number reading rests on one digit test and one scanner, which reports where it
// stopped; address parsing strips a prefix, then uses that stop position to refuse trailing text.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value of `c` as a digit of `base`, or -1.
constexpr int DigitValue(char c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (base == 16 && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f')
        value = LowerAscii(c) - 'a' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must match first, since std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

LeadingNumber ReadLeadingNumber(std::string_view text, unsigned base, bool hexPrefix) {
    LeadingNumber number;
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
    // The prefix counts only with a hex digit after it: "0xG" reads as the single digit 0 and ends
    // at the x.
    if (hexPrefix && base == 16 && at + 2 < text.size() && text[at] == '0' &&
        LowerAscii(text[at + 1]) == 'x' && DigitValue(text[at + 2], base) >= 0) {
        at += 2;
    }
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    for (; at < text.size() && DigitValue(text[at], base) >= 0; ++at) {
        ++number.digits;
        // Further digits are still consumed after saturation, so end lies past the whole number.
        // The 64-bit value holds at most 0xFFFFFFFF before each multiplication and cannot wrap.
        if (number.saturated) continue;
        number.value = number.value * base + static_cast<std::uint64_t>(DigitValue(text[at], base));
        if (number.value > largest) {
            number.saturated = true;
            number.value = largest;
        }
    }
    number.end = at;
    return number;
}

std::string Hex(std::uint32_t value, int digits, HexCase letters) {
    std::string text;
    AppendHex(text, value, digits, letters);
    return text;
}

std::string_view WithoutHexPrefix(std::string_view text) {
    if (text.substr(0, 1) == "$")
        text.remove_prefix(1);
    else if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")
        text.remove_prefix(2);
    return text;
}

std::optional<std::uint16_t> ParseAddress(std::string_view text) {
    text = WithoutHexPrefix(text);
    // The scanner would skip blanks and accept a sign, so the first character must already be a
    // digit. Four digits at most keep the value within 16 bits.
    if (text.empty() || text.size() > 4 || HexDigitValue(text.front()) < 0) return std::nullopt;
    const LeadingNumber number = ReadLeadingNumber(text, 16);
    if (number.end != text.size()) return std::nullopt;
    return static_cast<std::uint16_t>(number.value);
}

void AppendFlags(std::string& out, std::uint8_t status) {
    // Gathered first and appended once: the trace writes this on every line.
    char text[8];
    // Bit 7 comes first: status 0x81 gives its letter, six dots, then bit 0's letter.
    for (int bit = 7; bit >= 0; --bit)
        text[7 - bit] = (status >> bit) & 1 ? FlagLetter(bit) : '.';
    // The array has no terminating null, so the length is passed.
    out.append(text, sizeof text);
}

} // namespace corvel
