// The serial bridges end to end: the headless binary runs a program that answers every byte its
// serial port receives and shows the carrier coming ("+") and going ("-"), with COM1 set to "pty"
// or "tcp:PORT", and the test is the program at the far end.
#include "corvel/shell/settings_file.h"
#include "corvel/test/child_process.h"
#include "corvel/test/far_end.h"
#include "shell_fakes.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace corvel {
namespace {

// The echo program running headless with COM1 set to `setting`, until SIGTERM.
test::RunningChild StartEchoProgram(const test::TemporaryFolder& folder, const std::string& setting) {
    Settings settings;
    settings.SerialPort = 1;
    settings.SerialDevicePaths[0] = setting;
    EXPECT_TRUE(WriteSettings(folder.File("corvel.ini"), HostRunningOnOs(), settings));
    return test::RunningChild(CORVEL_EXECUTABLE,
                              {"--headless", "--folder", folder.Path().string(), "--load",
                               std::string(CORVEL_TEST_PROGRAMS) + "/MODEM.RAM", "--seconds", "60"});
}

// Sends `bytes` from the far end and reads the answer, each byte one more.
std::string Exchange(int farEnd, const std::string& bytes) {
    EXPECT_EQ(::write(farEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string answer = bytes;
    for (char& c : answer)
        ++c;
    return test::ReadUntil(farEnd, answer, 5000);
}

// Stops the run as a user's Ctrl+C does and gives what it did.
test::ChildResult Stop(test::RunningChild& machine) {
    machine.Signal(SIGTERM);
    return machine.Finish();
}

// A later far end is served as the first was, its carrier coming and going; then the run stops,
// having shown `firstShown` for the first far end.
test::ChildResult ServeTheNextFarEndAndStop(test::RunningChild& machine, int farEnd,
                                            const std::string& firstShown) {
    EXPECT_EQ(Exchange(farEnd, "xyz"), "yz{");
    ::close(farEnd);
    EXPECT_TRUE(machine.WaitForOutput("-\\+xyz-$", 5));
    test::ChildResult result = Stop(machine);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, firstShown + "+xyz-");
    return result;
}

TEST(SerialBridgeProgramTest, APseudoTerminalNamedOnStandardErrorReachesTheProgram) {
    test::TemporaryFolder folder;
    test::RunningChild machine = StartEchoProgram(folder, "pty");
    const auto path = machine.WaitForErrors("corvel: COM1 is the pseudo-terminal (/dev/pts/[0-9]+)\n", 10);
    ASSERT_TRUE(path) << Stop(machine).errors;

    // The machine opened its port before anyone had the terminal open: no carrier yet.
    const int farEnd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(farEnd, 0);
    EXPECT_EQ(Exchange(farEnd, "abc"), "bcd");
    EXPECT_TRUE(machine.WaitForOutput("\\+abc$", 5)) << "the carrier came before the bytes";
    ::close(farEnd);
    EXPECT_TRUE(machine.WaitForOutput("\\+abc-$", 5)) << "closing the terminal takes the carrier away";

    const int again = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(again, 0) << "the same path serves the next program";
    const test::ChildResult result = ServeTheNextFarEndAndStop(machine, again, "+abc-");
    EXPECT_EQ(result.errors.find("pseudo-terminal"), result.errors.rfind("pseudo-terminal")) << "told once";
}

TEST(SerialBridgeProgramTest, TcpClientsReachTheProgramOneAtATime) {
    test::TemporaryFolder folder;
    const std::uint16_t port = test::FreeLoopbackPort();
    test::RunningChild machine = StartEchoProgram(folder, "tcp:" + std::to_string(port));
    ASSERT_TRUE(
        machine.WaitForErrors("COM1 listens on TCP port " + std::to_string(port) + " of 127\\.0\\.0\\.1", 10))
        << Stop(machine).errors;

    const int first = test::ConnectLoopback(port);
    ASSERT_GE(first, 0);
    EXPECT_EQ(Exchange(first, "abc"), "bcd");
    EXPECT_TRUE(machine.WaitForOutput("\\+abc$", 5));

    // A second client is told why and let go; the first keeps the line.
    const int second = test::ConnectLoopback(port);
    ASSERT_GE(second, 0);
    EXPECT_EQ(test::ReadUntil(second, "\n", 5000),
              "COM1 already has a client; try again once it has gone.\r\n");
    pollfd closed{second, POLLIN, 0};
    EXPECT_EQ(::poll(&closed, 1, 5000), 1);
    char byte = 0;
    EXPECT_EQ(::read(second, &byte, 1), 0) << "and closed";
    ::close(second);
    EXPECT_EQ(Exchange(first, "de"), "ef");

    ::close(first);
    EXPECT_TRUE(machine.WaitForOutput("\\+abcde-$", 5)) << "a client that goes takes the carrier with it";
    const int third = test::ConnectLoopback(port);
    ASSERT_GE(third, 0) << "a new client can connect later";
    const test::ChildResult result = ServeTheNextFarEndAndStop(machine, third, "+abcde-");
    EXPECT_NE(result.errors.find("COM1: turned away 127.0.0.1:"), std::string::npos) << result.errors;
}

// Standard error a pipe that nobody reads, full before the run begins (a pager that was paused):
// the notices wait or are left out, and the machine runs on for a storm of clients and after it.
// (A firmware of its own, so that the run has no message for standard error before it starts.)
TEST(SerialBridgeProgramTest, NoticesNeverHoldTheMachineWhenNobodyReadsStandardError) {
    test::TemporaryFolder folder;
    const std::uint16_t port = test::FreeLoopbackPort();
    Settings settings;
    settings.SerialPort = 1;
    settings.SerialDevicePaths[0] = "tcp:" + std::to_string(port);
    ASSERT_TRUE(WriteSettings(folder.File("corvel.ini"), HostRunningOnOs(), settings));
    int errors[2];
    ASSERT_EQ(::pipe2(errors, O_NONBLOCK), 0);
    ::fcntl(errors[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(errors[1], F_SETPIPE_SZ, 4096);
    const std::string filler(4096, '.');
    while (::write(errors[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(errors[1], F_SETFL, 0); // as a program's standard error is: writes wait
    test::RunningChild machine(
        "/bin/sh",
        {"-c", "exec \"$0\" \"$@\" 2>&" + std::to_string(errors[1]), CORVEL_EXECUTABLE, "--headless",
         "--folder", folder.Path().string(), "--rom", std::string(CORVEL_TEST_PROGRAMS) + "/echo.rom",
         "--load", std::string(CORVEL_TEST_PROGRAMS) + "/MODEM.RAM", "--run", "0300", "--seconds", "60"});
    ::close(errors[1]);

    int client = -1;
    ASSERT_TRUE(test::WaitFor([&] { return (client = test::ConnectLoopback(port)) >= 0; }));
    EXPECT_EQ(Exchange(client, "abc"), "bcd");
    for (int round = 0; round < 200; ++round) {
        const int refused = test::ConnectLoopback(port);
        ASSERT_GE(refused, 0);
        EXPECT_EQ(test::ReadUntil(refused, "\n", 5000),
                  "COM1 already has a client; try again once it has gone.\r\n");
        ::close(refused);
    }
    EXPECT_EQ(Exchange(client, "de"), "ef") << "the machine still answers";
    ::close(client);
    EXPECT_TRUE(machine.WaitForOutput("\\+abcde-$", 5));
    const test::ChildResult result = Stop(machine);
    EXPECT_EQ(result.exitCode, 0);
    ::close(errors[0]);
}

} // namespace
} // namespace corvel
