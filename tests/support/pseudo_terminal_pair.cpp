// The socat child behind a pseudo-terminal pair.
#include "corvel/test/pseudo_terminal_pair.h"

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvel::test {

namespace fs = std::filesystem;

PseudoTerminalPair::PseudoTerminalPair(const fs::path& folder)
    : machineSide(folder / "machine-tty"), farSide(folder / "far-tty") {
    pid = ::fork();
    if (pid == 0) {
        const std::string left = "pty,raw,echo=0,link=" + machineSide.string();
        const std::string right = "pty,raw,echo=0,link=" + farSide.string();
        ::execlp("socat", "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // socat makes the links at once; wait for them (bounded, so a missing socat fails the test).
    for (int i = 0; i < 500 && !Ready(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

PseudoTerminalPair::~PseudoTerminalPair() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

bool PseudoTerminalPair::Ready() const {
    return fs::exists(machineSide) && fs::exists(farSide);
}

} // namespace corvel::test
