// The headless binary as a user or script drives it: piped input echoed by a program without a
// character lost, the command line's exit codes, the screen dump, output that cannot be written or
// is blocked, a terminal given back on Ctrl+Z and left as it was found when a signal ends the run,
// programs of every kind run to an address, save states, and the debugger driven by a script.
#include "corvel/headless/headless.h"
#include "corvel/test/child_process.h"
#include "corvel/test/hang_guard.h"
#include "shell_fakes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Runs the corvel binary as a child process and compares its exit status, output, error text and
// written files with what is expected. HeadlessTest gives a test its own folder and two ways in:
// Run waits for the child and collects its streams, while Start returns a process id for tests
// that send signals or hold pipes, which then use WaitFor to collect the status. DebuggerScript
// hides Run with one that adds a small firmware and a cycle limit. Similar runs sit in a table
// that a loop walks, adding the options they share.
extern char** environ;

namespace corvel {
namespace {

// The folder with the firmwares, RAM images and programs the tests load. Names are appended with a
// slash, and one expected message ends the folder's path in "programs:", so the value must not end
// in a slash itself.
const std::string Programs = CORVEL_TEST_PROGRAMS;
// posix_spawn does not search PATH, so this has to be a path to the binary and not a bare name.
const std::string Executable = CORVEL_EXECUTABLE;

// GoogleTest builds a new fixture for each test, so what one test writes into its folder is not
// there for the next.
class HeadlessTest : public ::testing::Test {
protected:
    // Runs `corvel --headless --folder <temporary folder>` with `arguments` and `input`.
    test::ChildResult Run(std::vector<std::string> arguments, const std::string& input = "") {
        // The fixed options go in front so that a test's own come after them and win: a row that
        // passes a second --folder is run with that one.
        arguments.insert(arguments.begin(), {"--headless", "--folder", folder.Path().string()});
        return test::RunChild(Executable, arguments, input);
    }
    // Starts the same in the background with its standard streams on the given descriptors.
    pid_t Start(std::vector<std::string> arguments, int input, int output, int errors) {
        // The executable becomes argv[0]. The insertion must come before the pointers are
        // collected below, because it may move the strings they point into.
        arguments.insert(arguments.begin(), {Executable, "--headless", "--folder", folder.Path().string()});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // The argument array must end with a null pointer. Its other entries point into
        // `arguments`, which lives until the spawn has returned.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These copies are made in the child before the program starts. A dup2 copy does not
        // inherit close-on-exec, so a descriptor opened with O_CLOEXEC still works as a standard
        // stream; one opened without it also stays open in the child under its old number.
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
        // A process group of its own whose parent, this test, is outside it: the group is not
        // orphaned, so job control signals (Ctrl+Z) stop the child wherever the tests run.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 stands for the child's own process id, which makes it the leader of a new group.
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t child = -1;
        // posix_spawn returns the error number itself, 0 for success. This is an EXPECT because an
        // ASSERT returns without a value and cannot be used in a function that has a result.
        EXPECT_EQ(::posix_spawn(&child, Executable.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
    // Relative file names on the command line are looked up here: tests write SHORT.RAM or
    // left.state into it and pass the bare name.
    test::TemporaryFolder folder;
};

// The wait status of `child` once it has ended or stopped (`options` WUNTRACED), or nullopt when it
// has not within `seconds` (then an ended child is killed, so no test hangs on it).
std::optional<int> WaitFor(pid_t child, int seconds, int options = 0) {
    // Polling with WNOHANG keeps the time limit: 5 seconds are 500 attempts, 10 ms apart. Once the
    // status of an ended child is returned the child is reaped, so it must not be waited for or
    // signalled again.
    for (int attempt = 0; attempt < seconds * 100; ++attempt) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG | options) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the blocking waitpid after it returns and no zombie is left.
    // With WUNTRACED the child is left as it is and the caller still has to end it.
    if (options == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return std::nullopt;
}

// Waits until `condition` holds, for a few seconds at most.
template <typename Condition> bool Eventually(Condition condition) {
    // About 5 seconds, plus the time the condition itself takes. The condition is called again
    // until it holds, so it may gather output as it goes but must not block.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(HeadlessTest, PipedInputIsEchoedWithoutLosingACharacter) {
    // One line ends in LF and one in CR LF, and both are expected back with a single CR LF: the CR
    // of the second must not be doubled.
    std::string input = "hello world\nsecond line\r\n";
    std::string expected = "hello world\r\nsecond line\r\n";
    // Forty numbered lines make a lost or repeated character show up at a known place in the
    // comparison.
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
    // Without --speed max the run keeps to its pace, so it is limited by time here. The input ends
    // in the middle of a line, with no newline after "def".
    const test::ChildResult result =
        Run({"--rom", Programs + "/echo.rom", "--seconds", "0.3", "--dump-screen"}, "abc\ndef");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // The 23 characters are "abc", CR LF, "def", a newline and the 14 of the marker. The newline
    // after "def" is not echo: it keeps the marker at the start of a line.
    EXPECT_EQ(result.output.substr(0, 23), "abc\r\ndef\n--- screen ---");
    // The dumped rows end in a bare newline, unlike the echo, and the registers follow right after
    // the last row with text on it.
    EXPECT_NE(result.output.find("\nabc\ndef\n--- registers ---\nPC="), std::string::npos) << result.output;
}

// The two forms exclude each other, so the later one must also undo the earlier: a number clears
// `unpaced`, and "max" leaves no number behind. No child is needed for this.
TEST(HeadlessCommandLine, TheLastSpeedWins) {
    const RunLimits paced =
        ParseCommandLine(FrontEnd::Headless, {"--speed", "max", "--speed", "5"}).options.limits;
    EXPECT_FALSE(paced.unpaced);
    EXPECT_EQ(paced.speed, std::optional<std::uint32_t>(5));
    const RunLimits unpaced =
        ParseCommandLine(FrontEnd::Headless, {"--speed", "5", "--speed", "max"}).options.limits;
    EXPECT_TRUE(unpaced.unpaced);
    EXPECT_FALSE(unpaced.speed);
}

TEST_F(HeadlessTest, CommandLineAndFileErrorsHaveTheirExitCodes) {
    const test::HangGuard guard; // a FIFO in a file's place used to hang the start
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end and leave the file empty. Two bytes are fewer than the 4-byte header.
    folder.Write("SHORT.RAM", std::string("\x00\x03", 2));
    // The FIFOs get a folder of their own, since corvel.ini and corvel.rom in the fixture's folder
    // would be met by the other rows too.
    const test::TemporaryFolder fifos;
    ASSERT_EQ(::mkfifo((fifos.Path() / "corvel.ini").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((fifos.Path() / "corvel.rom").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((fifos.Path() / "sound.wav").c_str(), 0644), 0);
    // Usage errors give 2 and files that cannot be used give 3. A missing firmware is an error
    // only when nothing else can run: with --cycles alone it gives 3, while with CAPTURE.RAM
    // loaded the same message is printed and the run ends with 0.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message; // expected in the output or the errors
    } cases[] = {
        {{"--help"}, 0, "Usage: corvel --headless"},
        {{"--version"}, 0, "corvel " CORVEL_VERSION "\n"},
        {{"--speed", "0"}, 2, "--speed takes"},
        {{"--speed", "251"}, 2, "--speed takes"},
        {{"--cycles", "many"}, 2, "--cycles takes"},
        {{"--seconds", "-1"}, 2, "--seconds takes"},
        {{"--cycles"}, 2, "--cycles needs a value"},
        {{"--colour"}, 2, "unknown option --colour"},
        {{"--debug-at", "10000"}, 2, "--debug-at takes"},
        {{"--debug-commands", "no-such.txt", "--cycles", "100"},
         3,
         "command file no-such.txt cannot be opened: no such file."},
        // A folder's read error was once taken for the end of the commands: status 0.
        {{"--debug-commands", fifos.Path().string(), "--cycles", "100"},
         3,
         "cannot be opened: it is a folder."},
        {{"--debug-commands", "/dev/zero", "--cycles", "100"},
         3,
         "/dev/zero cannot be opened: it is neither an ordinary file nor a FIFO."},
        // A FIFO with nobody reading it held the start in its open.
        {{"--load", Programs + "/CAPTURE.RAM", "--wav", fifos.File("sound.wav"), "--cycles", "100"},
         3,
         "The sound file " + fifos.File("sound.wav") + " cannot be written: it is not an ordinary file."},
        {{"--cycles", "100"}, 3, "Unable to open the required firmware ROM data file."},
        {{"--rom", "no-such.rom", "--cycles", "100"}, 3, "no-such.rom cannot be opened"},
        {{"--load", "no-such.RAM", "--cycles", "100"}, 3, "no-such.RAM: cannot be opened: no such file"},
        {{"--load", "x.bin@12345"}, 2, "--load: the part after @ is not an address"},
        {{"--run", "12345"}, 2, "--run takes a hexadecimal address from 0 to FFFF or a label"},
        {{"--dump-memory", "out@0200"}, 2, "--dump-memory takes FILE@ADDR:LEN"},
        {{"--wav"}, 2, "--wav needs a value"},
        {{"--load", Programs + "/CAPTURE.RAM", "--wav", "/no-such-folder/x.wav", "--cycles", "100"},
         3,
         "The sound file /no-such-folder/x.wav cannot be written."},
        {{"--load", Programs + "/CAPTURE.RAM", "--cycles", "10000", "--speed", "max"},
         0,
         "Unable to open the required"},
        {{"--load", Programs, "--cycles", "100"}, 3, "programs: is not an ordinary file"},
        {{"--load", "SHORT.RAM", "--cycles", "100"},
         3,
         "SHORT.RAM: is shorter than a RAM image's 4-byte header"},
        {{"--folder", fifos.Path().string(), "--cycles", "100"}, 3, "Unable to open the required firmware"},
        {{"--rom", (fifos.Path() / "corvel.rom").string(), "--cycles", "100"}, 3, "cannot be opened"},
        {{"--folder", fifos.File("no such folder"), "--cycles", "100"}, 2, "does not exist"},
    };
    for (const auto& c : cases) {
        const test::ChildResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0] << "\n" << result.errors;
        // Both streams are joined, so a row need not say which of them carries its message.
        EXPECT_NE((result.output + result.errors).find(c.message), std::string::npos)
            << c.arguments[0] << "\n"
            << result.output << result.errors;
        // A wrong command line is one line, and one that points to the options.
        if (c.exitCode == HeadlessExitUsage) {
            // Two newlines are the message itself and the pointer to --help; a third would mean
            // that the message was broken over lines or that something else was printed.
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 2) << result.errors;
            EXPECT_TRUE(result.errors.ends_with("\nRun corvel --headless --help for the options.\n"))
                << result.errors;
        }
    }
}

TEST_F(HeadlessTest, AddressOptionsTakeTheLabelsOfTheFirmwareAndOfTheProgram) {
    const std::string stepper = Programs + "/stepper.rom";
    // A firmware whose symbols hold a name that reads as a number and one longer than 12 letters.
    std::ifstream rom(stepper, std::ios::binary);
    // The copy is needed because the symbols are taken from the file beside the ROM with the same
    // base name: named.sym serves named.rom, and the shared stepper.rom keeps its own.
    folder.Write("named.rom", std::string(std::istreambuf_iterator<char>(rom), {}));
    folder.Write("named.sym", "E005 BEEF\nE007 increment_the_round\n");
    const std::string named = folder.File("named.rom"), prg = Programs + "/GREETING.prg";
    const std::string unknown =
        " is neither a hexadecimal address nor a label of the firmware or the program "
        "loaded\nRun corvel --headless --help for the options.\n";
    // Where a word is both a number and a label the number wins: BEEF labels E005 in named.sym,
    // yet the run looks for address BEEF and misses it. Labels must match whole, so "reset_" is
    // not taken for "reset".
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string registers; // how the register line starts
        std::string errors;
    } cases[] = {
        {{"--rom", stepper, "--until", "store"}, 0, "PC=E005 ", ""},
        {{"--rom", named, "--until", "increment_the_round"}, 0, "PC=E007 ", ""},
        {{"--rom", named, "--until", "BEEF"}, HeadlessExitUntilMissed, "PC=", ""}, // the number 0xBEEF
        {{"--rom", stepper, "--load", prg, "--run", "start", "--until", "finish"}, 0, "PC=0411 A=42", ""},
        {{"--rom", stepper, "--until", "nosuch"}, HeadlessExitUsage, "", "corvel: --until: nosuch" + unknown},
        {{"--rom", stepper, "--load", prg, "--run", "begin"},
         HeadlessExitUsage,
         "",
         "corvel: --run: begin" + unknown},
        {{"--rom", stepper, "--debug-at", "reset_", "--debug-commands", "-"},
         HeadlessExitUsage,
         "",
         "corvel: --debug-at: reset_" + unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 1]);
        std::vector<std::string> arguments = c.arguments;
        // The cycle limit ends the rows whose address is not reached, and the register dump shows
        // where a run came to rest.
        arguments.insert(arguments.end(), {"--speed", "max", "--cycles", "20000", "--dump-registers"});
        const test::ChildResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        EXPECT_EQ(result.errors, c.errors);
        const std::size_t line = result.output.find("PC=");
        // Only as many characters are compared as the row gives, so it can stop at the part it
        // cares about. The test for npos is needed because substr throws when it starts past the
        // end.
        EXPECT_EQ(line == std::string::npos ? "" : result.output.substr(line, c.registers.size()),
                  c.registers)
            << result.output;
    }
}

// The address of `label` in an ld65 label file ("al 000412 .finish").
std::uint16_t Label(const std::string& labels, const std::string& label) {
    // The space and dot before the name and the newline after it keep "finish" from matching
    // inside a longer label. The six hexadecimal digits in front of the match are the address, so
    // "al 000412 .finish" gives 0x0412. A missing label gives 0, which the caller has to rule out.
    const std::size_t at = labels.find(" ." + label + "\n");
    return at == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoul(labels.substr(at - 6, 6), nullptr, 16));
}

// The same bytes as Intel HEX records of up to 16 bytes, with the end record.
std::string IntelHex(std::uint16_t address, std::string_view bytes) {
    std::string hex;
    char text[16];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::string_view part = bytes.substr(at, 16);
        const auto where = static_cast<unsigned>(address + at);
        // The checksum covers the length, both address bytes, the record type and the data. The
        // type is 00 for data and adds nothing, so it is left out of the sum.
        unsigned sum = static_cast<unsigned>(part.size()) + (where >> 8) + (where & 0xFF);
        // The address field has four digits, so address plus length must stay within FFFF; more
        // digits would break the record's layout.
        std::snprintf(text, sizeof text, ":%02zX%04X00", part.size(), where);
        hex += text;
        for (const char byte : part) {
            // Without the cast a byte from 80 up could be sign-extended where char is signed, and
            // 80 would print as FFFFFF80.
            std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(byte));
            hex += text;
            sum += static_cast<unsigned char>(byte);
        }
        // The last byte brings the record's sum to 0 modulo 256. A single byte 42 at 0400 sums to
        // 01+04+00+42 = 47, so B9 is written. The outer mask turns 100 into 00 when the sum's low
        // byte is already 0.
        std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        hex += text;
    }
    return hex + ":00000001FF\n";
}

TEST_F(HeadlessTest, AProgramFromAnyToolRunsToWhereTheScriptWantsIt) {
    const std::string prg = Programs + "/GREETING.prg";
    const auto readFile = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    // Taking the address from the linker's label file lets the program be rebuilt with another
    // length without a change here. The assertion below stops the test when the label was not
    // found.
    const std::uint16_t finish = Label(readFile(Programs + "/GREETING.lbl"), "finish");
    ASSERT_NE(finish, 0);
    // A .prg file starts with its two-byte load address. The HEX file carries the address in its
    // records and the plain binary gets it from @0400 on the command line, so both are made
    // without those two bytes.
    const std::string bytes = readFile(prg).substr(2);
    folder.Write("greeting.hex", IntelHex(0x0400, bytes));
    folder.Write("greeting.bin", bytes);
    char pc[8];
    std::snprintf(pc, sizeof pc, "%04X", finish);
    const std::string atFinish = "PC=" + std::string(pc) + " A=42";
    // The same program must end in the same state from all three formats. Status 6 says that a BRK
    // ended the run, 0 that the --until address was reached, and 5 that it was not.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string registers; // how the one-line register dump starts
    } cases[] = {
        {{"--load", prg, "--exit-on-brk"}, 6, atFinish},
        {{"--load", folder.File("greeting.hex"), "--until", pc}, 0, atFinish},
        {{"--load", folder.File("greeting.bin") + "@0400", "--exit-on-brk"}, 6, atFinish},
        {{"--load", prg, "--until", "9000"}, 5, "PC=0200"}, // BRK went to the fallback image's 0x0200
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> arguments = c.arguments;
        // The dump takes one byte from 0010, where the program leaves its 42. The bare file name
        // lands in the test's folder, from which it is read back below.
        arguments.insert(arguments.end(), {"--run", "0400", "--speed", "max", "--cycles", "20000",
                                           "--dump-registers", "--dump-memory", "result.bin@0010:1"});
        const test::ChildResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        // A search backwards from position 0 can match only at the very start, so this is a test
        // for a prefix: the program's own line must come first and the registers directly after
        // it.
        EXPECT_EQ(result.output.rfind("PRG OK\r\n" + c.registers, 0), 0u) << result.output;
        EXPECT_EQ(folder.Read("result.bin"), "\x42");
    }
    // Without an address after @ the plain bytes are taken for a RAM image, and refused as one.
    const test::ChildResult raw = Run({"--load", folder.File("greeting.bin"), "--cycles", "100"});
    EXPECT_EQ(raw.exitCode, 3);
    EXPECT_NE(raw.errors.find("greeting.bin: is not a RAM image"), std::string::npos) << raw.errors;
}

TEST_F(HeadlessTest, AnStpEndsTheRunWithAAsItsStatusOnlyWhenAsked) {
    const std::string prg = Programs + "/STOPPER.prg";
    const std::string notStopped = "corvel: the run ended at its ";
    // With --exit-on-stp the status is A at the STP: 2A is 42. A run that comes to a limit instead
    // gives 124, so a script can tell a program that hung from one that finished. When --until is
    // given as well it decides the status: 5 if the program stopped first, 0 if the address was
    // reached.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string registers; // how the one-line register dump starts
        std::string errors;    // a line of standard error (the firmware's absence is told first)
    } cases[] = {
        {{"--run", "start", "--exit-on-stp", "--cycles", "1000000"}, 42, "PC=040F A=2A", ""},
        // Without the option the processor stays stopped on its STP until the limit.
        {{"--run", "start", "--cycles", "5000"}, 0, "PC=040F A=2A", ""},
        {{"--run", "spin", "--exit-on-stp", "--cycles", "5000"}, 124, "PC=0410", notStopped + "cycle limit"},
        {{"--run", "spin", "--exit-on-stp", "--seconds", "0.05"}, 124, "PC=0410", notStopped + "time limit"},
        // The program stopped before --until's address: the run missed it.
        {{"--run", "start", "--exit-on-stp", "--until", "spin", "--cycles", "1000000"}, 5, "PC=040F", ""},
        {{"--run", "spin", "--exit-on-stp", "--until", "spin", "--cycles", "5000"}, 0, "PC=0410", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--load", prg, "--speed", "max", "--dump-registers"});
        const test::ChildResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        // The newline before "corvel: " looks past the first line, which tells of the missing
        // firmware. A row without an expected error must have no such line, and this is what
        // checks it, because the search below finds an empty text anywhere.
        EXPECT_EQ(c.errors.empty(), result.errors.find("\ncorvel: ") == std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
        // The program prints its line only when entered at "start"; "spin" goes round without
        // output, so there the registers come first.
        const std::string printed = c.arguments[1] == "start" ? "STOPPING\r\n" : "";
        EXPECT_EQ(result.output.rfind(printed + c.registers, 0), 0u) << result.output;
    }
}

TEST_F(HeadlessTest, ASavedStateIsTakenUpWhereItWasLeft) {
    // The first half runs inside the test, and only the saved file passes to the child. That gets
    // no --rom, so the echoing program has to come back through the state.
    test::FirmwareRig rig(Programs + "/echo.rom");
    rig.simulator.Type("LEFT HERE\n");
    rig.RunFor(50);
    ASSERT_TRUE(rig.simulator.Files().SaveStateFile(folder.File("left.state")));
    const test::ChildResult result =
        Run({"--state", "left.state", "--speed", "max", "--cycles", "300000", "--dump-screen"}, "AND ON\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("LEFT HERE\nAND ON\n"), std::string::npos) << result.output;

    // The content is just a line of text, a path, with nothing of a state file in it. It must be
    // refused with status 3 and not run.
    folder.Write("cut.state", test::TemporaryFolder().Path().string());
    const test::ChildResult refused = Run({"--state", "cut.state", "--cycles", "1000"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.errors.find("cut.state cannot be restored: it is not a Corvel state file"),
              std::string::npos)
        << refused.errors;
}

TEST_F(HeadlessTest, OutputThatCannotBeWrittenEndsTheRunWithStatusFour) {
    // The order of the redirections matters: 2>&1 first sends the errors to the captured output,
    // and only then does the standard output go to /dev/full, which fails each write with "No
    // space left on device". The other way round both would be lost there.
    const test::CommandResult full = test::RunShellCommand(
        "'" + Executable + "' --headless --folder '" + folder.Path().string() + "' --load '" + Programs +
        "/CHATTER.RAM' --speed max --cycles 10000000 </dev/null 2>&1 >/dev/full");
    EXPECT_EQ(full.exitCode, HeadlessExitOutputError);
    EXPECT_NE(full.output.find("corvel: the terminal output could not be written: No space left on device"),
              std::string::npos)
        << full.output;

    // A reader that went away: the run ends at once instead of running on for nobody.
    int output[2], errors[2];
    // The read end is closed before the child starts, because the child would inherit it and be a
    // reader of its own output. With no reader left, its write fails with EPIPE.
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(errors), 0);
    ::close(output[0]);
    const int input = ::open("/dev/null", O_RDONLY);
    const pid_t child =
        Start({"--load", Programs + "/CHATTER.RAM", "--speed", "max"}, input, output[1], errors[1]);
    ::close(output[1]);
    ::close(errors[1]);
    ::close(input);
    // No cycle or time limit was given, so only the failed write can end this run within the 10
    // seconds.
    const auto status = WaitFor(child, 10);
    ASSERT_TRUE(status) << "the run went on with nobody reading";
    // WIFEXITED matters as much as the number: a child killed by SIGPIPE would not have exited and
    // could report nothing.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == HeadlessExitOutputError) << *status;
    char message[512] = {};
    // The child has ended and this process closed its own write end, so the read returns what was
    // written, or 0 for nothing, and does not wait.
    const ssize_t length = ::read(errors[0], message, sizeof message - 1);
    EXPECT_NE(std::string(message, length > 0 ? static_cast<std::size_t>(length) : 0).find("Broken pipe"),
              std::string::npos);
    ::close(errors[0]);
}

TEST_F(HeadlessTest, AStopSignalIsHeardWhileTheOutputIsBlocked) {
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        // The read end stays open until the child is gone. Closed earlier, it would turn the
        // blocked write into a broken pipe, which is the case tested above.
        int output[2];
        ASSERT_EQ(::pipe(output), 0); // nobody reads it: the run blocks once the pipe is full
        // Opened for both directions since it serves as the child's input and its error stream.
        const int devNull = ::open("/dev/null", O_RDWR);
        const pid_t child =
            Start({"--load", Programs + "/CHATTER.RAM", "--speed", "max"}, devNull, output[1], devNull);
        ::close(output[1]);
        // The pipe fills in far less than this; then the run waits in its write.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(child, stopSignal);
        // Being stopped by a signal counts as an ordinary end, so the status is 0 although the
        // output was not all written.
        const auto status = WaitFor(child, 5);
        ASSERT_TRUE(status) << "signal " << stopSignal << " was not heard while the output was blocked";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        ::close(output[0]);
        ::close(devNull);
    }
}

TEST_F(HeadlessTest, ATerminalIsRawForTheRunGivenBackOnCtrlZAndRestoredAtTheEnd) {
    int controller = -1, terminal = -1;
    // The child gets the terminal end as its input, while the test holds the controller end and
    // types through it. The test keeps the terminal end open too, so it can read the modes at any
    // moment, even after the child has ended.
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    // A terminal that started without line mode would make the later comparisons say nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    const auto modes = [&] {
        termios now{};
        ::tcgetattr(terminal, &now);
        return now;
    };
    const auto raw = [&] { return (modes().c_lflag & (ICANON | ECHO)) == 0; };
    // Only the local and input flags are compared, the ones that hold line mode, echo and the
    // translation of typed characters.
    const auto restored = [&] {
        const termios now = modes();
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag;
    };
    int output[2];
    // Non-blocking, so that a read of the empty pipe returns at once and Eventually can keep to
    // its time.
    ASSERT_EQ(::pipe2(output, O_NONBLOCK), 0);
    const int devNull = ::open("/dev/null", O_WRONLY);
    const pid_t child = Start({"--rom", Programs + "/echo.rom"}, terminal, output[1], devNull);
    ::close(output[1]);
    EXPECT_TRUE(Eventually(raw)) << "the run puts its terminal into raw mode";

    // Ctrl+Z: while the run is stopped the shell has the terminal as it was.
    ::kill(child, SIGTSTP);
    // WUNTRACED makes waitpid report a stop as well as an end. The modes are compared once,
    // without waiting, since the child has to give the terminal back before it stops.
    const auto stopped = WaitFor(child, 5, WUNTRACED);
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
    EXPECT_TRUE(restored());

    // fg: raw again, and what is typed reaches the machine, which echoes it.
    ::kill(child, SIGCONT);
    // Typing must wait for raw mode: in line mode "ok" without a newline would be held back by the
    // terminal and not reach the child.
    EXPECT_TRUE(Eventually(raw));
    ASSERT_EQ(::write(controller, "ok", 2), 2);
    std::string echoed;
    // The two characters may come in separate reads, so they are gathered over the attempts. The
    // comparison is for equality: anything printed besides the echo fails the test.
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
    // The second restoration, this time at the end of the run and after a stop and a continuation
    // in between.
    EXPECT_TRUE(restored());
    for (const int descriptor : {output[0], devNull, terminal, controller})
        ::close(descriptor);
}

// The debugger driven by a script: a ca65 firmware whose ld65 label file is its symbol file,
// command lines from a file or standard input, the trace and profile files byte for byte, and the
// debugger screen printed as text.
class DebuggerScript : public HeadlessTest {
protected:
    // Hides the base's Run. The firmware and the limit go in front of the test's options, and the
    // base then puts its own before those, so a test can still override --cycles with a later one.
    test::ChildResult Run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), {"--rom", Programs + "/stepper.rom", "--cycles", "100000"});
        return HeadlessTest::Run(std::move(arguments), input);
    }
    // The screens printed, in order.
    static std::vector<std::string> Dumps(const std::string& output) {
        std::vector<std::string> dumps;
        // The opening marker is 17 characters with its newline, which is where the 17 comes from;
        // the text returned lies between the markers, without either. Searching on from `at + 1`
        // leaves the same marker behind.
        for (std::size_t at = output.find("--- debugger ---\n"); at != std::string::npos;
             at = output.find("--- debugger ---\n", at + 1)) {
            const std::size_t end = output.find("--- end ---\n", at);
            dumps.push_back(output.substr(at + 17, end - at - 17));
        }
        return dumps;
    }
};

TEST_F(DebuggerScript, TraceAndProfileOfARunWithTheLinkersLabels) {
    // PRO and TF turn on the profile and the trace, W 10 watches address 0010, which is the last
    // column of the trace. G runs from reset to the breakpoint at store, seven instructions, and T
    // 3 adds store, INC and BRA: ten trace lines in all.
    folder.Write("commands.txt", "PRO\nTF\nW 10\nB store\nG\nT 3\n");
    const test::ChildResult result =
        Run({"--debug-commands", folder.File("commands.txt"), "--dump-debugger"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(folder.Read("Trace.txt"),
              "E000  A203    reset     LDX  #$03        a=00 x=03 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=02 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=02 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=01 y=00 sp=1ff ps=..R..... clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=01 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n"
              "E002  CA      count     DEX              a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=02 0010:00 \n"
              "E003  D0FD              BNE  count       a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=02 0010:00 \n"
              "E005  8610    store     STX  $10         a=00 x=00 y=00 sp=1ff ps=..R...Z. clk=03 0010:00 \n"
              "E007  E611              INC  $11         a=00 x=00 y=00 sp=1ff ps=..R..... clk=05 0010:00 \n"
              "E009  80F5              BRA  reset       a=00 x=00 y=00 sp=1ff ps=..R..... clk=03 0010:00 \n");
    // Counts add up to the ten traced instructions. The highest come first, and equal counts go by
    // opcode: CA before D0, then 80, 86, A2 and E6.
    EXPECT_EQ(folder.Read("Profile.txt"), "        3  CA  DEX\n"
                                          "        3  D0  BNE\n"
                                          "        1  80  BRA\n"
                                          "        1  86  STX\n"
                                          "        1  A2  LDX\n"
                                          "        1  E6  INC\n");

    const std::vector<std::string> dumps = Dumps(result.output);
    // One screen is printed when the command lines are used up and one when the run ends.
    ASSERT_EQ(dumps.size(), 2u) << result.output;
    // After the last line: PC back at reset, the breakpoint, the watch and the command lines.
    const std::string& screen = dumps[0];
    EXPECT_NE(screen.find(">E000  A203    reset     LDX  #$03"), std::string::npos) << screen;
    EXPECT_NE(screen.find("*E005  8610    store     STX  $10"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Breakpoints\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1: E005\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1: 0010  00\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("PC    E000"), std::string::npos) << screen;
    // The last 11 characters are the two latest command lines and the empty prompt, each with its
    // newline.
    EXPECT_EQ(screen.substr(screen.size() - 11), "\n>G\n>T 3\n>\n") << screen;
    // At the end the machine ran on after the debugger was left.
    EXPECT_NE(dumps[1], screen);
}

// A FIFO may feed the command lines: the run waits for them in its loop, where a signal is heard,
// not in the open.
TEST_F(DebuggerScript, AFifoFeedsTheCommandLinesAndASignalIsHeardWhileItWaits) {
    const test::HangGuard guard;
    const std::string fifo = folder.File("commands");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Written out in full because RunningChild is used and not Run. There is no --cycles, so the
    // machine runs on after the script until it is signalled.
    const std::vector<std::string> arguments = {
        "--headless",       "--folder", folder.Path().string(), "--rom", Programs + "/stepper.rom",
        "--debug-commands", fifo,       "--dump-debugger"};
    {
        test::RunningChild machine(Executable, arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // nobody has written yet
        // Opening a FIFO for writing blocks until somebody has it open for reading, so getting
        // past this line shows that the child has opened its end. The guard covers the case that
        // it never does.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "T 2\n", 4), 4);
        ::close(writer);
        // Closing the writer is what ends the script. The screen with its end marker can appear
        // only after both the line and the end of the input were seen.
        EXPECT_TRUE(machine.WaitForOutput(">T 2\n>\n--- end ---\n", 5))
            << "run, and its end ended the script";
        machine.Signal(SIGTERM);
        const test::ChildResult result = machine.Finish();
        EXPECT_EQ(result.exitCode, 0) << result.errors;
    }
    {
        // Nobody opens the FIFO for writing this time. The signal must end the wait for command
        // lines, and with status 0.
        test::RunningChild machine(Executable, arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // waiting for a writer
        machine.Signal(SIGTERM);
        const test::ChildResult result = machine.Finish();
        EXPECT_EQ(result.exitCode, 0) << result.errors;
    }
}

// The input line holds 68 characters: a longer line is cut as typing it would cut it, and said so.
TEST_F(DebuggerScript, ALineLongerThanTheInputLineIsCutAsWhenTypedAndSaidSo) {
    // The 68th and last character that fits is the space before the 21st byte, so the cut falls
    // between two bytes and exactly 20 of the 30 are entered.
    std::string enter = "EM 0300"; // 7 characters, then 20 bytes of 3 each reach 67
    for (int byte = 1; byte <= 30; ++byte) {
        char text[8];
        std::snprintf(text, sizeof text, " %02X", byte);
        enter += text;
    }
    // The second line is far longer than the limit and must be dropped up to its own newline; the
    // third shows that reading goes on properly after it.
    folder.Write("commands.txt", enter + "\n" + std::string(100'000, 'x') + "\nEM 0320 AA\n");
    // The length is hexadecimal: 21 is 33 bytes, 0300 to 0320, which takes in the byte entered by
    // the third line.
    const test::ChildResult result = Run({"--debug-commands", folder.File("commands.txt"), "--dump-memory",
                                          folder.File("memory.bin") + "@0300:21"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::string expected;
    for (int byte = 1; byte <= 20; ++byte)
        expected.push_back(static_cast<char>(byte));
    // The 20 bytes end at 0313, and the 12 from 0314 to 031F stay zero. AA at 0320 makes 33.
    expected += std::string(12, '\0') + "\xAA";
    EXPECT_EQ(folder.Read("memory.bin"), expected);
    for (const char* line : {"line 1 ", "line 2 "}) {
        EXPECT_NE(result.errors.find(std::string("corvel: ") + line + "of " + folder.File("commands.txt") +
                                     " is longer than the 68 characters the debugger's input line holds; the "
                                     "rest of it is left out, as when typed\n"),
                  std::string::npos)
            << result.errors;
    }
    EXPECT_EQ(result.errors.find("line 3 "), std::string::npos) << result.errors;
}

// Bytes that never end a line (a program writing them into the pipe without end) are read and left
// out as they come, and a signal ends the run.
TEST_F(DebuggerScript, BytesWithoutALineEndLeaveTheRunResponsiveToSignals) {
    const test::HangGuard guard(30);
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    // Once the child is gone a write to the pipe raises SIGPIPE, which would end the whole test
    // program. Ignored, it leaves the write to fail, and that ends the writer's loop.
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([end = input[1]] {
        const std::string bytes(1 << 16, 'x');
        while (::write(end, bytes.data(), bytes.size()) > 0) {
        }
    });
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child =
        Start({"--rom", Programs + "/stepper.rom", "--debug-commands", "-"}, input[0], devNull, devNull);
    ::close(input[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(child, SIGTERM);
    const auto status = WaitFor(child, 5);
    ::close(input[1]); // should the child not have gone, the writer stops here
    // WaitFor has either seen the child end or killed it, and this process closed its read end, so
    // the writer's next write fails and the thread finishes.
    writer.join();
    std::signal(SIGPIPE, previousPipe);
    ::close(devNull);
    // Checked only after the join: an assertion that returned earlier would destroy a thread still
    // joinable, and that terminates the program.
    ASSERT_TRUE(status) << "SIGTERM was not heard while the bytes came";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(DebuggerScript, ALongResultIsPrintedWholeBetweenItsMarkerLines) {
    // Two results too long for a message, the search hit and the help, with a trace step between
    // them, and at the end a search that finds nothing.
    folder.Write("commands.txt", "MS E000L10 CA D0\nT\n?\nMS 0L10 \"NOWHERE\"\n");
    const test::ChildResult result =
        Run({"--debug-commands", folder.File("commands.txt"), "--dump-debugger"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::size_t search = result.output.find("--- view ---\n");
    ASSERT_NE(search, std::string::npos) << result.output;
    // The 12 added are the length of the end marker with its newline, so the markers are compared
    // too. L10 is a hexadecimal length: 16 bytes, E000 to E00F.
    EXPECT_EQ(result.output.substr(search, result.output.find("--- end ---\n", search) + 12 - search),
              "--- view ---\n"
              "MS E000L10 CA D0: found 1 time in E000-E00F\n"
              "\n"
              "E002  count            CA D0 FD 86 10 E6 11 80  ........\n"
              "--- end ---\n");
    // Starting behind the first view keeps it from being found again.
    const std::size_t help = result.output.find("--- view ---\nCommands: ", search + 1);
    ASSERT_NE(help, std::string::npos) << "each long result once, the help whole: " << result.output;
    const std::string helpText = result.output.substr(help, result.output.find("--- end ---\n", help) - help);
    EXPECT_NE(helpText.find("\nZAP "), std::string::npos) << helpText;
    EXPECT_EQ(result.output.find("--- view ---", help + 1), std::string::npos) << "nothing found: a message";
    const std::vector<std::string> dumps = Dumps(result.output);
    ASSERT_FALSE(dumps.empty());
    EXPECT_NE(dumps[0].find("!* Not found in 0000-000F"), std::string::npos) << dumps[0];
}

TEST_F(DebuggerScript, CommandLinesFromStandardInputStartWhereTheMachineArrives) {
    // The machine first runs freely to store, E005. T 2 then steps STX and INC, which leaves PC on
    // the BRA at E009; X is 00 because the countdown from 3 was already over.
    const test::ChildResult result =
        Run({"--debug-at", "store", "--debug-commands", "-", "--dump-debugger"}, "T 2\n");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::vector<std::string> dumps = Dumps(result.output);
    ASSERT_EQ(dumps.size(), 2u) << result.output;
    EXPECT_NE(dumps[0].find(">E009  80F5              BRA  reset"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find("X     00"), std::string::npos) << "the loop ran before the debugger came";
}

TEST_F(DebuggerScript, AScriptLeavesWithXAndGoesOnWhenAnEntryStopsTheFreeRun) {
    // The line after each X runs once an entry has stopped the machine; the firmware never touches 0300.
    folder.Write("commands.txt",
                 "BP STORE IF [11] == 5\nX\nEM 0300 5\nBK *\nWW 11 IF VALUE == 9\nX\nEM 0301 9\n");
    // The firmware adds 1 to 0011 in each round, so the first condition holds when store is
    // reached with 5 there and the second when INC writes 9, four rounds later. The bytes at 0300
    // and 0301 are proof that the line after each X was run.
    const test::ChildResult result = Run({"--debug-commands", folder.File("commands.txt"), "--dump-memory",
                                          folder.File("memory.bin") + "@0300:2", "--dump-debugger"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(folder.Read("memory.bin"), "\x05\x09");
    const std::vector<std::string> dumps = Dumps(result.output);
    ASSERT_FALSE(dumps.empty()) << result.output;
    EXPECT_NE(dumps[0].find("Stopped by WW 2: 0011 written with 09 at E007"), std::string::npos) << dumps[0];

    // The watch never fires: the line after X never gets its turn.
    folder.Write("commands.txt", "WW 11 IF VALUE == 200\nX\nEM 0300 AB\n");
    // A round takes 27 clocks, so 100000 cycles write 0011 some 3700 times and it passes through
    // all byte values. The 200 is read as hexadecimal, 512, which a byte cannot hold.
    const test::ChildResult cut = Run({"--debug-commands", folder.File("commands.txt")});
    EXPECT_EQ(cut.exitCode, HeadlessExitScriptUnfinished);
    EXPECT_EQ(cut.errors,
              "corvel: the run ended at its cycle limit (--cycles) before debugger command line 3 "
              "was submitted: EM 0300 AB\n");
}

TEST_F(DebuggerScript, AScriptTheRunCutShortEndsWithStatusSevenNamingTheNextLine) {
    folder.Write("commands.txt", "B FFF0\nG\nTF\nT 3\n"); // the breakpoint is never reached
    const std::string commands = folder.File("commands.txt");
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{"--debug-commands", commands},
         "the run ended at its cycle limit (--cycles) before debugger command line 3 was submitted: TF"},
        {{"--debug-commands", commands, "--cycles", "100000000000", "--seconds", "0.2"},
         "the run ended at its time limit (--seconds) before debugger command line 3 was submitted: TF"},
        {{"--debug-at", "9000", "--debug-commands", commands},
         "the run ended at its cycle limit (--cycles) before debugger command line 1 was submitted: B FFF0"},
        {{"--debug-at", "9000", "--until", "store", "--debug-commands", commands},
         "the run ended at --until before debugger command line 1 was submitted: B FFF0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors);
        const test::ChildResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, HeadlessExitScriptUnfinished);
        EXPECT_EQ(result.errors, "corvel: " + c.errors + "\n");
    }
    // The run again ends at its cycle limit, but here the breakpoint is reached and all three
    // lines go in, so the limit is an ordinary end.
    folder.Write("commands.txt", "B store\nG\nT 3\n");
    const test::ChildResult finished = Run({"--debug-commands", commands});
    EXPECT_EQ(finished.exitCode, 0) << "every line was submitted" << finished.errors;
}

} // namespace
} // namespace corvel
