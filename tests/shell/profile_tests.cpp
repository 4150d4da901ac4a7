// The private-profile text: numbers read the way the settings have always been read, and a rewrite
// that changes only the lines it owns.
#include "corvel/shell/profile_file.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// Digits are read until the first character that cannot belong to the number, so "+7x" gives 7 and
// "abc" gives 0. A minus sign negates modulo 2^32, which makes "-1" 0xFFFFFFFF, while a magnitude
// too large for 32 bits stops at 0xFFFFFFFF whatever its sign. In the last case the 5 is character
// 32: counted, it would make the result 15 instead of 1.
TEST(ProfileNumberTest, ReadsLikeAnUnsignedDecimalConversion) {
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"10", 10},
        {"  \t42", 42},
        {"+7x", 7},
        {"abc", 0},
        {"", 0},
        {"-1", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu},
        {"-99999999999", 0xFFFFFFFFu},
        // Only the first 31 characters count.
        {"0000000000000000000000000000001"
         "5",
         1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ProfileNumberTest, LargeValuesAreWrittenSignedAndReadBackToTheSameBits) {
    for (const std::uint32_t value : {0u, 21u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ProfileNumber(ProfileNumberText(value)), value);
    }
    // As a signed 32-bit number 0xFFFFFFFE is -2, and reading "-2" wraps it back to the same bits.
    EXPECT_EQ(ProfileNumberText(0xFFFFFFFEu), "-2");
}

TEST(ProfileTextTest, FindsNamesInAnyCaseAndTrimsValues) {
    const ProfileText profile(
        "; comment\n[Configuration]\n  boot rom =  \"my file.rom\"  \nEmpty=\nSerial Port=2\n"
        "[Other]\nSerial Port=9\n");
    EXPECT_EQ(profile.GetString("CONFIGURATION", "Boot ROM"), "my file.rom");
    // The search ends with its section: the 9 under [Other] must not be found.
    EXPECT_EQ(profile.GetString("Configuration", "serial port"), "2");
    // A key with nothing after its equals sign counts as absent, just like a key that is not
    // there.
    EXPECT_EQ(profile.GetString("Configuration", "Empty"), std::nullopt);
    EXPECT_EQ(profile.GetString("Configuration", "Missing"), std::nullopt);
    EXPECT_EQ(profile.GetString("Missing", "Serial Port"), std::nullopt);
}

TEST(ProfileTextTest, RewritingKeepsEveryLineItDoesNotOwn) {
    ProfileText profile("; my notes\n"
                        "[Configuration]\n"
                        "Serial Port=1 ; old\n"
                        "Colour=blue\n"
                        "\n"
                        "[Simulation]\n"
                        "IRQ Clock=5\n");
    // The line is replaced where it stands, takes the caller's spelling of the key, and loses the
    // old value together with the "; old" behind it.
    profile.SetString("Configuration", "serial port", "3");
    // A new key goes after the section's last line that is not blank, so the empty line before
    // [Simulation] stays a separator.
    profile.SetString("Configuration", "Emulation Speed", "10");
    profile.SetString("Simulation", "IRQ Clock", "0");
    // A missing section is added at the end. The value is cut at its line break, otherwise
    // "Injected=1" would become a setting of its own.
    profile.SetString("OS", "RunningOnOS", "7\nInjected=1");
    EXPECT_EQ(profile.Text(), "; my notes\n"
                              "[Configuration]\n"
                              "serial port=3\n"
                              "Colour=blue\n"
                              "Emulation Speed=10\n"
                              "\n"
                              "[Simulation]\n"
                              "IRQ Clock=0\n"
                              "[OS]\n"
                              "RunningOnOS=7\n");
}

TEST(ProfileTextTest, AnUntouchedTextIsWrittenBackAsRead) {
    for (const char* text : {"", "[A]\r\nx=1\r\n", "[A]\nx=1", "just a line\n\n"}) {
        EXPECT_EQ(ProfileText(text).Text(), text);
    }
    ProfileText crlf("[A]\r\nx=1\r\n");
    // The added line must end in CR LF like the lines already there.
    crlf.SetString("A", "y", "2");
    EXPECT_EQ(crlf.Text(), "[A]\r\nx=1\r\ny=2\r\n");
}

} // namespace
} // namespace corvel
