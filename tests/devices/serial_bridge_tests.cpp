// The serial bridges under the machine's registers: a computer whose host serial port is the
// switch that picks a device or a bridge by each port's setting, with the test as the program at
// the far end (a terminal program opening the pseudo-terminal, a TCP client). No Qt: the bridges
// are plain POSIX.
#include "corvel/devices/computer.h"
#include "corvel/host/notice_stream.h"
#include "corvel/host/serial_port_switch.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/far_end.h"
#include "corvel/test/hang_guard.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <numeric>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvel {
namespace {

using namespace std::chrono_literals;
using Kind = SerialPortTarget::Kind;
using test::WaitFor;

constexpr std::uint16_t Data = 0xA030, Status = 0xA031, Control = 0xA033;
// Status with nothing received and the modem lines as a bridge shows them.
constexpr std::uint8_t FarEndThere = 0x10, NobodyThere = 0x70;

TEST(SerialPortSetting, NamesADeviceOrABridge) {
    struct Case {
        std::string setting;
        Kind kind;
        std::uint16_t tcpPort = 0;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", Kind::Device},  {"ttyS1", Kind::Device},
        {"ptyp0", Kind::Device},         {"/dev/pty", Kind::Device},
        {"pty", Kind::PseudoTerminal},   {"PTY", Kind::PseudoTerminal},
        {"tcp:2323", Kind::Tcp, 2323},   {"TCP:1", Kind::Tcp, 1},
        {"tcp:65535", Kind::Tcp, 65535}, {"tcp:002323", Kind::Tcp, 2323},
        {"tcp:0", Kind::Invalid},        {"tcp:65536", Kind::Invalid},
        {"tcp:70000", Kind::Invalid},    {"tcp:abc", Kind::Invalid},
        {"tcp:23x", Kind::Invalid},      {"tcp:-1", Kind::Invalid},
        {"tcp: 23", Kind::Invalid},      {"tcp:", Kind::Invalid},
        {"tcp", Kind::Invalid},          {"tcp:99999999999999999999", Kind::Invalid},
    };
    for (const Case& c : cases) {
        const SerialPortTarget target = ParseSerialPortSetting(c.setting);
        EXPECT_EQ(target.kind, c.kind) << c.setting;
        EXPECT_EQ(target.tcpPort, c.tcpPort) << c.setting;
        EXPECT_EQ(target.problem.empty(), c.kind != Kind::Invalid) << c.setting;
    }
    EXPECT_EQ(ParseSerialPortSetting("tcp:70000").problem,
              "tcp:70000 names no TCP port: write tcp:PORT with a PORT from 1 to 65535.");
}

// A computer on the switch, COM1 chosen, the test's own listener free to take a TCP port.
class BridgeRig {
protected:
    test::FakeHost host;
    SerialPortPaths paths;
    std::vector<std::string> notices;
    SerialPortSwitch serialPort{host.serialPort, paths,
                                [this](const std::string& line) { notices.push_back(line); }};
    std::unique_ptr<Computer> computer =
        std::make_unique<Computer>(HostInterfaces{host.keys, host.bell, serialPort, host.parallelPort});
    SerialDevice& serial = computer->serial;

    BridgeRig() { serial.SerialPort = 1; }

    std::uint8_t StatusNow() { return computer->BusRead(Status); }
    bool StatusBecomes(std::uint8_t status) {
        return WaitFor([&] { return StatusNow() == status; });
    }
    // The machine writes `bytes` in one turn, at the end of which the simulator has the port hand on
    // what it gathered.
    void MachineSends(const std::string& bytes) {
        for (const char c : bytes)
            computer->BusWrite(Data, static_cast<std::uint8_t>(c));
        serial.SerialFlushWrites();
    }
    // What the machine reads until `count` bytes came or nothing more does, polling as firmware does.
    std::string MachineReceives(std::size_t count) {
        std::string received;
        while (received.size() < count && WaitFor([&] { return (StatusNow() & 0x08) != 0; }))
            received.push_back(static_cast<char>(computer->BusRead(Data)));
        return received;
    }
};

// Both bridges behave as a serial line with a null-modem cable to the program at the far end.
class BridgeTest : public BridgeRig, public ::testing::TestWithParam<Kind> {
protected:
    std::uint16_t tcpPort = test::FreeLoopbackPort();
    std::vector<int> farEnds;

    BridgeTest() {
        paths.SetDevicePath(1, GetParam() == Kind::PseudoTerminal ? "pty" : "tcp:" + std::to_string(tcpPort));
    }
    ~BridgeTest() override {
        for (const int farEnd : farEnds)
            ::close(farEnd);
    }

    // A program opens the far end: the pseudo-terminal's path, or a connection.
    int Attach() {
        int farEnd = -1;
        if (GetParam() == Kind::Tcp) {
            farEnd = test::ConnectLoopback(tcpPort);
        } else if (const auto* terminal = dynamic_cast<const PseudoTerminalBridge*>(serialPort.Bridge())) {
            farEnd = ::open(terminal->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        EXPECT_GE(farEnd, 0);
        if (farEnd >= 0) farEnds.push_back(farEnd);
        return farEnd;
    }
    void Detach(int farEnd) {
        std::erase(farEnds, farEnd);
        ::close(farEnd);
    }
    // What the far end reads until `wanted` came or the far end was closed, while the machine polls.
    std::string FarEndReads(int farEnd, const std::string& wanted) {
        std::string received;
        WaitFor([&] {
            StatusNow();
            char buffer[256];
            const ssize_t count = ::read(farEnd, buffer, sizeof buffer);
            if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
            return count == 0 || (!wanted.empty() && received.find(wanted) != std::string::npos);
        });
        return received;
    }
    static void Send(int farEnd, const std::string& bytes) {
        ASSERT_EQ(::write(farEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST_P(BridgeTest, BytesTravelWhileAFarEndIsThereAndTheCarrierSaysWhetherItIs) {
    EXPECT_EQ(StatusNow(), NobodyThere) << "open, but nobody at the far end";
    EXPECT_EQ(computer->BusRead(Control), 0x1F) << "the port is open: its registers answer";
    MachineSends("lost");

    int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere)) << "carrier detect and data set ready come with the far end";
    const std::string bytes("Hello\r\n\x00\xFF\x7F", 10);
    MachineSends(bytes);
    EXPECT_EQ(test::ReadUntil(farEnd, bytes, 2000), bytes) << "raw, whole bytes; nothing from before it came";
    Send(farEnd, std::string("ok\r\n\x00\xFF", 6));
    EXPECT_EQ(MachineReceives(6), std::string("ok\r\n\x00\xFF", 6));

    Detach(farEnd);
    ASSERT_TRUE(StatusBecomes(NobodyThere)) << "the far end went: no carrier";
    EXPECT_EQ(computer->BusRead(Data), 0x00);
    EXPECT_TRUE(serial.IsOpen());

    farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere)) << "a far end can come again";
    MachineSends("again");
    EXPECT_EQ(test::ReadUntil(farEnd, "again", 2000), "again");
}

TEST_P(BridgeTest, TheHostSideOutlivesTheMachinesCloses) {
    StatusNow();
    const SerialBridge* bridge = serialPort.Bridge();
    ASSERT_NE(bridge, nullptr);
    int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    serial.SerialIdleCheck(3'000'000);
    EXPECT_TRUE(serial.IsOpen()) << "the far end's carrier keeps the port open";

    // A reset closes the port; the far end is still there when the machine opens it again.
    serial.SerialReset();
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(StatusNow(), FarEndThere);
    MachineSends("still");
    EXPECT_EQ(test::ReadUntil(farEnd, "still", 2000), "still");

    // Idle without a far end, the port closes; a program may come meanwhile.
    Detach(farEnd);
    ASSERT_TRUE(StatusBecomes(NobodyThere));
    serial.SerialIdleCheck(2'000'001);
    EXPECT_FALSE(serial.IsOpen());
    farEnd = Attach();
    EXPECT_EQ(StatusNow(), FarEndThere) << "seen as the port opens";
    EXPECT_EQ(serialPort.Bridge(), bridge) << "the same pseudo-terminal or listener";
    // Made once; the first client told, its going, and the second arrival within the second after the
    // first counted for a line of its own later.
    EXPECT_EQ(notices.size(), GetParam() == Kind::PseudoTerminal ? 1u : 3u) << "made once; clients told";
}

TEST_P(BridgeTest, AFarEndSendingFasterThanTheMachineReadsIsHeldBack) {
    StatusNow();
    const int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    // Byte k of the stream is k modulo 251, so what arrives shows where it came from.
    std::string pattern(65536 + 251, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i % 251);
    std::size_t sent = 0;
    while (sent < (256u << 20)) { // until the host's buffers are full
        StatusNow();
        const ssize_t count = ::write(farEnd, pattern.data() + sent % 251, 65536);
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
    EXPECT_LT(sent, 256u << 20) << "the far end is held back";
    ASSERT_NE(serialPort.Bridge(), nullptr);
    EXPECT_LE(serialPort.Bridge()->BufferedInput(), serial_pacing::ReadBufferLimit);
    const std::string received = MachineReceives(10'000);
    ASSERT_EQ(received.size(), 10'000u) << "nothing taken is lost";
    EXPECT_EQ(received, pattern.substr(0, received.size()));
}

TEST_P(BridgeTest, AByteAfterAPauseGoesAtOnceAndAStreamByTheEndOfTheTurn) {
    StatusNow();
    const int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    std::this_thread::sleep_for(2 * serial_pacing::SendGap);
    computer->BusWrite(Data, 'k'); // a key's echo, with no turn ending after it
    EXPECT_EQ(test::ReadUntil(farEnd, "k", 2000), "k");
    std::string stream;
    for (int i = 0; i < 10'000; ++i)
        stream.push_back(static_cast<char>('a' + i % 26));
    stream += "END";
    MachineSends(stream); // gathered, and handed on by the end of the turn
    EXPECT_EQ(FarEndReads(farEnd, "END"), stream);
}

std::string BridgeName(const ::testing::TestParamInfo<Kind>& bridge) {
    return bridge.param == Kind::Tcp ? "Tcp" : "PseudoTerminal";
}

INSTANTIATE_TEST_SUITE_P(Bridges, BridgeTest, ::testing::Values(Kind::PseudoTerminal, Kind::Tcp), BridgeName);

class PseudoTerminalTest : public BridgeTest {};

TEST_P(PseudoTerminalTest, WhatAProgramLeftUnreadIsNotForTheNext) {
    StatusNow();
    int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    MachineSends("old");
    Detach(farEnd);
    ASSERT_TRUE(StatusBecomes(NobodyThere));
    farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    MachineSends("new");
    EXPECT_EQ(test::ReadUntil(farEnd, "new", 2000), "new");
    const auto* terminal = dynamic_cast<const PseudoTerminalBridge*>(serialPort.Bridge());
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(notices, std::vector<std::string>{"COM1 is the pseudo-terminal " + terminal->Path()});
    EXPECT_EQ(paths.Connection(1), "pseudo-terminal " + terminal->Path() + ", open in a program");
}

// The TCP bridge shares this write path; a loopback socket absorbs megabytes before it stalls.
TEST_P(PseudoTerminalTest, AFarEndThatTakesNothingDoesNotStallTheMachine) {
    StatusNow();
    const int farEnd = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    std::string sent;
    for (int i = 0; i < 300'000; ++i)
        sent.push_back(static_cast<char>('a' + i % 26));
    MachineSends(sent);
    std::string received;
    char buffer[65536];
    auto lastArrival = std::chrono::steady_clock::now();
    WaitFor([&] { // until the far end has had nothing new for a while
        StatusNow();
        ssize_t got;
        while ((got = ::read(farEnd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            lastArrival = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - lastArrival > 300ms;
    });
    ASSERT_GT(received.size(), serial_pacing::PendingWriteLimit);
    EXPECT_LT(received.size(), sent.size()) << "a stalled line drops bytes rather than waiting for ever";
    EXPECT_EQ(received, sent.substr(0, received.size()));
    MachineSends("back");
    EXPECT_EQ(test::ReadUntil(farEnd, "back", 2000), "back")
        << "once it takes bytes again, every write goes through";
}

INSTANTIATE_TEST_SUITE_P(Bridge, PseudoTerminalTest, ::testing::Values(Kind::PseudoTerminal), BridgeName);

class TcpTest : public BridgeTest {};

TEST_P(TcpTest, ASecondClientIsTurnedAwayAndTheFirstKeepsTheLine) {
    StatusNow();
    const int first = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    const int second = test::ConnectLoopback(tcpPort);
    ASSERT_GE(second, 0);
    EXPECT_EQ(FarEndReads(second, ""), "COM1 already has a client; try again once it has gone.\r\n")
        << "told why, and closed";
    ::close(second);
    EXPECT_EQ(StatusNow(), FarEndThere);
    MachineSends("first");
    EXPECT_EQ(test::ReadUntil(first, "first", 2000), "first");
    EXPECT_NE(paths.Connection(1).find("client 127.0.0.1:"), std::string::npos) << paths.Connection(1);
}

// The address text of the client socket `farEnd`, as the bridge tells it.
std::string ClientAddress(int farEnd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(farEnd, reinterpret_cast<sockaddr*>(&address), &size);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

TEST_P(TcpTest, AClientThatEndsItsInputKeepsReceivingUntilItCloses) {
    StatusNow();
    const int client = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    Send(client, "last words");
    ASSERT_EQ(::shutdown(client, SHUT_WR), 0); // as nc -N and socat do at the end of their input
    EXPECT_EQ(MachineReceives(10), "last words");
    for (int look = 0; look < 20; ++look) {
        EXPECT_EQ(StatusNow(), FarEndThere) << "the end of its input is not its going";
        std::this_thread::sleep_for(1ms);
    }
    MachineSends("still there");
    EXPECT_EQ(test::ReadUntil(client, "still there", 2000), "still there");
    const std::string address = ClientAddress(client);
    Detach(client);
    EXPECT_TRUE(StatusBecomes(NobodyThere)) << "its close is seen, though the machine sends nothing";
    EXPECT_EQ(notices.back(), "COM1: the client went away (" + address + ")");
}

TEST_P(TcpTest, AClientThatClosedGivesTheLineToTheNextAtOnce) {
    StatusNow();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int first = Attach();
        ASSERT_TRUE(WaitFor([&] {
            StatusNow();
            return paths.Connection(1).find(ClientAddress(first) + " connected") != std::string::npos;
        }));
        const bool saysGoodbye = round % 2 == 1;
        if (saysGoodbye) Send(first, "bye");
        Detach(first);
        const int next = Attach(); // at once
        if (saysGoodbye) {
            EXPECT_EQ(MachineReceives(3), "bye") << "what it sent before it closed comes first";
        }
        ASSERT_TRUE(WaitFor([&] {
            StatusNow();
            return paths.Connection(1).find(ClientAddress(next) + " connected") != std::string::npos;
        })) << paths.Connection(1);
        MachineSends("hello");
        EXPECT_EQ(test::ReadUntil(next, "hello", 2000), "hello") << "not turned away";
        Detach(next);
        ASSERT_TRUE(StatusBecomes(NobodyThere));
    }
}

TEST_P(TcpTest, StormsOfClientsAreToldInAFewLines) {
    StatusNow();
    // Hundreds of clients come and go, then hundreds are turned away while one is connected.
    for (int round = 0; round < 150; ++round) {
        const int client = Attach();
        ASSERT_TRUE(StatusBecomes(FarEndThere));
        Detach(client);
        ASSERT_TRUE(StatusBecomes(NobodyThere));
    }
    const int staying = Attach();
    ASSERT_TRUE(StatusBecomes(FarEndThere));
    for (int round = 0; round < 300; ++round) {
        const int refused = test::ConnectLoopback(tcpPort);
        ASSERT_GE(refused, 0);
        ASSERT_EQ(FarEndReads(refused, "gone.\r\n"),
                  "COM1 already has a client; try again once it has gone.\r\n");
        ::close(refused);
    }
    EXPECT_LE(notices.size(), 6u) << "told as they began";
    std::this_thread::sleep_for(MergedNotices::MergeInterval);
    StatusNow();
    std::this_thread::sleep_for(2ms);
    StatusNow();
    ASSERT_LE(notices.size(), 8u);
    const std::string all =
        std::accumulate(notices.begin(), notices.end(), std::string(),
                        [](const std::string& a, const std::string& b) { return a + b + "\n"; });
    EXPECT_NE(all.find("COM1: turned away 299 more connections, as a client is connected\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find(" more clients connected and "), std::string::npos) << all;
    EXPECT_NE(all.find("; client " + ClientAddress(staying) + " is connected\n"), std::string::npos) << all;
}

// The listener's local addresses from the kernel's table of TCP sockets: 127.0.0.1 and ::1 only.
std::vector<std::string> ListeningAddresses(std::uint16_t port) {
    std::vector<std::string> addresses;
    char portText[8];
    std::snprintf(portText, sizeof portText, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line); // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.ends_with(portText))
                addresses.push_back(local.substr(0, local.find(':')));
        }
    }
    return addresses;
}

TEST_P(TcpTest, ListensOnTheLoopbackAddressesOnly) {
    StatusNow();
    ASSERT_TRUE(serial.IsOpen());
    const std::vector<std::string> addresses = ListeningAddresses(tcpPort);
    ASSERT_FALSE(addresses.empty());
    for (const std::string& address : addresses)
        EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000") << address;
    // Where the host has IPv6, ::1 is served as well.
    const int v6 = test::ConnectLoopback(tcpPort, true);
    if (v6 >= 0) {
        StatusNow();
        EXPECT_TRUE(StatusBecomes(FarEndThere));
        // Its socket is found in the IPv6 table: the end of its input leaves it the line.
        ::shutdown(v6, SHUT_WR);
        for (int look = 0; look < 20; ++look) {
            EXPECT_EQ(StatusNow(), FarEndThere);
            std::this_thread::sleep_for(1ms);
        }
        ::close(v6);
        EXPECT_TRUE(StatusBecomes(NobodyThere));
    }
}

INSTANTIATE_TEST_SUITE_P(Bridge, TcpTest, ::testing::Values(Kind::Tcp), BridgeName);

TEST(NoticeStreamTest, LinesWaitWhileTheDescriptorTakesNothingAndThoseBeyondAreCounted) {
    test::HangGuard guard;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    NoticeStream notices(pipe[1]); // a descriptor whose writes would wait once the pipe is full
    const int posted = 10'000;     // far more than a pipe holds
    for (int line = 0; line < posted; ++line)
        notices.Post("notice " + std::to_string(line));
    EXPECT_EQ(notices.Waiting(), NoticeStream::BacklogLines);
    const std::size_t leftOut = notices.LeftOut();
    EXPECT_GT(leftOut, 0u);

    // Read, the pipe takes the waiting lines, then the count of those left out.
    std::string read;
    for (int round = 0; round < 100 && (notices.Waiting() != 0 || round == 0); ++round) {
        read += test::ReadUntil(pipe[0], "", 20);
        notices.Flush();
    }
    notices.Post("after");
    read += test::ReadUntil(pipe[0], "corvel: after\n", 1000);
    std::vector<std::string> lines;
    std::istringstream text(read);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), posted - leftOut + 2);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        ASSERT_EQ(lines[i], "corvel: notice " + std::to_string(i)) << "whole lines, in order";
    EXPECT_EQ(lines[lines.size() - 2], "corvel: " + std::to_string(leftOut) +
                                           " more notices were left out while this output was not read");
    EXPECT_EQ(lines.back(), "corvel: after");
    ::close(pipe[0]);
    ::close(pipe[1]);
}

class SwitchTest : public BridgeRig, public ::testing::Test {};

TEST_F(SwitchTest, ASettingThatCannotBeBridgedIsToldOnceAndLeavesThePortClosed) {
    const std::uint16_t taken = test::FreeLoopbackPort();
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(taken);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    const std::string inUse = "tcp:" + std::to_string(taken);

    struct Case {
        std::string setting;
        std::string problem;
    };
    const Case cases[] = {
        {"tcp:0", "tcp:0 names no TCP port: write tcp:PORT with a PORT from 1 to 65535."},
        {"tcp:70000", "tcp:70000 names no TCP port: write tcp:PORT with a PORT from 1 to 65535."},
        {"tcp:abc", "tcp:abc names no TCP port: write tcp:PORT with a PORT from 1 to 65535."},
        {inUse, "TCP port " + std::to_string(taken) + " of this computer is in use by another program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        paths.SetDevicePath(1, c.setting);
        notices.clear();
        for (int access = 0; access < 100; ++access) {
            computer->BusWrite(Control, 0x1E);
            EXPECT_EQ(StatusNow(), NobodyThere);
            std::this_thread::sleep_for(1ms); // past the pause between tries
        }
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_EQ(computer->BusRead(Control), 0x00) << "closed: the registers read as without a port";
        EXPECT_EQ(notices, std::vector<std::string>{"COM1: " + c.problem}) << "told once";
        EXPECT_EQ(paths.Connection(1), c.problem) << "and shown in the dialog";
    }

    // Nothing else is lost: once the port is free the next tries open it, with the settings kept.
    ::close(holder);
    EXPECT_TRUE(WaitFor([&] { return computer->BusRead(Control) == 0x1F; }));
    // A device path goes to the serial device, and the listener is let go.
    paths.SetDevicePath(1, "/dev/ttyUSB0");
    serial.SerialClose();
    computer->BusWrite(Data, 'D');
    EXPECT_EQ(host.serialPort.openPort, 1u);
    EXPECT_EQ(host.serialPort.written, std::vector<std::uint8_t>{'D'});
    EXPECT_EQ(serialPort.Bridge(), nullptr);
    EXPECT_EQ(paths.Connection(1), "");
    EXPECT_EQ(test::ConnectLoopback(taken), -1) << "nothing listens there any more";
}

} // namespace
} // namespace corvel
