// The headless binary as a user or script drives it: piped input echoed by a program without a
// character lost, the command line's exit codes, the screen dump, and a terminal left as it was
// found when a signal ends the run.
#include "corvel/test/child_process.h"
#include "shell_fakes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvel {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;
const std::string Executable = CORVEL_EXECUTABLE;

class HeadlessTest : public ::testing::Test {
protected:
    // Runs `corvel --headless --folder <temporary folder>` with `arguments` and `input`.
    test::ChildResult Run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), {"--headless", "--folder", folder.Path().string()});
        return test::RunChild(Executable, arguments, input);
    }
    test::TemporaryFolder folder;
};

TEST_F(HeadlessTest, PipedInputIsEchoedWithoutLosingACharacter) {
    std::string input = "hello world\nsecond line\r\n";
    std::string expected = "hello world\r\nsecond line\r\n";
    for (int line = 0; line < 40; ++line) {
        const std::string text =
            "line " + std::to_string(line) + " the quick brown fox jumps over the lazy dog";
        input += text + "\n";
        expected += text + "\r\n";
    }
    const test::ChildResult result =
        Run({"--rom", Programs + "/echo.rom", "--speed", "max", "--cycles", "30000000"}, input);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, expected);
}

TEST_F(HeadlessTest, APacedRunEchoesAndDumpsTheScreen) {
    const test::ChildResult result =
        Run({"--rom", Programs + "/echo.rom", "--seconds", "0.3", "--dump-screen"}, "abc\ndef");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.substr(0, 23), "abc\r\ndef\n--- screen ---");
    EXPECT_NE(result.output.find("\nabc\ndef\n--- registers ---\nPC="), std::string::npos) << result.output;
}

TEST_F(HeadlessTest, CommandLineAndFileErrorsHaveTheirExitCodes) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message; // expected in the output or the errors
    } cases[] = {
        {{"--help"}, 0, "Usage: corvel --headless"},
        {{"--version"}, 0, "corvel 0.1.0"},
        {{"--speed", "0"}, 2, "--speed takes"},
        {{"--speed", "251"}, 2, "--speed takes"},
        {{"--cycles", "many"}, 2, "--cycles takes"},
        {{"--seconds", "-1"}, 2, "--seconds takes"},
        {{"--cycles"}, 2, "--cycles needs a value"},
        {{"--colour"}, 2, "unknown option --colour"},
        {{"--debug-at", "10000"}, 2, "--debug-at takes"},
        {{"--debug-commands", "no-such.txt", "--cycles", "100"},
         3,
         "command file no-such.txt cannot be opened"},
        {{"--cycles", "100"}, 3, "Unable to open the required firmware ROM data file."},
        {{"--rom", "no-such.rom", "--cycles", "100"}, 3, "no-such.rom cannot be opened"},
        {{"--load", "no-such.RAM", "--cycles", "100"}, 3, "Unable to open the requested RAM data file."},
        {{"--load", Programs + "/CAPTURE.RAM", "--cycles", "10000", "--speed", "max"},
         0,
         "Unable to open the required"},
    };
    for (const auto& c : cases) {
        const test::ChildResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0] << "\n" << result.errors;
        EXPECT_NE((result.output + result.errors).find(c.message), std::string::npos)
            << c.arguments[0] << "\n"
            << result.output << result.errors;
    }
}

TEST_F(HeadlessTest, ASignalEndsTheRunAndTheTerminalIsRestored) {
    int controller = -1, terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    const int devNull = ::open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, terminal, 0);
    posix_spawn_file_actions_adddup2(&actions, devNull, 1);
    posix_spawn_file_actions_adddup2(&actions, devNull, 2);
    const std::string folderPath = folder.Path().string();
    const std::string rom = Programs + "/echo.rom";
    std::vector<const char*> argv = {
        Executable.c_str(), "--headless", "--folder", folderPath.c_str(), "--rom", rom.c_str(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, Executable.c_str(), &actions, nullptr, const_cast<char**>(argv.data()),
                            environ),
              0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait until the run has put the terminal into raw mode.
    termios during{};
    for (int attempt = 0; attempt < 500; ++attempt) {
        ::tcgetattr(terminal, &during);
        if (!(during.c_lflag & ICANON)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    termios after{};
    ::tcgetattr(terminal, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    ::close(devNull);
    ::close(terminal);
    ::close(controller);
}

} // namespace
} // namespace corvel
