// Small text rules every layer shares: ASCII comparisons without regard to letter case, the
// reading of a number at the start of a text field as the dialogs, the settings file and the
// debugger read them, hexadecimal digits written and read, the address a person types, and the
// status register's flags as a line of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// True when `a` and `b` are equal, ASCII letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// True when `text` starts with `prefix`, ASCII letters compared without regard to case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// A number read from the start of a field.
struct LeadingNumber {
    std::uint64_t value = 0; // the digits' value, at most 2^32 - 1 (see saturated)
    bool negative = false;   // a minus sign stood before the digits
    bool saturated = false;  // the digits stood for more than 2^32 - 1
    std::size_t digits = 0;  // how many digits were read
    std::size_t end = 0;     // where reading stopped

    // The value as a 32-bit pattern: a minus negates modulo 2^32.
    std::uint32_t Bits() const {
        const auto magnitude = static_cast<std::uint32_t>(value);
        return negative ? 0u - magnitude : magnitude;
    }
};

// Reads a number from the start of `text`: leading blanks, an optional sign, then digits of `base`
// (10 or 16) up to the first other character; with `hexPrefix`, a "0x" before hexadecimal digits
// is skipped. No digits give 0.
LeadingNumber ReadLeadingNumber(std::string_view text, unsigned base, bool hexPrefix = false);

// The value of `c` as a hexadecimal digit, either letter case, or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The letters of hexadecimal digits: upper case wherever the machine's addresses and bytes are
// shown; the trace's register part is lower case.
enum class HexCase : std::uint8_t { Upper, Lower };

// Appends `value` in hexadecimal with at least `digits` digits (1-8), zeros before it, and more
// when the value needs them: what "%0*X" prints. Inline, as the trace writes a line per step.
inline void AppendHex(std::string& out, std::uint32_t value, int digits, HexCase letters = HexCase::Upper) {
    const char* alphabet = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    while (digits < 8 && (value >> (4 * digits)) != 0)
        ++digits;
    for (int digit = digits - 1; digit >= 0; --digit)
        out += alphabet[(value >> (4 * digit)) & 0xF];
}
// The same as a text of its own.
std::string Hex(std::uint32_t value, int digits, HexCase letters = HexCase::Upper);

// `text` without the "$", "0x" or "0X" that may mark it as hexadecimal.
std::string_view WithoutHexPrefix(std::string_view text);
// An address as a person types it on the command line or in a dialog: 1-4 hexadecimal digits,
// with or without 0x or $ before them, and nothing else.
std::optional<std::uint16_t> ParseAddress(std::string_view text);

// Appends the status register as the registers line and the trace show it: from bit 7 down the
// letter of each set bit (FlagLetters), a dot for each clear one, "..R.....".
void AppendFlags(std::string& out, std::uint8_t status);

} // namespace corvel
