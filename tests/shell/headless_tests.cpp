// The headless binary as a user or script drives it: piped input echoed by a program without a
// character lost, the command line's exit codes, the screen dump, output that cannot be written or
// is blocked, and a terminal given back on Ctrl+Z and left as it was found when a signal ends the
// run.
#include "corvel/headless/headless.h"
#include "corvel/test/child_process.h"
#include "corvel/test/hang_guard.h"
#include "shell_fakes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this. `Start` hands it to posix_spawn so the child
// gets the same environment as the test.
extern char** environ;

namespace corvel {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;
const std::string Executable = CORVEL_EXECUTABLE;

// Googletest builds a new fixture for each test, so tests don't see each other's files, while
// several runs within one test share `folder`. Relative names given to the binary, such as
// left.state or result.bin, are expected to resolve inside it.
class HeadlessTest : public ::testing::Test {
protected:
    // Runs `corvel --headless --folder <temporary folder>` with `arguments` and `input`.
    test::ChildResult Run(std::vector<std::string> arguments, const std::string& input = "") {
        // These go in front so that a test's own arguments come after them. The error cases that
        // pass a second `--folder` count on the later one winning.
        arguments.insert(arguments.begin(), {"--headless", "--folder", folder.Path().string()});
        return test::RunChild(Executable, arguments, input);
    }
    // Starts the same in the background with its standard streams on the given descriptors.
    pid_t Start(std::vector<std::string> arguments, int input, int output, int errors) {
        // Unlike `RunChild`, which takes the executable separately, posix_spawn passes the
        // argument list on as it is, so the program's name has to be its first entry.
        arguments.insert(arguments.begin(), {Executable, "--headless", "--folder", folder.Path().string()});
        // The entries point into the strings of `arguments`, which must therefore neither change
        // nor go away before the spawn call below.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // The null pointer is how the new program finds the end of its arguments.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries these out in order, so `output` must not be descriptor 0, nor `errors`
        // 0 or 1: an earlier step would already have replaced it. The caller's own descriptors
        // stay open in the test, and the caller closes them.
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
        // A process group of its own whose parent, this test, is outside it: the group is not
        // orphaned, so job control signals (Ctrl+Z) stop the child wherever the tests run.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own process id.
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t child = -1;
        // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
        // returning `pid_t` cannot do. It also lets the clean-up below run after a failure.
        EXPECT_EQ(::posix_spawn(&child, Executable.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
    test::TemporaryFolder folder;
};

// The wait status of `child` once it has ended or stopped (`options` WUNTRACED), or nullopt when it
// has not within `seconds` (then an ended child is killed, so no test hangs on it).
std::optional<int> WaitFor(pid_t child, int seconds, int options = 0) {
    // One second is 100 polls of 10 ms, so 5 seconds are 500 polls. The sleeps may overrun, which
    // makes the limit a minimum rather than an exact time.
    for (int attempt = 0; attempt < seconds * 100; ++attempt) {
        int status = 0;
        // With WNOHANG the call gives 0 while there is nothing to report and the child's id once
        // there is. Reporting an end also reaps the child, so its end can be collected only once.
        if (::waitpid(child, &status, WNOHANG | options) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only a wait for the end kills the child when time runs out, and then reaps it so that no
    // zombie stays behind. A wait for a stop leaves it running.
    if (options == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return std::nullopt;
}

// Waits until `condition` holds, for a few seconds at most.
template <typename Condition> bool Eventually(Condition condition) {
    // 500 checks 10 ms apart come to about 5 seconds. The condition is called again for each
    // check, so it may do work of its own, as the terminal test does when it collects output piece
    // by piece.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(HeadlessTest, PipedInputIsEchoedWithoutLosingACharacter) {
    std::string input = "hello world\nsecond line\r\n";
    // A lone line feed and a CR LF pair must each come back as exactly one CR LF, so the second
    // line guards against a doubled line end.
    std::string expected = "hello world\r\nsecond line\r\n";
    // The 40 lines bring the input to about 2 KB, all of it offered at once, so a run that takes
    // input faster than the program reads it would show gaps here.
    for (int line = 0; line < 40; ++line) {
        const std::string text =
            "line " + std::to_string(line) + " the quick brown fox jumps over the lazy dog";
        input += text + "\n";
        expected += text + "\r\n";
    }
    // The cycle limit ends the run, and reaching it counts as success, with status 0.
    const test::ChildResult result =
        Run({"--rom", Programs + "/echo.rom", "--speed", "max", "--cycles", "30000000"}, input);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, expected);
}

TEST_F(HeadlessTest, APacedRunEchoesAndDumpsTheScreen) {
    const test::ChildResult result =
        Run({"--rom", Programs + "/echo.rom", "--seconds", "0.3", "--dump-screen"}, "abc\ndef");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // The 23 characters are "abc", CR LF, "def", a line feed and the 14 of the heading. The echoed
    // text ends in the middle of a line, so a line feed has to come before the heading.
    EXPECT_EQ(result.output.substr(0, 23), "abc\r\ndef\n--- screen ---");
    // The bare line feeds tell the screen's text from the echo, which has CR LF. The registers
    // follow straight after "def", so the empty rows below it must not be printed.
    EXPECT_NE(result.output.find("\nabc\ndef\n--- registers ---\nPC="), std::string::npos) << result.output;
}

// The parser is called directly, without a child process. Each order is tried because the later
// option must also undo what the earlier one set: a number clears `unpaced`, and "max" clears the
// number.
TEST(HeadlessOptions, TheLastSpeedWins) {
    const HeadlessOptions paced = ParseHeadlessOptions({"--speed", "max", "--speed", "5"}).options;
    EXPECT_FALSE(paced.unpaced);
    EXPECT_EQ(paced.speed, std::optional<std::uint32_t>(5));
    const HeadlessOptions unpaced = ParseHeadlessOptions({"--speed", "5", "--speed", "max"}).options;
    EXPECT_TRUE(unpaced.unpaced);
    EXPECT_FALSE(unpaced.speed);
}

TEST_F(HeadlessTest, CommandLineAndFileErrorsHaveTheirExitCodes) {
    const test::HangGuard guard; // a FIFO in a file's place used to hang the start
    folder.Write("SHORT.RAM", std::string("\x00\x03", 2));
    const test::TemporaryFolder fifos;
    ASSERT_EQ(::mkfifo((fifos.Path() / "corvel.ini").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((fifos.Path() / "corvel.rom").c_str(), 0644), 0);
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
        {{"--cycles", "100"}, 3, "Unable to open the required firmware ROM data file."},
        {{"--rom", "no-such.rom", "--cycles", "100"}, 3, "no-such.rom cannot be opened"},
        {{"--load", "no-such.RAM", "--cycles", "100"}, 3, "Unable to open the requested RAM data file."},
        {{"--load", Programs + "/CAPTURE.RAM", "--cycles", "10000", "--speed", "max"},
         0,
         "Unable to open the required"},
        {{"--load", Programs, "--cycles", "100"}, 3, "Unable to open the requested RAM data file."},
        {{"--load", "SHORT.RAM", "--cycles", "100"}, 3, "SHORT.RAM is shorter than its 4-byte header"},
        {{"--folder", fifos.Path().string(), "--cycles", "100"}, 3, "Unable to open the required firmware"},
        {{"--rom", (fifos.Path() / "corvel.rom").string(), "--cycles", "100"}, 3, "cannot be opened"},
        {{"--folder", fifos.File("no such folder"), "--cycles", "100"}, 2, "does not exist"},
    };
    for (const auto& c : cases) {
        const test::ChildResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0] << "\n" << result.errors;
        EXPECT_NE((result.output + result.errors).find(c.message), std::string::npos)
            << c.arguments[0] << "\n"
            << result.output << result.errors;
    }
}

TEST_F(HeadlessTest, OutputThatCannotBeWrittenEndsTheRunWithStatusFour) {
    // The order of the redirections matters: the errors first go to where the shell's output is
    // captured, and only then does the output go to /dev/full, where each write fails for lack of
    // space. The other way round, the message would be lost there too.
    const test::CommandResult full = test::RunShellCommand(
        "'" + Executable + "' --headless --folder '" + folder.Path().string() + "' --load '" + Programs +
        "/CHATTER.RAM' --speed max --cycles 10000000 </dev/null 2>&1 >/dev/full");
    EXPECT_EQ(full.exitCode, HeadlessExitOutputError);
    EXPECT_NE(full.output.find("corvel: the terminal output could not be written: No space left on device"),
              std::string::npos)
        << full.output;

    // A reader that went away: the run ends at once instead of running on for nobody.
    int output[2], errors[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(errors), 0);
    ::close(output[0]);
    // The pipe's read end is closed before the child starts. Otherwise the child would inherit it,
    // the pipe would still have a reader, and writing would block instead of failing.
    const int input = ::open("/dev/null", O_RDONLY);
    // There is no cycle limit, so only the failed write can end this run.
    const pid_t child =
        Start({"--load", Programs + "/CHATTER.RAM", "--speed", "max"}, input, output[1], errors[1]);
    ::close(output[1]);
    ::close(errors[1]);
    ::close(input);
    const auto status = WaitFor(child, 10);
    ASSERT_TRUE(status) << "the run went on with nobody reading";
    // Checking for a normal exit matters, since by default SIGPIPE would kill the writer before it
    // could report anything.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == HeadlessExitOutputError) << *status;
    char message[512] = {};
    // The child has ended by now, so its message already waits in the pipe. The last byte of the
    // buffer is left out to keep the text terminated.
    const ssize_t length = ::read(errors[0], message, sizeof message - 1);
    EXPECT_NE(std::string(message, length > 0 ? static_cast<std::size_t>(length) : 0).find("Broken pipe"),
              std::string::npos);
    ::close(errors[0]);
}

TEST_F(HeadlessTest, AStopSignalIsHeardWhileTheOutputIsBlocked) {
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        int output[2];
        ASSERT_EQ(::pipe(output), 0); // nobody reads it: the run blocks once the pipe is full
        const int devNull = ::open("/dev/null", O_RDWR);
        // With no cycle limit the run cannot end by itself, so an exit within the wait is the
        // signal's doing.
        const pid_t child =
            Start({"--load", Programs + "/CHATTER.RAM", "--speed", "max"}, devNull, output[1], devNull);
        ::close(output[1]);
        // The pipe fills in far less than this; then the run waits in its write.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(child, stopSignal);
        // The read end stays open until after this wait. Closing it earlier would make the blocked
        // write fail, and the run would end for that reason instead of the signal.
        const auto status = WaitFor(child, 5);
        ASSERT_TRUE(status) << "signal " << stopSignal << " was not heard while the output was blocked";
        // Both signals must lead to an orderly exit with status 0 and not kill the process.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        ::close(output[0]);
        ::close(devNull);
    }
}

TEST_F(HeadlessTest, ATerminalIsRawForTheRunGivenBackOnCtrlZAndRestoredAtTheEnd) {
    // Bytes written to `controller` arrive at `terminal` as if typed, so the test plays the user's
    // keyboard.
    int controller = -1, terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    // The terminal has to start in line mode, or the later checks for raw mode and for its undoing
    // would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    // Modes belong to the terminal and not to a descriptor, so the test sees through its own one
    // what the child has set.
    const auto modes = [&] {
        termios now{};
        ::tcgetattr(terminal, &now);
        return now;
    };
    const auto raw = [&] { return (modes().c_lflag & (ICANON | ECHO)) == 0; };
    const auto restored = [&] {
        const termios now = modes();
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag;
    };
    int output[2];
    // Without O_NONBLOCK, a read from the still empty pipe would wait inside the condition and
    // `Eventually` could not keep its time limit.
    ASSERT_EQ(::pipe2(output, O_NONBLOCK), 0);
    const int devNull = ::open("/dev/null", O_WRONLY);
    // Only the input is the terminal. The output goes to the pipe, so what is read there is the
    // machine's echo and cannot be the terminal's own.
    const pid_t child = Start({"--rom", Programs + "/echo.rom"}, terminal, output[1], devNull);
    ::close(output[1]);
    EXPECT_TRUE(Eventually(raw)) << "the run puts its terminal into raw mode";

    // Ctrl+Z: while the run is stopped the shell has the terminal as it was.
    ::kill(child, SIGTSTP);
    const auto stopped = WaitFor(child, 5, WUNTRACED);
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
    // This is checked once, without waiting: the modes must already be back when the stop is
    // reported, because a stopped process can no longer change them.
    EXPECT_TRUE(restored());

    // fg: raw again, and what is typed reaches the machine, which echoes it.
    ::kill(child, SIGCONT);
    // Raw mode has to be back before anything is typed. In line mode "ok" would be held back, as
    // no line end follows it.
    EXPECT_TRUE(Eventually(raw));
    ASSERT_EQ(::write(controller, "ok", 2), 2);
    std::string echoed;
    // The echo may arrive in pieces, so they are gathered over several calls. An additional
    // character makes the comparison fail for good, so this also catches doubled echo.
    EXPECT_TRUE(Eventually([&] {
        char bytes[64];
        const ssize_t count = ::read(output[0], bytes, sizeof bytes);
        if (count > 0) echoed.append(bytes, static_cast<std::size_t>(count));
        return echoed == "ok";
    })) << echoed;

    ::kill(child, SIGTERM);
    const auto status = WaitFor(child, 5);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(restored());
    for (const int descriptor : {output[0], devNull, terminal, controller})
        ::close(descriptor);
}

} // namespace
} // namespace corvel
