// The serial interface end to end: the computer's registers over the Linux host port, with a
// pseudo-terminal pair from socat standing in for the cable and the far end.
#include "corvel/devices/computer.h"
#include "corvel/host/qt_serial_port.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/far_end.h"

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using corvel::Computer;
using corvel::test::WaitFor;
using namespace std::chrono_literals;

constexpr std::uint16_t Data = 0xA030, Status = 0xA031, Control = 0xA033;

// QSerialPort wants an application object for its socket notifiers, though the port is polled
// and no event loop runs, as in the headless front end.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "devices_host_serial_tests";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { application.reset(); }

private:
    std::unique_ptr<QCoreApplication> application;
};
[[maybe_unused]] const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Where socat lives, or empty when it is not installed.
std::string FindSocat() {
    for (const char* candidate : {"/usr/bin/socat", "/usr/local/bin/socat", "/bin/socat"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return {};
}

class HostSerialTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::filesystem::path machineEnd, farEnd;
    pid_t socat = -1;
    int farEndDescriptor = -1;
    corvel::test::FakeHost host;
    corvel::SerialPortPaths paths;
    std::unique_ptr<corvel::QtHostSerialPort> port;
    std::unique_ptr<Computer> computer;

    void SetUp() override {
        const std::string socatPath = FindSocat();
        if (socatPath.empty())
            GTEST_SKIP() << "socat is not installed: the serial port cannot be tested end to end";
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-serial-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        machineEnd = folder / "machine";
        farEnd = folder / "far";
        StartSocat(socatPath);

        paths.SetDevicePath(2, machineEnd.string());
        paths.SetDevicePath(3, (folder / "no-such-port").string());
        port = std::make_unique<corvel::QtHostSerialPort>(paths);
        computer = std::make_unique<Computer>(
            corvel::HostInterfaces{host.keys, host.bell, *port, host.parallelPort});
        computer->serial.SerialPort = 2;
    }

    void TearDown() override {
        computer.reset();
        port.reset();
        if (farEndDescriptor >= 0) ::close(farEndDescriptor);
        StopSocat();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    void StartSocat(const std::string& socatPath) {
        const std::string machineArgument = "pty,raw,echo=0,link=" + machineEnd.string();
        const std::string farArgument = "pty,raw,echo=0,link=" + farEnd.string();
        std::vector<char*> argv = {const_cast<char*>(socatPath.c_str()),
                                   const_cast<char*>("-d"),
                                   const_cast<char*>("-d"),
                                   const_cast<char*>(machineArgument.c_str()),
                                   const_cast<char*>(farArgument.c_str()),
                                   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (folder / "socat.log").c_str(), O_WRONLY | O_CREAT,
                                         0600);
        ASSERT_EQ(::posix_spawn(&socat, socatPath.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(WaitFor([&] {
            return std::filesystem::exists(machineEnd) && std::filesystem::exists(farEnd);
        })) << "socat did not make its pseudo-terminals";
        farEndDescriptor = ::open(farEnd.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(farEndDescriptor, 0);
    }

    void StopSocat() {
        if (socat <= 0) return;
        ::kill(socat, SIGTERM);
        ::waitpid(socat, nullptr, 0);
        socat = -1;
    }

    void SendFromFarEnd(const std::string& bytes) {
        ASSERT_EQ(::write(farEndDescriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the far end receives until `count` bytes have come or the wait gives up.
    std::string ReceiveAtFarEnd(std::size_t count) {
        std::string received;
        WaitFor([&] {
            char buffer[256];
            const ssize_t got = ::read(farEndDescriptor, buffer, sizeof buffer);
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
            return received.size() >= count;
        });
        return received;
    }

    // The machine polls the status until a byte waits, as firmware does.
    bool MachineSeesData() {
        return WaitFor([&] { return (computer->BusRead(Status) & 0x08) != 0; });
    }
};

TEST_F(HostSerialTest, BytesTravelBothWays) {
    for (const char c : std::string("Hello\r\n\x00\xFF", 9))
        computer->BusWrite(Data, static_cast<std::uint8_t>(c));
    EXPECT_EQ(ReceiveAtFarEnd(9), std::string("Hello\r\n\x00\xFF", 9));

    EXPECT_EQ(computer->BusRead(Status) & 0x08, 0x00) << "nothing has arrived yet";
    EXPECT_EQ(computer->BusRead(Data), 0x00);
    SendFromFarEnd("ok");
    ASSERT_TRUE(MachineSeesData());
    std::string received;
    while (received.size() < 2 && MachineSeesData())
        received.push_back(static_cast<char>(computer->BusRead(Data)));
    EXPECT_EQ(received, "ok");
    EXPECT_EQ(computer->BusRead(Status), 0x70) << "a pseudo-terminal has neither carrier nor data-set-ready";
}

TEST_F(HostSerialTest, ReceiveBufferTakesEightBytesAtATime) {
    computer->BusRead(Status); // open the port before the far end sends
    SendFromFarEnd("0123456789");
    std::this_thread::sleep_for(200ms); // let all ten bytes reach the machine's side
    ASSERT_EQ(computer->BusRead(Status), 0x78);
    EXPECT_EQ(computer->serial.rxCount, 8);
    std::string received;
    while (received.size() < 10 && MachineSeesData())
        received.push_back(static_cast<char>(computer->BusRead(Data)));
    EXPECT_EQ(received, "0123456789");
    EXPECT_EQ(computer->BusRead(Data), 0x00);
}

TEST_F(HostSerialTest, LineThatTakesNothingDoesNotStallTheMachine) {
    // The far end reads nothing: once the pseudo-terminals' buffers are full, the port takes no
    // more. The machine goes on; what was taken arrives intact and in order.
    std::string sent;
    for (int i = 0; i < 100'000; ++i)
        sent.push_back(static_cast<char>('a' + i % 26));
    for (const char c : sent)
        computer->BusWrite(Data, static_cast<std::uint8_t>(c));
    EXPECT_TRUE(port->IsOpen());

    std::string received;
    char buffer[4096];
    auto lastArrival = std::chrono::steady_clock::now();
    WaitFor([&] {                  // until the far end has had nothing new for a while
        computer->BusRead(Status); // the machine's accesses hand queued bytes on
        ssize_t got;
        while ((got = ::read(farEndDescriptor, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            lastArrival = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - lastArrival > 300ms;
    });
    ASSERT_GT(received.size(), 4096u);
    EXPECT_LT(received.size(), sent.size()) << "a stalled line drops bytes rather than waiting for ever";
    EXPECT_EQ(received, sent.substr(0, received.size()));

    for (const char c : std::string("back"))
        computer->BusWrite(Data, static_cast<std::uint8_t>(c));
    EXPECT_EQ(ReceiveAtFarEnd(4), "back") << "once the line takes bytes again, every write goes through";
}

TEST_F(HostSerialTest, AFarEndSendingFasterThanTheMachineReadsIsHeldBackWhileAnEventLoopRuns) {
    computer->BusRead(Status); // the port is open; the machine reads nothing from here on
    const std::string chunk(4096, 'y');
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < end) {
        const ssize_t count = ::write(farEndDescriptor, chunk.data(), chunk.size());
        if (count > 0) sent += static_cast<std::size_t>(count);
        QCoreApplication::processEvents(); // the window's loop, where Qt reads the port
    }
    EXPECT_LE(port->BufferedInput(), static_cast<std::size_t>(corvel::QtHostSerialPort::ReadBufferLimit));
    EXPECT_LT(sent, 1'000'000u) << "the far end is held back once the buffers are full";

    // Nothing taken is lost: the machine reads what waits, in order, once it reads again.
    std::string received;
    while (received.size() < 10'000 && MachineSeesData())
        received.push_back(static_cast<char>(computer->BusRead(Data)));
    EXPECT_EQ(received, std::string(received.size(), 'y'));
    EXPECT_GE(received.size(), 10'000u);
}

TEST_F(HostSerialTest, IdlePortClosesAndReopens) {
    computer->BusWrite(Control, 0x1E); // 9600 baud: kept across the close
    ASSERT_TRUE(computer->serial.IsOpen());
    computer->serial.SerialIdleCheck(2'000'000);
    EXPECT_TRUE(computer->serial.IsOpen());
    computer->serial.SerialIdleCheck(1);
    EXPECT_FALSE(computer->serial.IsOpen()) << "idle past 2,000,000 cycles without carrier";

    // Closed, the device is free for another program.
    const int other = ::open(machineEnd.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(other, 0);
    if (other >= 0) ::close(other);

    EXPECT_EQ(computer->BusRead(Control), 0x1E) << "the next access reopens the port";
    EXPECT_TRUE(computer->serial.IsOpen());
    computer->BusWrite(Data, 'R');
    EXPECT_EQ(ReceiveAtFarEnd(1), "R");
    SendFromFarEnd("S");
    ASSERT_TRUE(MachineSeesData());
    EXPECT_EQ(computer->BusRead(Data), 'S');
}

TEST_F(HostSerialTest, VanishedFarEndClosesThePort) {
    computer->BusWrite(Data, 'A');
    EXPECT_EQ(ReceiveAtFarEnd(1), "A");
    ASSERT_TRUE(computer->serial.IsOpen());
    StopSocat(); // the cable is pulled: both pseudo-terminals go away
    EXPECT_TRUE(WaitFor([&] {
        computer->BusRead(Status);
        return !port->IsOpen();
    })) << "a port whose device went away closes instead of spinning";
    for (int access = 0; access < 100; ++access) {
        computer->BusWrite(Data, 'B');
        EXPECT_EQ(computer->BusRead(Data), 0x00);
    }
    EXPECT_EQ(computer->BusRead(Status), 0x70) << "and it reads as no port while it cannot be opened";
    EXPECT_EQ(computer->BusRead(Control), 0x00);
}

TEST_F(HostSerialTest, VanishedFarEndClosesThePortWhileAnEventLoopRuns) {
    computer->BusRead(Status);
    ASSERT_TRUE(port->IsOpen());
    StopSocat();
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !port->IsOpen();
    })) << "the window's event loop must not spin on a dead port the machine leaves alone";
    EXPECT_EQ(computer->BusRead(Status), 0x70);
}

TEST_F(HostSerialTest, PortThatCannotBeOpenedReadsAsNone) {
    for (const unsigned portNumber : {3u /* missing path */, 0u /* none chosen */}) {
        computer->serial.SerialPort = portNumber;
        computer->BusWrite(Data, 'X');
        EXPECT_EQ(computer->BusRead(Status), 0x70);
        EXPECT_EQ(computer->BusRead(Data), 0x00);
        EXPECT_FALSE(port->IsOpen());
    }
    // A port held by another program is busy: this one cannot open it either.
    corvel::QtHostSerialPort holder(paths);
    ASSERT_TRUE(holder.Open(2));
    computer->serial.SerialPort = 2;
    EXPECT_EQ(computer->BusRead(Status), 0x70);
    holder.Close();
    EXPECT_TRUE(WaitFor([&] { return computer->BusRead(Control) == 0x1F; })) << "free again: the port opens";
}

} // namespace
