// The text rules every layer shares: hexadecimal as "%0*X" writes it, the address a person types,
// and the status register's flags as a line of text.
#include "corvel/core/text.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using corvel::HexCase;

std::string Printed(const char* format, int digits, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, digits, static_cast<unsigned>(value));
    return text;
}

// Every view that shows a byte or an address relies on this being exactly what printf writes:
// zeros before, never cut, more digits when the value needs them.
TEST(Text, HexWritesWhatPrintfWrites) {
    for (const std::uint32_t value :
         {0x0u, 0x7u, 0xA5u, 0x1FFu, 0xBEEFu, 0x1C0DEu, 0x80000000u, 0xFFFFFFFFu}) {
        for (const int digits : {1, 2, 3, 4, 8}) {
            EXPECT_EQ(corvel::Hex(value, digits), Printed("%0*X", digits, value)) << value << " " << digits;
            EXPECT_EQ(corvel::Hex(value, digits, HexCase::Lower), Printed("%0*x", digits, value))
                << value << " " << digits;
        }
    }
    std::string line = "a=";
    corvel::AppendHex(line, 0x3C, 2, HexCase::Lower);
    corvel::AppendHex(line, 0xE0A2, 4);
    EXPECT_EQ(line, "a=3cE0A2");
}

TEST(Text, AddressesAsTyped) {
    EXPECT_EQ(corvel::ParseAddress("0200"), 0x0200);
    EXPECT_EQ(corvel::ParseAddress("$fFfF"), 0xFFFF);
    EXPECT_EQ(corvel::ParseAddress("0x1a"), 0x001A);
    EXPECT_EQ(corvel::ParseAddress("0XA"), 0x000A);
    for (const char* wrong : {"", "10000", "-1", " 12", "12 ", "0x", "$", "12g", "+5", "$0x12"})
        EXPECT_EQ(corvel::ParseAddress(wrong), std::nullopt) << wrong;
    EXPECT_EQ(corvel::WithoutHexPrefix("$C0"), "C0");
    EXPECT_EQ(corvel::WithoutHexPrefix("0xC0"), "C0");
    EXPECT_EQ(corvel::WithoutHexPrefix("C0x"), "C0x");
}

TEST(Text, FlagsFromBitSevenDown) {
    const struct {
        std::uint8_t status;
        const char* text;
    } cases[] = {
        {0x20, "..R....."}, {0x81, "N......C"}, {0x4A, ".V..D.Z."}, {0xFF, "NVRBDIZC"}, {0x00, "........"}};
    for (const auto& c : cases) {
        std::string text = "P ";
        corvel::AppendFlags(text, c.status);
        EXPECT_EQ(text, std::string("P ") + c.text) << int{c.status};
    }
}

} // namespace
