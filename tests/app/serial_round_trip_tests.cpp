// A serial round trip through the headless binary and the host serial port: a pseudo-terminal
// pair made by socat stands for the cable, a program in the machine answers every byte.
#include "corvel/shell/settings_file.h"
#include "corvel/test/child_process.h"
#include "corvel/test/far_end.h"
#include "corvel/test/pseudo_terminal_pair.h"
#include "shell_fakes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvel {
namespace {

TEST(SerialRoundTripTest, BytesSentToTheMachineComeBackAnswered) {
    test::TemporaryFolder folder;
    test::PseudoTerminalPair cable(folder.Path());
    ASSERT_TRUE(cable.Ready()) << "socat made no pseudo-terminals";
    Settings settings;
    settings.SerialPort = 1;
    settings.SerialDevicePaths[0] = cable.machineSide.string();
    ASSERT_TRUE(WriteSettings(folder.File("corvel.ini"), HostRunningOnOs(), settings));

    test::ChildResult result;
    std::thread machine([&] {
        result = test::RunChild(CORVEL_EXECUTABLE,
                                {"--headless", "--folder", folder.Path().string(), "--load",
                                 std::string(CORVEL_TEST_PROGRAMS) + "/SERIAL.RAM", "--seconds", "3"});
    });
    const int farEnd = ::open(cable.farSide.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(farEnd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the machine opens its side first
    ASSERT_EQ(::write(farEnd, "abc", 3), 3);
    const std::string answer = test::ReadUntil(farEnd, "bcd", 2500);
    machine.join();
    ::close(farEnd);
    EXPECT_EQ(answer, "bcd");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "abc");
    // The host port's notifiers have an application object to belong to, so opening it is quiet.
    EXPECT_EQ(result.errors.find("QSocketNotifier"), std::string::npos) << result.errors;
}

} // namespace
} // namespace corvel
