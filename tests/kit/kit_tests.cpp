// Programs built with the cc65 kit, run whole in the headless simulator as a test harness runs them:
// what they print, byte for byte, what they read from typed input, and the status that reaches the
// shell through --exit-on-stp. The examples' Makefiles build the same programs from a copy. Their
// debug information, and the firmware's, gives the debugger source lines (SL), the headless
// options FILE:LINE addresses, and labels where no label file does.
#include "corvel/test/child_process.h"
#include "corvel/test/temporary_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvel {
namespace {

namespace fs = std::filesystem;

const std::string KitProblem = CORVEL_KIT_PROBLEM;
const fs::path Programs = CORVEL_KIT_PROGRAMS;

class KitProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KitProblem.empty()) GTEST_SKIP() << "The cc65 kit was left out of this build: " << KitProblem;
        for (const char* name : {"corvel.rom", "corvel.sym", "corvel.dbg"})
            fs::copy_file(fs::path(CORVEL_BIN_DIR) / name, folder.Path() / name);
    }

    // Runs the program `name`.prg from 0x0200 with `input` typed, unpaced, until it stops.
    test::ChildResult Run(const std::string& name, const std::string& input = "",
                          std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--headless", "--folder", folder.Path().string(), "--speed",
                                             "max", "--cycles", "20000000", "--exit-on-stp", "--load",
                                             (Programs / (name + ".prg")).string(), "--run", "0200"});
        return test::RunChild(CORVEL_EXECUTABLE, arguments, input);
    }

    // Enters the debugger at `at` in the program `name` and submits `commands`; what it printed.
    test::ChildResult Debug(const std::string& name, const std::string& at, const std::string& commands,
                            const std::string& input = "") {
        folder.Write("commands.txt", commands);
        return Run(name, input,
                   {"--debug-at", at, "--debug-commands", folder.File("commands.txt"), "--dump-debugger"});
    }

    test::TemporaryFolder folder;
};

// The number of the first line of the file `path` that holds `text`; 0 when none does.
unsigned LineOf(const fs::path& path, const std::string& text) {
    std::ifstream file(path);
    std::string line;
    for (unsigned number = 1; std::getline(file, line); ++number) {
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

// The address of the debugger's SL answer "ADDR FILE:LINE  TEXT" for `place` ("sum.c:15") and the
// line's text, from a debugger screen; empty when the screen shows none.
std::string AddressOf(const std::string& screen, const std::string& place, const std::string& text = "") {
    const std::size_t at = screen.find(" " + place + "  " + text);
    if (at == std::string::npos || at < 5 || screen[at - 5] != '\n') return "";
    return screen.substr(at - 4, 4);
}

// The debugger's last answer on the first screen `output` shows: the line above its input line.
std::string LastAnswer(const std::string& output) {
    const std::size_t end = output.find("\n>\n--- end ---");
    if (end == std::string::npos) return "";
    const std::size_t start = output.rfind('\n', end - 1) + 1;
    return output.substr(start, end - start);
}

TEST_F(KitProgram, HelloPrintsItsLineAndEndsWithStatusZero) {
    const test::ChildResult result = Run("hello");
    EXPECT_EQ(result.output, "Hello, world!\r\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(KitProgram, AnAssemblyProgramRunsFromTheSameStartUp) {
    const test::ChildResult result = Run("countdown");
    EXPECT_EQ(result.output, "Counting down: 09 08 07 06 05 04 03 02 01 00 \r\nLift-off!\r\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(KitProgram, TypedLinesAreEchoedEditedAndReadAsCExpectsThem) {
    const std::string intro = "Type whole numbers, one a line; an empty line ends.\r\n";
    const struct {
        const char* what;
        std::string input;
        std::string echoed; // what the terminal shows of the typing
        std::string answer;
        int exitCode;
    } cases[] = {
        {"three lines", "12\n30\n-2\n\n", "12\r\n30\r\n-2\r\n\r\n", "3 numbers, sum 40\r\n", 0},
        {"Return typed as CR", "7\r\r", "7\r\n\r\n", "1 numbers, sum 7\r\n", 0},
        {"a backspace erases", "1\b25\n\x7f\n", "1\b25\r\n\r\n", "1 numbers, sum 25\r\n", 0},
        {"a backspace on an empty line is nothing", "\b\b4\n\n", "4\r\n\r\n", "1 numbers, sum 4\r\n", 0},
        {"control keys are left out", "1\t2\x01\n\n", "12\r\n\r\n", "1 numbers, sum 12\r\n", 0},
        {"Ctrl+D at a line's start ends the input", "\x04", "", "0 numbers, sum 0\r\n", 1},
        {"Ctrl+D within a line hands it over", "5\x04\x04\x04", "5", "1 numbers, sum 5\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ChildResult result = Run("sum", c.input);
        EXPECT_EQ(result.output, intro + c.echoed + c.answer);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    }
}

TEST_F(KitProgram, ALineLongerThanTheBufferRingsTheBell) {
    const std::string digits(130, '1');
    const test::ChildResult result = Run("sum", digits + "\n\n");
    // 127 characters fit; the other three ring the bell instead of showing.
    EXPECT_NE(result.output.find(std::string(127, '1') + "\a\a\a\r\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(KitProgram, ConioTakesKeysAndWritesBytesAsTheyAreBesideStdio) {
    const test::ChildResult result = Run("keys", "k\n");
    EXPECT_EQ(result.output, "key k\r\n"
                             "Return is CR\r\n"
                             "a       b       c\r\n"
                             "1234567 x\r\n"
                             "on standard error\r\n"
                             "no files\r\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(KitProgram, MainsStatusReachesTheShell) {
    const struct {
        std::string input;
        int exitCode;
    } cases[] = {{"r 0\n", 0}, {"r 1\n", 1}, {"r 42\n", 42}, {"e 42\n", 42}, {"e 1\n", 1}, {"r 123\r", 123}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const test::ChildResult result = Run("status", c.input);
        EXPECT_EQ(result.output, c.input.substr(0, c.input.size() - 1) + "\r\nGoodbye.\r\n");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        EXPECT_EQ(result.errors.find("corvel:"), std::string::npos) << result.errors;
    }
    // A program still waiting for its input when the cycles run out is no pass.
    const test::ChildResult waiting = Run("status", "", {"--cycles", "200000"});
    EXPECT_EQ(waiting.exitCode, 124);
    EXPECT_NE(waiting.errors.find("before the processor stopped"), std::string::npos) << waiting.errors;
}

TEST_F(KitProgram, TheExamplesMakefilesBuildThemFromACopy) {
    test::TemporaryFolder work;
    fs::copy(fs::path(CORVEL_KIT_DIR) / "examples", work.Path(), fs::copy_options::recursive);
    for (const char* example : {"hello", "sum", "countdown"}) {
        SCOPED_TRACE(example);
        const fs::path place = work.Path() / example;
        const test::CommandResult make = test::RunShellCommand("make -C '" + place.string() + "' KIT='" +
                                                               CORVEL_KIT_DIR + "' 2>&1 </dev/null");
        ASSERT_EQ(make.exitCode, 0) << make.output;
        for (const char* extension : {".prg", ".lbl", ".dbg"})
            EXPECT_TRUE(fs::exists(place / (std::string(example) + extension)));
    }
    const test::ChildResult hello =
        test::RunChild(CORVEL_EXECUTABLE, {"--headless", "--folder", folder.Path().string(), "--speed", "max",
                                           "--cycles", "1000000", "--exit-on-stp", "--load",
                                           (work.Path() / "hello/hello.prg").string(), "--run", "0200"});
    EXPECT_EQ(hello.output, "Hello, world!\r\n");
    EXPECT_EQ(hello.exitCode, 0) << hello.errors;
}

TEST_F(KitProgram, SlShowsTheSourceLineOfTheCodeInCAssemblyAndTheFirmware) {
    const unsigned addLine = LineOf(Programs / "sum.c", "sum += atol(line);");
    const unsigned introLine = LineOf(Programs / "countdown.s", "_main:  lda #<intro");
    // The label put_hex stands alone on its line; its code begins on the next.
    const unsigned putHexLine = LineOf(fs::path(CORVEL_SOURCE_DIR) / "firmware/monitor.s", "put_hex:") + 1;
    ASSERT_NE(addLine * introLine * (putHexLine - 1), 0u);
    const std::string sumPlace = "sum.c:" + std::to_string(addLine);

    // Stopped on a C line, SL tells it; the debugger left, the program goes on to its end.
    const test::ChildResult c = Debug("sum", sumPlace, "SL\n", "12\n\n");
    EXPECT_EQ(c.exitCode, 0) << c.errors;
    EXPECT_NE(AddressOf(c.output, sumPlace, "sum += atol(line);\n"), "") << c.output;
    // SL with a label or an address tells theirs: here the firmware's, from corvel.dbg.
    const test::ChildResult firmware = Debug("sum", "_main", "SL put_hex\nSL 9000\n", "\n");
    EXPECT_NE(AddressOf(firmware.output, "monitor.s:" + std::to_string(putHexLine), "pha\n"), "")
        << firmware.output;
    EXPECT_NE(firmware.output.find("!* No source line holds the code at 9000\n"), std::string::npos)
        << firmware.output;

    const test::ChildResult assembly = Debug("countdown", "_main", "SL\n");
    EXPECT_NE(AddressOf(assembly.output, "countdown.s:" + std::to_string(introLine), "_main:  lda #<intro\n"),
              "")
        << assembly.output;
}

TEST_F(KitProgram, FileAndLineNameTheLinesFirstAddressOnTheCommandLine) {
    const unsigned printLine = LineOf(Programs / "sum.c", "printf(\"%d numbers");
    const unsigned doneLine = LineOf(Programs / "countdown.s", "lda #<done");
    ASSERT_NE(printLine * doneLine, 0u);
    const std::string place = "sum.c:" + std::to_string(printLine);

    // --debug-at FILE:LINE stops there, and SL names the place and its address, which --until
    // FILE:LINE reaches.
    const std::string address = AddressOf(Debug("sum", place, "SL\n", "12\n\n").output, place);
    ASSERT_NE(address, "");
    const test::ChildResult until = Run("sum", "12\n\n", {"--until", place, "--dump-registers"});
    EXPECT_EQ(until.exitCode, 0) << until.errors;
    EXPECT_NE(until.output.find("\nPC=" + address + " "), std::string::npos) << until.output;
    EXPECT_EQ(until.output.find(" numbers, sum"), std::string::npos) << "the run ends before the line runs";

    // --run FILE:LINE starts there: the countdown's last line, without counting.
    const test::ChildResult run = Run("countdown", "", {"--run", "countdown.s:" + std::to_string(doneLine)});
    EXPECT_EQ(run.output.rfind("Lift-off!\r\n", 0), 0u) << run.output;

    const struct {
        std::string given;
        std::string error;
    } wrong[] = {
        {"sum.c:1", "sum.c:1 is no source line with code"},
        {"sum.c:99999", "sum.c:99999 is no source line with code"},
        {"nosuch.c:3", "nosuch.c:3 is no source line with code"},
        {"sum.c:", "--until takes a source line as FILE:LINE, with a line number from 1, not sum.c:"},
        {":12", "--until takes a source line as FILE:LINE"},
        {"sum.c:0", "--until takes a source line as FILE:LINE"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.given);
        const test::ChildResult result = Run("sum", "", {"--until", c.given});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
    }
}

TEST_F(KitProgram, TheDebugInformationNamesAProgramWithoutALabelFile) {
    // Beside its label file the program has the label file's names, a cheap local label as "@count".
    const test::ChildResult labelled = Run("countdown", "", {"--until", "_main@count"});
    EXPECT_EQ(labelled.exitCode, 2);
    for (const char* extension : {".prg", ".dbg"})
        fs::copy_file(Programs / ("countdown" + std::string(extension)),
                      folder.Path() / ("alone" + std::string(extension)));
    const test::ChildResult alone =
        test::RunChild(CORVEL_EXECUTABLE, {"--headless", "--folder", folder.Path().string(), "--speed", "max",
                                           "--cycles", "100000", "--load", folder.File("alone.prg"), "--run",
                                           "0200", "--until", "_main@count", "--dump-registers"});
    EXPECT_EQ(alone.exitCode, 0) << alone.errors;
    EXPECT_EQ(alone.output.rfind("Counting down: \nPC=", 0), 0u) << alone.output;
    EXPECT_NE(alone.output.find(" X=09 "), std::string::npos) << alone.output;
}

// TL steps one source line, into what it calls where the code has lines (the program's own
// functions, the kit's and the firmware's routines); NL steps over the calls. From code of no line
// (the C runtime's) both run on to the next line. In C and in assembly; --until takes the line NL
// reached.
TEST_F(KitProgram, TlStepsIntoCallsAndNlStepsOverThem) {
    const fs::path c = Programs / "main.c";
    const fs::path assembly = Programs / "countdown.s";
    const unsigned call = LineOf(c, "twice_plus(3);");
    const unsigned open = LineOf(c, "static void twice_plus(") + 1;
    const unsigned after = LineOf(c, "total += 1;");
    const unsigned done = LineOf(c, "return total");
    const unsigned callText = LineOf(assembly, "jsr put_text");
    const unsigned putText = LineOf(assembly, "put_text:") + 1;
    const unsigned callHex = LineOf(assembly, "jsr MON_PUT_HEX");
    const unsigned entryHex = LineOf(fs::path(CORVEL_SOURCE_DIR) / "firmware/monitor.s", "jmp put_hex");
    ASSERT_NE(call * (open - 1) * after * done * callText * (putText - 1) * callHex * entryHex, 0u);
    const auto at = [](const char* file, unsigned line) {
        std::string place = file;
        place += ':';
        place += std::to_string(line);
        return place;
    };
    const struct {
        const char* program;
        std::string start; // where the debugger is entered
        const char* commands;
        std::string place; // the line reached, FILE:LINE
        const char* text;  // the start of its text
    } cases[] = {
        {"main", at("main.c", call), "TL\n", at("main.c", open), "{"},
        {"main", at("main.c", call), "TL\nTL\nTL\nTL\nTL\n", at("main.c", after), "total += 1;"},
        {"main", at("main.c", call), "NL\n", at("main.c", after), "total += 1;"},
        {"main", at("main.c", call), "NL\nNL\nNL\n", at("main.c", done), "return total"}, // over printf
        {"main", "pushax", "TL\n", at("main.c", call), "twice_plus(3);"},
        {"main", "pushax", "NL\n", at("main.c", call), "twice_plus(3);"},
        {"countdown", at("countdown.s", callText), "TL\n", at("countdown.s", putText), "sta text"},
        {"countdown", at("countdown.s", callText), "NL\n", at("countdown.s", callText + 1), "ldx #9"},
        {"countdown", at("countdown.s", callHex), "TL\n", at("monitor.s", entryHex), "jmp put_hex"},
        {"countdown", at("countdown.s", callHex), "NL\n", at("countdown.s", callHex + 1), "lda #' '"},
    };
    std::string afterAddress;
    for (const auto& step : cases) {
        SCOPED_TRACE(std::string(step.program) + " at " + step.start + ": " + step.commands);
        const test::ChildResult result = Debug(step.program, step.start, step.commands);
        const std::string answer = LastAnswer(result.output);
        ASSERT_GT(answer.size(), 4u) << result.output;
        EXPECT_EQ(answer.substr(4, step.place.size() + 3 + std::string(step.text).size()),
                  " " + step.place + "  " + step.text)
            << result.output;
        // The debugger left, the program runs on to its end.
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        if (step.place == at("main.c", after)) afterAddress = answer.substr(0, 4);
    }

    const test::ChildResult until = Run("main", "", {"--until", at("main.c", after), "--dump-registers"});
    EXPECT_EQ(until.exitCode, 0) << until.errors;
    EXPECT_EQ(until.output.rfind("PC=" + afterAddress + " ", 0), 0u) << "the run ends before the print";
    EXPECT_NE(Run("main").output.find("total 7\r\n"), std::string::npos);
}

} // namespace
} // namespace corvel
