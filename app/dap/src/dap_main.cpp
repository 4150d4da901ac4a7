// The protocol front end's program: its command line, standard input and output or a loopback TCP
// port, and a session for each client, one at a time.
#include "corvel/dap/dap_main.h"

#include "corvel/host/command_line_options.h"
#include "end_signals.h"
#include "session.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvel::dap {

namespace {

constexpr const char* HelpHint = "Run corvel --dap --help for the options.\n";

// Messages go to standard error because under --dap standard output carries the protocol, and any
// other text there would spoil its framing. A failed write is ignored.
void Tell(const std::string& text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// A listening socket on the loopback address of `family` at `port`; -1 with `why` when none.
int Listen(int family, std::uint16_t port, std::string& why) {
    const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // ServePort opens its sockets again after each client. Without SO_REUSEADDR the bind could
    // fail while the last connection on the port is still winding down.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Large enough for an address of either family; `length` then tells bind how much of it
    // counts.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        // Bound to loopback and not to all interfaces, so other computers cannot connect.
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof in;
    } else {
        ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        in6.sin6_addr = in6addr_loopback;
        length = sizeof in6;
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0) {
        // errno is read before close, which could change it.
        why = std::strerror(errno);
        ::close(listener);
        return -1;
    }
    return listener;
}

// Asks the system which port the socket really has, as that is unknown beforehand when port 0 was
// asked for.
std::uint16_t BoundPort(int listener) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
}

// Serves one client after another on 127.0.0.1 and ::1 at `port`; while one is served, nothing
// listens, so a second is refused. Returns the exit code once no socket can listen.
int ServePort(std::uint16_t port, bool showWindow, const WindowFactory& windows) {
    // Declared outside the loop, so what it holds outlives each session and is there for the next
    // client.
    std::unique_ptr<Window> windowHost;
    bool announced = false;
    while (true) {
        std::string why4;
        std::string why6;
        std::vector<int> listeners;
        const int four = Listen(AF_INET, port, why4);
        if (four >= 0) {
            listeners.push_back(four);
            port = BoundPort(four); // port 0 asked for any: the same one for both
        }
        const int six = Listen(AF_INET6, port, why6);
        if (six >= 0) {
            listeners.push_back(six);
            // With no IPv4 socket, the port comes from the IPv6 one, so the message below and
            // later rounds use the real number.
            if (four < 0) port = BoundPort(six);
        }
        // One family is enough to serve, so a computer without IPv6 still works; only when both
        // fail does the program end, with 3.
        if (listeners.empty()) {
            Tell("corvel: cannot listen on port " + std::to_string(port) + ": " + why4 + "\n");
            return 3;
        }
        // Told once only: the sockets are opened again for each client, but the port stays the
        // same.
        if (!announced) {
            Tell("corvel: the debug adapter listens on " + std::string(four >= 0 ? "127.0.0.1" : "") +
                 (four >= 0 && six >= 0 ? " and " : "") + (six >= 0 ? "::1" : "") + " port " +
                 std::to_string(port) + "\n");
            announced = true;
        }
        std::vector<pollfd> ready;
        for (const int listener : listeners)
            ready.push_back({listener, POLLIN, 0});
        // The end signals' descriptor is polled too, so that a signal wakes a wait that has no
        // time limit.
        if (EndSignals::Descriptor() >= 0) ready.push_back({EndSignals::Descriptor(), POLLIN, 0});
        int client = -1;
        while (client < 0 && !EndSignals::Came()) {
            // An interrupted poll is no failure: the loop goes round and its condition looks at
            // the end signals again.
            if (::poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) break;
            for (const pollfd& one : ready) {
                // Takes one client even if both sockets are ready. If accept4 fails, `client`
                // stays negative and the wait goes on.
                if (client < 0 && (one.revents & POLLIN))
                    client = ::accept4(one.fd, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        for (const int listener : listeners)
            ::close(listener);
        // No client means that either a signal ended the wait, a normal end with 0, or poll
        // failed, which gives 3.
        if (client < 0) return EndSignals::Came() ? 0 : 3;
        {
            // The socket is both input and output. The inner block destroys the session before its
            // descriptor is closed.
            Session session(Connection{client, client}, showWindow, windows, windowHost);
            session.Run();
        }
        ::close(client);
        if (EndSignals::Came()) return 0;
    }
}

} // namespace

std::string DapUsage() {
    return "Usage: corvel --dap [--window]\n"
           "       corvel --dap-port PORT [--window]\n"
           "Serves an editor's debugger with the Debug Adapter Protocol: the editor launches a program\n"
           "on the simulated computer, stops, steps and looks at it.\n"
           "\n" +
           OptionHelp(FrontEnd::Dap) +
           "\n"
           "The port is reached from this computer only, by anyone on it: no password is asked.\n"
           "SIGINT or SIGTERM ends the session as Quit ends the machine, and the program with 0.\n"
           "The launch request takes program (FILE[@ADDR], any file --load takes), start (ADDR),\n"
           "firmware, folder, labels, debugInfo, stopOnEntry and window; see the manual's chapter\n"
           "\"Debugging from your editor\".\n";
}

int DapMain(int argc, char** argv, const WindowFactory& windows) {
    // Leaves out the program's name; the test on argc keeps the range valid even when argv is
    // empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLineParse parse = ParseCommandLine(FrontEnd::Dap, arguments);
    if (!parse.error.empty()) {
        Tell("corvel: " + parse.error + "\n" + HelpHint);
        return 2;
    }
    const CommandLineOptions& options = parse.options;
    // Help and version come before the check below, so they answer even with --dap and --dap-port
    // given together.
    if (options.help) {
        std::fputs(DapUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("corvel %s\n", CORVEL_VERSION_TEXT);
        return 0;
    }
    if (options.dap && options.dapPort) {
        Tell("corvel: --dap and --dap-port exclude each other\n" + std::string(HelpHint));
        return 2;
    }
    // A client gone is seen as a failed write, not as a signal that ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Must be made before anything is served, as ServePort polls its descriptor, and lives until
    // DapMain returns.
    const EndSignals endSignals;
    if (options.dapPort) return ServePort(*options.dapPort, options.dapWindow, windows);
    // Declared before the session so that it is destroyed after it.
    std::unique_ptr<Window> windowHost;
    Session session(Connection{STDIN_FILENO, STDOUT_FILENO}, options.dapWindow, windows, windowHost);
    session.Run();
    return 0;
}

} // namespace corvel::dap
