// Small text rules every layer shares: ASCII comparisons without regard to letter case, and the
// reading of a number at the start of a text field as the dialogs, the settings file and the
// debugger read them.
#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace corvel
