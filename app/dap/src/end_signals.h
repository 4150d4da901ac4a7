// SIGINT and SIGTERM end a debugging session as the user's Quit ends the machine (its output sent
// to the client, a capture file closed, the window gone) instead of killing the program. A handler
// can only note the signal: it writes a byte into a pipe whose read end the session waits on beside
// the client's bytes, so a signal that comes just before a wait still ends it.
#pragma once

#include <csignal>

namespace corvel::dap {

class EndSignals {
public:
    // Catches both signals for the guard's lifetime; the handlers before it come back after it.
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // True once either signal came while a guard stood.
    static bool Came();
    // Readable once a signal came; -1 when no guard stands.
    static int Descriptor();

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

} // namespace corvel::dap
