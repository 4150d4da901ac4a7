// Reads with a bound on the wait, and loopback TCP clients.
#include "corvel/test/far_end.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvel::test {

// Plays the far end of a connection with plain descriptors. ReadUntil collects text under a quiet
// limit that starts afresh with each read, so a steady sender can keep it going longer than
// quietMilliseconds. FreeLoopbackPort finds a number a listener can be given, and ConnectLoopback
// then reaches that listener. The descriptor ConnectLoopback returns belongs to the caller, who
// closes it.
std::string ReadUntil(int descriptor, const std::string& wanted, int quietMilliseconds) {
    std::string received;
    while (wanted.empty() || received.find(wanted) == std::string::npos) {
        pollfd readable{descriptor, POLLIN, 0};
        // Zero is a time-out and a negative value an error; both return what has arrived so far.
        if (::poll(&readable, 1, quietMilliseconds) <= 0) break;
        char buffer[4096];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

std::uint16_t FreeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, which makes bind choose a free one; getsockname then reads back the number
    // chosen.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<const sockaddr*>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

int ConnectLoopback(std::uint16_t port, bool ipv6) {
    const int client = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return -1;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_addr = in6addr_loopback;
    const bool connected = ipv6 ? ::connect(client, reinterpret_cast<const sockaddr*>(&v6), sizeof v6) == 0
                                : ::connect(client, reinterpret_cast<const sockaddr*>(&v4), sizeof v4) == 0;
    if (!connected) {
        ::close(client);
        return -1;
    }
    ::fcntl(client, F_SETFL, O_NONBLOCK);
    // Non-blocking mode is set only after connect, so connect itself still waits for its outcome.
    return client;
}

} // namespace corvel::test
