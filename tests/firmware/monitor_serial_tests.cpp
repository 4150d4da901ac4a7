// The monitor's serial terminal mode over a pseudo-terminal pair made by socat: keys typed in the
// machine come out of the far end, and bytes written there appear on the machine's screen.
#include "corvel/test/far_end.h"
#include "corvel/test/pseudo_terminal_pair.h"
#include "headless_session.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvel::test {
namespace {

TEST(MonitorSerialTerminal, PassesKeysOutAndReceivedBytesToTheScreen) {
    HeadlessSession session;
    PseudoTerminalPair ports(session.Folder());
    ASSERT_TRUE(ports.Ready()) << "socat made no pseudo-terminals";
    session.SetSetting("Serial Port", "1");
    session.SetSetting("COM1", ports.machineSide.string());

    // At the authentic 1 MHz the machine runs for four seconds of real time: time enough for the
    // far end to answer the keys it receives.
    session.speed = "10";
    SessionResult result;
    std::thread machine([&] { result = session.Run("T\nhi", 4'000'000); });

    const int far = open(ports.farSide.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(far, 0);
    const std::string received = ReadUntil(far, "hi", 10'000);
    const std::string answer = "OK\r\n";
    const ssize_t written = write(far, answer.data(), answer.size());
    machine.join();
    close(far);

    EXPECT_EQ(received, "hi");
    EXPECT_EQ(written, static_cast<ssize_t>(answer.size()));
    EXPECT_EQ(result.terminal, "\r\nCorvel Monitor 1.0\r\nType ? for help.\r\n> T\r\n"
                               "Serial terminal at 19200 8N1; Esc leaves.\r\nOK\r\n");
}

} // namespace
} // namespace corvel::test
