// Two pseudo-terminals joined by socat, standing for a serial cable between the machine's host
// port and a program at the far end.
#pragma once

#include <filesystem>
#include <sys/types.h>

namespace corvel::test {

// socat joining two pseudo-terminals, named by links in `folder`; ended with the object.
class PseudoTerminalPair {
public:
    explicit PseudoTerminalPair(const std::filesystem::path& folder);
    ~PseudoTerminalPair();
    PseudoTerminalPair(const PseudoTerminalPair&) = delete;
    PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;

    // True once both links exist (false when socat is missing).
    bool Ready() const;

    const std::filesystem::path machineSide;
    const std::filesystem::path farSide;

private:
    pid_t pid = -1;
};

} // namespace corvel::test
