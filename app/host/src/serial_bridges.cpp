// The pseudo-terminal and TCP bridges: their common byte stream with its hold-back and stall
// rules, and how each finds its far end coming and going.
#include "corvel/host/serial_bridges.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace corvel {

using namespace serial_pacing;

namespace {

// Waits at most `milliseconds` for `descriptor` to take more bytes.
void WaitUntilWritable(int descriptor, int milliseconds) {
    if (descriptor < 0) return;
    pollfd out{descriptor, POLLOUT, 0};
    ::poll(&out, 1, milliseconds);
}

bool TryAgainLater(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

bool MergedNotices::TellNow(Kind kind, Clock::time_point now) {
    Tally& tally = tallies[kind];
    if (tally.told && now - tally.lastTold < MergeInterval) {
        ++tally.counted;
        return false;
    }
    tally.told = true;
    tally.lastTold = now;
    return true;
}

std::size_t MergedNotices::Due(Kind kind, Clock::time_point now) {
    Tally& tally = tallies[kind];
    if (tally.counted == 0 || now - tally.lastTold < MergeInterval) return 0;
    const std::size_t counted = tally.counted;
    tally.counted = 0;
    tally.lastTold = now;
    return counted;
}

bool MergedNotices::AnyCounted() const {
    return std::any_of(tallies.begin(), tallies.end(), [](const Tally& tally) { return tally.counted != 0; });
}

SerialBridge::SerialBridge(std::string name, SerialBridgeNotice tell)
    : portName(std::move(name)), notice(std::move(tell)) {
    pending.reserve(PendingWriteLimit);
}

SerialBridge::~SerialBridge() = default;

bool SerialBridge::Open(unsigned) {
    machineOpen = true;
    stall.Clear();
    lastLookEmpty = false;
    lastLineLook = std::chrono::steady_clock::now();
    Look(); // a program that came while the machine's side was closed is seen at once
    return true;
}

void SerialBridge::Close() {
    if (!machineOpen) return;
    // What was written is handed over, as a port's close does, with a bounded wait.
    Flush();
    if (!pending.empty()) {
        WaitUntilWritable(OutputDescriptor(), CloseDrainMilliseconds);
        Flush();
    }
    pending.clear();
    machineOpen = false;
}

std::size_t SerialBridge::ReadAvailable(std::uint8_t* buffer, std::size_t capacity) {
    if (!machineOpen || capacity == 0) return 0;
    Flush();
    if (inputStart == inputEnd) Fill();
    const std::size_t count = std::min(capacity, inputEnd - inputStart);
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(inputStart), count, buffer);
    inputStart += count;
    return count;
}

void SerialBridge::Fill() {
    const auto now = std::chrono::steady_clock::now();
    if (lastLookEmpty && now - lastInputLook < InputPollInterval) return;
    lastInputLook = now;
    Look();
    // Only an empty buffer is filled, so at most ReadBufferLimit bytes wait here; the rest stays
    // with the host, and its far end is held back once the host's buffers are full.
    inputStart = 0;
    inputEnd = readable ? Receive(input.data(), input.size()) : 0;
    lastLookEmpty = inputEnd == 0;
}

void SerialBridge::Write(std::uint8_t byte) {
    if (!machineOpen) return;
    const auto now = std::chrono::steady_clock::now();
    LookAtLines(now);    // a program that only writes must still see a far end come
    if (!farEnd) return; // nobody at the far end: the byte goes nowhere, as on an empty line
    if (stall.DropsAt(now)) return;
    if (pending.size() >= PendingWriteLimit) {
        Flush();
        if (pending.size() >= PendingWriteLimit) {
            if (!stall.Stalled()) WaitUntilWritable(OutputDescriptor(), WriteStallMilliseconds);
            Flush();
        }
        if (pending.size() >= PendingWriteLimit) { // the far end takes nothing: drop the byte
            stall.Stall(now);
            return;
        }
    }
    stall.Clear();
    if (pending.empty()) pendingSince = now;
    pending.push_back(byte);
    // A byte after a pause goes at once; a stream is gathered (see serial_pacing::SendBatchBytes).
    if (now - lastWrite >= SendGap || now - pendingSince >= SendHoldTime || pending.size() >= SendBatchBytes)
        Flush();
    lastWrite = now;
}

SerialModemLines SerialBridge::ReadModemLines() {
    if (!machineOpen) return {};
    LookAtLines(std::chrono::steady_clock::now());
    return {farEnd, farEnd};
}

void SerialBridge::LookAtLines(std::chrono::steady_clock::time_point now) {
    if (now - lastLineLook < ModemLinePollInterval) return;
    lastLineLook = now;
    Look();
}

void SerialBridge::Flush() {
    if (pending.empty()) return;
    const std::size_t taken = Send(pending.data(), pending.size());
    pending.erase(pending.begin(),
                  pending.begin() + static_cast<std::ptrdiff_t>(std::min(taken, pending.size())));
}

void SerialBridge::FarEndGone(const std::string& line) {
    farEnd = false;
    readable = false;
    pending.clear();
    stall.Clear();
    Tell(line);
}

void SerialBridge::Tell(const std::string& line) const {
    if (notice) notice(line);
}

// ---- The pseudo-terminal ---------------------------------------------------------------------

std::unique_ptr<PseudoTerminalBridge>
PseudoTerminalBridge::Make(const std::string& portName, SerialBridgeNotice notice, std::string& problem) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        problem = std::string("no pseudo-terminal could be made: ") + std::strerror(errno) + ".";
        return nullptr;
    }
    char name[128] = {};
    bool made = ::fcntl(master, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(master, F_SETFL, O_NONBLOCK) == 0 &&
                ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
                ::ptsname_r(master, name, sizeof name) == 0;
    if (made) {
        // Raw, so every byte passes as it is, both ways. Setting it through a descriptor of the
        // terminal's own, closed again at once, also makes the master report a hang-up from now
        // on whenever no program has the terminal open: that is how the far end is seen.
        const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        made = terminal >= 0 && ::tcgetattr(terminal, &raw) == 0;
        if (made) {
            ::cfmakeraw(&raw);
            made = ::tcsetattr(terminal, TCSANOW, &raw) == 0;
        }
        if (terminal >= 0) ::close(terminal);
    }
    if (!made) {
        problem = std::string("no pseudo-terminal could be made: ") + std::strerror(errno) + ".";
        ::close(master);
        return nullptr;
    }
    return std::unique_ptr<PseudoTerminalBridge>(
        new PseudoTerminalBridge(portName, std::move(notice), master, name));
}

PseudoTerminalBridge::PseudoTerminalBridge(const std::string& name, SerialBridgeNotice tell,
                                           int masterDescriptor, std::string slavePath)
    : SerialBridge(name, std::move(tell)), master(masterDescriptor), path(std::move(slavePath)) {}

PseudoTerminalBridge::~PseudoTerminalBridge() {
    ::close(master);
}

std::string PseudoTerminalBridge::Description() const {
    return "pseudo-terminal " + path +
           (farEnd ? ", open in a program" : ", waiting for a program to open it");
}

void PseudoTerminalBridge::Look() {
    pollfd look{master, POLLIN, 0};
    if (::poll(&look, 1, 0) < 0) return;
    readable = (look.revents & POLLIN) != 0;
    const bool present = (look.revents & POLLHUP) == 0;
    if (present == farEnd) return;
    if (present) {
        farEnd = true;
        Tell("");
    } else {
        // What the program that closed the terminal had not read is not for the next one: the
        // terminal's input is emptied through a descriptor of its own, closed again at once.
        const int terminal = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (terminal >= 0) {
            ::tcflush(terminal, TCIFLUSH);
            ::close(terminal);
        }
        FarEndGone("");
    }
}

std::size_t PseudoTerminalBridge::Receive(std::uint8_t* buffer, std::size_t capacity) {
    // EIO says no program has the terminal open (what it wrote before it closed comes first);
    // EAGAIN that nothing has arrived.
    const ssize_t got = ::read(master, buffer, capacity);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t PseudoTerminalBridge::Send(const std::uint8_t* bytes, std::size_t count) {
    const ssize_t taken = ::write(master, bytes, count);
    return taken > 0 ? static_cast<std::size_t>(taken) : 0;
}

// ---- The TCP listener ------------------------------------------------------------------------

namespace {

// Listens on `address` without waiting; 0, or the error number.
int Listen(const sockaddr* address, socklen_t size, std::vector<int>& listeners) {
    const int listener = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) return errno;
    const int on = 1;
    // Connections of a listener closed a moment ago (the previous run) linger for a while; they
    // must not keep the port from being listened on again. A listening socket still refuses.
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address->sa_family == AF_INET6) ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(listener, address, size) != 0 || ::listen(listener, 4) != 0) {
        const int error = errno;
        ::close(listener);
        return error;
    }
    listeners.push_back(listener);
    return 0;
}

// "127.0.0.1:40000" or "[::1]:40000".
std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    std::string result;
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        result.append("[").append(text).append("]:").append(std::to_string(ntohs(v6.sin6_port)));
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        result.append(text).append(":").append(std::to_string(ntohs(v4.sin_port)));
    }
    return result;
}

} // namespace

std::unique_ptr<TcpBridge> TcpBridge::Make(const std::string& portName, std::uint16_t port,
                                           SerialBridgeNotice notice, std::string& problem) {
    std::vector<int> listeners;
    const auto refuse = [&](int error) {
        for (const int listener : listeners)
            ::close(listener);
        problem =
            error == EADDRINUSE
                ? "TCP port " + std::to_string(port) + " of this computer is in use by another program."
                : "cannot listen on TCP port " + std::to_string(port) + ": " + std::strerror(error) + ".";
        return nullptr;
    };
    // The loopback addresses only: a serial line is not to be reached from other computers.
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (const int error = Listen(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, listeners))
        return refuse(error);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_addr = in6addr_loopback;
    // A host without IPv6 is served on 127.0.0.1 alone; another program on ::1 would take the
    // clients that ask for "localhost", so that port counts as in use.
    const int error = Listen(reinterpret_cast<const sockaddr*>(&v6), sizeof v6, listeners);
    if (error != 0 && error != EAFNOSUPPORT && error != EADDRNOTAVAIL) return refuse(error);
    return std::unique_ptr<TcpBridge>(new TcpBridge(portName, port, std::move(notice), std::move(listeners)));
}

TcpBridge::TcpBridge(const std::string& name, std::uint16_t tcpPort, SerialBridgeNotice tell,
                     std::vector<int> listening)
    : SerialBridge(name, std::move(tell)), port(tcpPort), listeners(std::move(listening)) {}

TcpBridge::~TcpBridge() {
    // What was counted is told, however short the interval since.
    TellMerged(std::chrono::steady_clock::now() + MergedNotices::MergeInterval);
    if (client >= 0) ::close(client);
    for (const int listener : listeners)
        ::close(listener);
}

std::string TcpBridge::Listening() const {
    return "TCP port " + std::to_string(port) + " of " +
           (listeners.size() > 1 ? "127.0.0.1 and ::1" : "127.0.0.1");
}

std::string TcpBridge::Description() const {
    return "listening on " + Listening() + ", " +
           (client >= 0 ? "client " + clientAddress + " connected" : "no client");
}

namespace {

// How the kernel's table of TCP sockets writes an address: the bytes of the IPv4 address, or of
// each 32-bit word of the IPv6 one, as a number in the host's order, then the port.
std::string TableAddress(const sockaddr_storage& address) {
    char text[48] = {};
    const auto word = [](const void* bytes) {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return static_cast<unsigned>(value);
    };
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const std::uint8_t* bytes = v6.sin6_addr.s6_addr;
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", word(bytes), word(bytes + 4),
                      word(bytes + 8), word(bytes + 12), ntohs(v6.sin6_port));
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        std::snprintf(text, sizeof text, "%08X:%04X", word(&v4.sin_addr), ntohs(v4.sin_port));
    }
    return text;
}

// Whether the program at the far end of `connection`, on this computer, has closed its socket: the
// kernel's table lists that socket without an inode once no program holds it, and not at all once
// it is gone. None when the table cannot be read.
std::optional<bool> PeerClosed(int connection) {
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t size = sizeof ours;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &size) != 0) return std::nullopt;
    size = sizeof theirs;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&theirs), &size) != 0) return true;
    std::ifstream table(ours.ss_family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    if (!table) return std::nullopt;
    // The far end's socket: its local address is our peer, its remote address is us.
    const std::string local = TableAddress(theirs);
    const std::string remote = TableAddress(ours);
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (localField == local && remoteField == remote) return inode == "0";
    }
    return true;
}

// Bytes received on `connection` and not yet read.
int Unread(int connection) {
    int count = 0;
    return ::ioctl(connection, FIONREAD, &count) == 0 ? count : 0;
}

} // namespace

void TcpBridge::Look() {
    std::array<pollfd, 3> looks{};
    std::size_t count = 0;
    for (const int listener : listeners)
        looks[count++] = pollfd{listener, POLLIN, 0};
    const std::size_t clientLook = count;
    // A client that only listens is looked at only for its going (a reset, a send that failed).
    if (client >= 0) {
        const short events = clientState == ClientState::Listening ? 0 : POLLIN | POLLRDHUP;
        looks[count++] = pollfd{client, events, 0};
    }
    readable = false;
    const auto now = std::chrono::steady_clock::now();
    const int ready = ::poll(looks.data(), count, 0);
    // The client's news is acted on before a new connection may take its place.
    if (ready > 0 && client >= 0) {
        const short events = looks[clientLook].revents;
        if (events & (POLLHUP | POLLERR | POLLNVAL)) {
            LetClientGo("the client went away");
        } else if (events & (POLLIN | POLLRDHUP)) {
            readable = true;
            if (events & POLLRDHUP) {
                const bool drained = Unread(client) == 0;
                readable = !drained;
                ClientHungUp(now, drained);
            }
        }
    }
    // A client that only listens is looked at now and then for its close.
    if (client >= 0 && clientState == ClientState::Listening && now - lastClosedLook >= ClosedLookInterval) {
        lastClosedLook = now;
        if (PeerClosed(client).value_or(true)) LetClientGo("the client went away");
    }
    for (std::size_t i = 0; ready > 0 && i < clientLook; ++i) {
        if (looks[i].revents & POLLIN) Accept(looks[i].fd, now);
    }
    TellMerged(now);
}

void TcpBridge::ClientHungUp(std::chrono::steady_clock::time_point now, bool drained) {
    switch (clientState) {
    case ClientState::Talking: {
        // Closed by its program (or taken to be, when that cannot be seen), it has gone once what it
        // sent is read; still held by its program, it listens.
        const bool closed = PeerClosed(client).value_or(true);
        if (drained && closed) return LetClientGo("the client went away");
        clientState = drained  ? ClientState::Listening
                      : closed ? ClientState::Leaving
                               : ClientState::Draining;
        clientStateSince = now;
        lastClosedLook = now;
        break;
    }
    case ClientState::Draining:
        if (drained) {
            clientState = ClientState::Listening;
            lastClosedLook = now;
        }
        break;
    case ClientState::Leaving:
        if (drained) LetClientGo("the client went away");
        break;
    case ClientState::Listening: break;
    }
}

void TcpBridge::Accept(int listener, std::chrono::steady_clock::time_point now) {
    // A client that closed with bytes still to be read here has them read first: a new connection
    // waits meanwhile in the listener's queue, for a while.
    if (client >= 0 && clientState == ClientState::Leaving && now - clientStateSince < HandOverWait) return;
    while (true) {
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const int connection =
            ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) return;
        const std::string address = AddressText(from);
        if (client >= 0) {
            const std::string refusal = portName + " already has a client; try again once it has gone.\r\n";
            ::send(connection, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            ::close(connection);
            if (merged.TellNow(MergedNotices::TurnedAway, now))
                Tell(portName + ": turned away " + address + ", as a client is connected");
            continue;
        }
        // Bytes go out as the machine writes them, gathered only as SerialBridge gathers them.
        const int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        client = connection;
        clientAddress = address;
        clientState = ClientState::Talking;
        clientStateSince = now;
        farEnd = true;
        if (merged.TellNow(MergedNotices::Arrival, now))
            Tell(portName + ": client " + address + " connected");
        else
            Tell(""); // the description changed
    }
}

std::size_t TcpBridge::Receive(std::uint8_t* buffer, std::size_t capacity) {
    if (client < 0 || clientState == ClientState::Listening) return 0;
    const ssize_t got = ::recv(client, buffer, capacity, 0);
    if (got > 0) return static_cast<std::size_t>(got);
    // The end of the client's input is not its going: it may still be reading.
    if (got == 0)
        ClientHungUp(std::chrono::steady_clock::now(), true);
    else if (!TryAgainLater(errno))
        LetClientGo("the client went away"); // a reset
    return 0;
}

std::size_t TcpBridge::Send(const std::uint8_t* bytes, std::size_t count) {
    if (client < 0) return 0;
    const ssize_t taken = ::send(client, bytes, count, MSG_NOSIGNAL);
    if (taken > 0) return static_cast<std::size_t>(taken);
    if (taken < 0 && !TryAgainLater(errno)) LetClientGo("the client went away");
    return 0;
}

void TcpBridge::LetClientGo(const std::string& line) {
    ::close(client);
    client = -1;
    const std::string address = clientAddress;
    clientAddress.clear();
    clientState = ClientState::Talking;
    const auto now = std::chrono::steady_clock::now();
    if (merged.TellNow(MergedNotices::Departure, now))
        FarEndGone(portName + ": " + line + " (" + address + ")");
    else
        FarEndGone("");
}

void TcpBridge::TellMerged(std::chrono::steady_clock::time_point now) {
    if (!merged.AnyCounted()) return;
    if (const std::size_t away = merged.Due(MergedNotices::TurnedAway, now))
        Tell(portName + ": turned away " + std::to_string(away) + " more connection" +
             (away == 1 ? "" : "s") + ", as a client is connected");
    const std::size_t arrivals = merged.Due(MergedNotices::Arrival, now);
    const std::size_t departures = merged.Due(MergedNotices::Departure, now);
    if (arrivals == 0 && departures == 0) return;
    Tell(portName + ": " + std::to_string(arrivals) + " more client" + (arrivals == 1 ? "" : "s") +
         " connected and " + std::to_string(departures) + " went away; " +
         (client >= 0 ? "client " + clientAddress + " is connected" : "no client is connected"));
}

} // namespace corvel
