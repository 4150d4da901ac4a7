// Programs built with the cc65 kit, run whole in the headless simulator as a test harness runs them:
// what they print, byte for byte, what they read from typed input, and the status that reaches the
// shell through --exit-on-stp. The examples' Makefiles build the same programs from a copy.
#include "corvel/test/child_process.h"
#include "corvel/test/temporary_folder.h"

#include <filesystem>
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
        for (const char* name : {"corvel.rom", "corvel.sym"})
            fs::copy_file(fs::path(CORVEL_BIN_DIR) / name, folder.Path() / name);
    }

    // Runs the program `name`.prg from 0x0200 with `input` typed, unpaced, until it stops.
    test::ChildResult Run(const std::string& name, const std::string& input = "",
                          std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(),
                         {"--headless", "--folder", folder.Path().string(), "--speed", "max", "--cycles",
                          "20000000", "--exit-on-stp", "--load", (Programs / (name + ".prg")).string(),
                          "--run", "0200"});
        return test::RunChild(CORVEL_EXECUTABLE, arguments, input);
    }

    test::TemporaryFolder folder;
};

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
        const test::CommandResult make = test::RunShellCommand(
            "make -C '" + place.string() + "' KIT='" + CORVEL_KIT_DIR + "' 2>&1 </dev/null");
        ASSERT_EQ(make.exitCode, 0) << make.output;
        for (const char* extension : {".prg", ".lbl", ".dbg"})
            EXPECT_TRUE(fs::exists(place / (std::string(example) + extension)));
    }
    const test::ChildResult hello = test::RunChild(
        CORVEL_EXECUTABLE, {"--headless", "--folder", folder.Path().string(), "--speed", "max", "--cycles",
                            "1000000", "--exit-on-stp", "--load", (work.Path() / "hello/hello.prg").string(),
                            "--run", "0200"});
    EXPECT_EQ(hello.output, "Hello, world!\r\n");
    EXPECT_EQ(hello.exitCode, 0) << hello.errors;
}

} // namespace
} // namespace corvel
