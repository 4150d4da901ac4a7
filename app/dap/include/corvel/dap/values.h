// How the protocol front end writes and reads the machine's values: addresses as memory and
// instruction references ("0x" and four hexadecimal digits), numbers as the debugger reads them,
// bytes in base64 as readMemory and writeMemory carry them, and the label nearest an address.
#pragma once

#include "corvel/debugger/symbols.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvel::dap {

// "0x0200".
std::string AddressReference(std::uint16_t address);
// A reference as AddressReference writes it: "0x" and one to four hexadecimal digits.
std::optional<std::uint16_t> ReadReference(std::string_view text);
// "$1F" for a byte, "$0200" for a word.
std::string HexByte(std::uint8_t value);
std::string HexWord(std::uint16_t value);

// A number as the debugger reads one: hexadecimal, "$" or "0x" before it allowed, or decimal after
// "#"; at most `limit`. None for anything else.
std::optional<std::uint16_t> ReadNumber(std::string_view text, std::uint16_t limit = 0xFFFF);
// A blank-separated list of at most `limit` byte values, each as ReadNumber reads it.
std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view text, std::size_t limit);

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// None when `text` is not base64 (padding optional, no blanks).
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// A breakpoint's hit condition: at which of the times it is reached (with its condition holding)
// it stops. Written "N" or "== N" (the Nth time only), "!= N", ">= N", "> N", "<= N", "< N", or
// "% N" (every Nth time), N decimal, blanks anywhere between.
struct HitCondition {
    enum class Test : std::uint8_t { Equal, NotEqual, AtLeast, More, AtMost, Less, Every };
    Test test = Test::AtLeast;
    std::uint64_t count = 1;
    // Whether the `hit`-th time (counted from 1) stops.
    bool Stops(std::uint64_t hit) const;
};
// None for anything else, or "% 0".
std::optional<HitCondition> ReadHitCondition(std::string_view text);

// A log message's pieces: text as it stands, and expressions written in braces ("total {[10]}"),
// whose values are put in their place; "{{" and "}}" stand for the braces themselves.
struct MessagePiece {
    std::string text;
    bool expression = false;
};
// None, with `why`, for a brace left open or closed alone, or braces with nothing in them.
std::optional<std::vector<MessagePiece>> ReadLogMessage(std::string_view text, std::string& why);

// The label at `address`, or the nearest one below it and the distance ("loop+$3"), if that
// lies within `reach` bytes; empty without one.
std::string NearestLabel(const SymbolTable& symbols, std::uint16_t address, std::uint16_t reach = 0x100);

} // namespace corvel::dap
