// The monitor firmware run whole in the headless simulator: what it prints for typed commands,
// Intel HEX loads, programs started with G and stopped by RTS, BRK and NMI.
#include "headless_session.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace corvel::test {
namespace {

const std::string Banner = "\r\nCorvel Monitor 1.0\r\nType ? for help.\r\n> ";
const std::string RegisterHeading = "  PC  A  X  Y  S  P NV-BDIZC\r\n";

// Everything the monitor printed after its banner, for `input` typed at the prompt.
std::string MonitorReply(HeadlessSession& session, const std::string& input, unsigned long cycles = 400'000,
                         const std::vector<std::string>& extraArguments = {}) {
    const SessionResult result = session.Run(input, cycles, extraArguments);
    EXPECT_EQ(result.exitCode, 0);
    if (result.terminal.rfind(Banner, 0) != 0) {
        ADD_FAILURE() << "no banner: " << result.terminal;
        return result.terminal;
    }
    return result.terminal.substr(Banner.size());
}

TEST(MonitorBoot, ShowsTheBannerAndWaitsAtThePrompt) {
    HeadlessSession session;
    EXPECT_EQ(session.Run("", 200'000).terminal, Banner);
}

struct CommandCase {
    std::string name;
    std::string input;
    std::string reply;
};

void PrintTo(const CommandCase& command, std::ostream* out) {
    *out << command.name;
}

class MonitorCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(MonitorCommand, PrintsTheExpectedReply) {
    HeadlessSession session;
    EXPECT_EQ(MonitorReply(session, GetParam().input), GetParam().reply);
}

const std::string EmptyDumpLine = "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\r\n";

INSTANTIATE_TEST_SUITE_P(
    Monitor, MonitorCommand,
    ::testing::Values(
        CommandCase{"Help", "?\n",
                    "?\r\nCommands (numbers in hex):\r\n"
                    " D [from [to]]      dump memory as hex and ASCII\r\n"
                    " M addr [bytes]     examine and change memory\r\n"
                    " F from to byte     fill memory\r\n"
                    " G [addr]           go; RTS or BRK returns\r\n"
                    " R [reg value]      show or set registers\r\n"
                    " L                  load Intel HEX records\r\n"
                    " T                  serial terminal; Esc leaves\r\n"
                    " B                  beep\r\n"
                    " ?                  this help\r\n> "},
        // Stored bytes come back in the dump, as hex and as characters.
        CommandCase{"StoreAndDump", "M 200 A9 41 60\nD 200 20F\n",
                    "M 200 A9 41 60\r\n> D 200 20F\r\n"
                    "0200  A9 41 60 00 00 00 00 00 00 00 00 00 00 00 00 00  .A`.............\r\n> "},
        // Interactive M: bytes stored from the shown address, Enter moves on, - moves back.
        CommandCase{"ExamineAndChange", "M 210\n11 22\n\n-\n.\nD 210 211\n",
                    "M 210\r\n0210  00  11 22\r\n0212  00  \r\n0213  00  -\r\n0212  00  .\r\n> D 210 211\r\n"
                    "0210  11 22 00 00 00 00 00 00 00 00 00 00 00 00 00 00  .\"..............\r\n> "},
        // Fill stops at its end address, inclusive.
        CommandCase{"Fill", "F 300 30F 55\nD 2F8 30F\n",
                    "F 300 30F 55\r\n> D 2F8 30F\r\n"
                    "02F8  00 00 00 00 00 00 00 00 55 55 55 55 55 55 55 55  ........UUUUUUUU\r\n"
                    "0308  55 55 55 55 55 55 55 55 00 00 00 00 00 00 00 00  UUUUUUUU........\r\n> "},
        // A dump never reads the device page: a read there could take a key or a serial byte.
        CommandCase{
            "DumpSkipsTheDevicePage", "D 9FF8 A007\n",
            "D 9FF8 A007\r\n9FF8  00 00 00 00 00 00 00 00 -- -- -- -- -- -- -- --  ................\r\n> "},
        // D alone goes on after the last dump, 128 bytes; lower case is taken as upper case.
        CommandCase{"DumpContinues", "d 7f80 7f8f\nd\n",
                    "D 7F80 7F8F\r\n7F80" + EmptyDumpLine + "> D\r\n7F90" + EmptyDumpLine + "7FA0" +
                        EmptyDumpLine + "7FB0" + EmptyDumpLine + "7FC0" + EmptyDumpLine + "7FD0" +
                        EmptyDumpLine + "7FE0" + EmptyDumpLine + "7FF0" + EmptyDumpLine + "8000" +
                        EmptyDumpLine + "> "},
        CommandCase{"ShowAndSetRegisters", "R\nR A 41\nR PC 0300\nR P=FF\n",
                    "R\r\n" + RegisterHeading + "0200 00 00 00 FF 20 00100000\r\n> R A 41\r\n" +
                        RegisterHeading + "0200 41 00 00 FF 20 00100000\r\n> R PC 0300\r\n" +
                        RegisterHeading + "0300 41 00 00 FF 20 00100000\r\n> R P=FF\r\n" + RegisterHeading +
                        // B cannot be set in P
                        "0300 41 00 00 FF EF 11101111\r\n> "},
        CommandCase{"Errors", "Z\nD 12G\nM 9000 12\nF 300 200 0\nR Q 1\nM 200 123\n",
                    "Z\r\n? Unknown command: type ? for help\r\n> D 12G\r\n? Syntax\r\n"
                    "> M 9000 12\r\n? Read-only at 9000\r\n> F 300 200 0\r\n? Syntax\r\n"
                    "> R Q 1\r\n? Syntax\r\n> M 200 123\r\n? Syntax\r\n> "},
        // Without a serial port the terminal mode still starts, and Esc leaves it.
        CommandCase{"SerialTerminalLeavesOnEsc",
                    "T\n\x1b"
                    "B\n",
                    "T\r\nSerial terminal at 19200 8N1; Esc leaves.\r\n> B\r\n> "},
        // Backspace erases on the screen and in the line; Esc drops the line.
        CommandCase{"LineEditing",
                    "m 200 2x\b1\nm 201 xy\x1b"
                    "D 200 201\n",
                    "M 200 2X\b1\r\n> M 201 XY\\\r\n> D 200 201\r\n"
                    "0200  21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  !...............\r\n> "}),
    [](const ::testing::TestParamInfo<CommandCase>& testCase) { return testCase.param.name; });

// Each bad record is reported under its own line, echoed to its end, with no empty line after.
TEST(MonitorLoad, StoresGoodRecordsAndReportsBadOnes) {
    HeadlessSession session;
    const std::string records = ":03040000010203F3\n"                           // good
                                ":02041000AABB84\n"                             // checksum off by one
                                ":0304200011x22\n"                              // not hex, then more
                                ":41000000FFFF\n"                               // 65 bytes announced
                                ":0304\n"                                       // the line ends early
                                ":10042000000102030405060708090a0b0c0d0e0f54\n" // good, lower case
                                ":00000001FF\n";
    EXPECT_EQ(MonitorReply(session, "L\n" + records + "D 400 42F\n"),
              "L\r\nSend Intel HEX records; Esc cancels.\r\n"
              ":03040000010203F3\r\n"
              ":02041000AABB84\r\n? Checksum error at 0410\r\n"
              ":0304200011x22\r\n? Bad record\r\n"
              ":41000000FFFF\r\n? Record longer than 64 bytes\r\n"
              ":0304\r\n? Bad record\r\n"
              ":10042000000102030405060708090a0b0c0d0e0f54\r\n"
              ":00000001FF\r\nLoaded $0013 bytes\r\n$04 bad records\r\n"
              "> D 400 42F\r\n"
              "0400  01 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\r\n"
              "0410" +
                  EmptyDumpLine +
                  "0420  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................\r\n> ");
}

TEST(MonitorLoad, EscCancelsAndKeepsWhatWasStored) {
    HeadlessSession session;
    EXPECT_EQ(MonitorReply(session, "L\n:010500007783\n\x1bM 500\n.\n"),
              "L\r\nSend Intel HEX records; Esc cancels.\r\n:010500007783\r\nLoad cancelled\r\n"
              "> M 500\r\n0500  77  .\r\n> ");
}

TEST(MonitorGo, ReturnsByRtsWithTheProgramsRegisters) {
    HeadlessSession session;
    // INX, INY, RTS. G alone then runs it again, and it comes back again. The monitor cannot see
    // whether the program wrote to the terminal register itself: the prompt takes a new line.
    EXPECT_EQ(MonitorReply(session, "M 300 E8 C8 60\nG 300\nR\nG\nR\n"),
              "M 300 E8 C8 60\r\n> G 300\r\n\r\n> R\r\n" + RegisterHeading +
                  "0300 00 01 01 FF 20 00100000\r\n" + "> G\r\n\r\n> R\r\n" + RegisterHeading +
                  "0300 00 02 02 FF 20 00100000\r\n> ");
}

TEST(MonitorGo, GAloneAfterResetStartsTheProgramAt0200) {
    HeadlessSession session;
    // LDA #$2A, STA $A010 (prints *), RTS
    EXPECT_EQ(MonitorReply(session, "M 200 A9 2A 8D 10 A0 60\nG\n"),
              "M 200 A9 2A 8D 10 A0 60\r\n> G\r\n*\r\n> ");
}

// After a program the prompt starts a line of its own: the monitor ends a line the program left
// open, and adds no empty line after one the program ended through the monitor's routines.
TEST(MonitorGo, ThePromptAfterAProgramStartsALineOfItsOwn) {
    const std::pair<std::string, std::string> cases[] = {
        // LDA #'A', JSR MON_PUT_CHAR, LDA #'B', JSR MON_PUT_CHAR, RTS
        {"M 300 A9 41 20 00 E0 A9 42 20 00 E0 60\n", "AB\r\n> "},
        // LDA #'A', JSR MON_PUT_CHAR, JSR MON_PUT_CRLF, RTS
        {"M 300 A9 41 20 00 E0 20 09 E0 60\n", "A\r\n> "},
        // LDA #'A', STA $A010, LDA #$0D, STA $A010, LDA #$0A, STA $A010, RTS: unseen by the monitor
        {"M 300 A9 41 8D 10 A0 A9 0D 8D 10 A0 A9 0A 8D 10 A0 60\n", "A\r\n\r\n> "},
        // LDA #'A', JSR MON_PUT_CHAR, BRK: the break report starts on a line of its own too
        {"M 300 A9 41 20 00 E0 00\n",
         "A\r\nBRK\r\n" + RegisterHeading + "0307 41 00 00 FD 20 00100000\r\n> "},
    };
    for (const auto& [program, reply] : cases) {
        HeadlessSession session;
        const std::string shown = MonitorReply(session, program + "G 300\n");
        EXPECT_EQ(shown.substr(std::min(shown.size(), shown.find("G 300\r\n") + 7)), reply) << program;
    }
}

TEST(MonitorGo, BrkBreaksInAndGContinuesAfterIt) {
    HeadlessSession session;
    // LDA #$42, BRK (and its signature byte), then another BRK: G goes on to the second one.
    EXPECT_EQ(MonitorReply(session, "M 310 A9 42 00 EA 00\nG 310\nG\n"),
              "M 310 A9 42 00 EA 00\r\n> G 310\r\n\r\nBRK\r\n" + RegisterHeading +
                  "0314 42 00 00 FD 20 00100000\r\n> G\r\n\r\nBRK\r\n" + RegisterHeading +
                  "0316 42 00 00 FD 20 00100000\r\n> ");
}

TEST(MonitorGo, BrkGoesThroughTheVectorInTheRamBlock) {
    HeadlessSession session;
    // A handler at 0320 prints ! and returns with RTI; the program's BRK then goes on to its RTS.
    EXPECT_EQ(MonitorReply(session, "M 320 A9 21 8D 10 A0 40\nM A602 20 03\nM 310 00 EA 60\nG 310\n"),
              "M 320 A9 21 8D 10 A0 40\r\n> M A602 20 03\r\n> M 310 00 EA 60\r\n> G 310\r\n!\r\n> ");
}

TEST(MonitorNmi, BreaksIntoARunningProgram) {
    HeadlessSession session;
    session.SetSetting("NMI Clock", "300000");
    // BRA to itself: the program runs until the NMI clock's first pull at 300 000 cycles.
    EXPECT_EQ(MonitorReply(session, "M 300 80 FE\nG 300\n", 450'000),
              "M 300 80 FE\r\n> G 300\r\n\r\nNMI\r\n" + RegisterHeading +
                  "0300 00 00 00 FD 24 00100100\r\n> ");
}

// The debugger entered while the monitor waits for a key, named by its label: the command table
// stands just before get_char, so no walk back through it reaches nine instructions; the listing
// starts at PC rather than 40 bytes back, where its 19 lines ended before get_char.
TEST(MonitorDebugger, EnteredWhileTheMonitorWaitsTheListingShowsPc) {
    HeadlessSession session;
    const std::string none = (session.Folder() / "none.txt").string();
    std::ofstream(none).close();
    const SessionResult result =
        session.Run("", 400'000, {"--debug-at", "get_char", "--debug-commands", none, "--dump-debugger"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.terminal.find("--- debugger ---\n>E0A2  AD00A0  get_char  LDA  $A000"),
              std::string::npos)
        << result.terminal;
}

} // namespace
} // namespace corvel::test
