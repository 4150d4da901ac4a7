// The signals' note: a flag and a byte in a pipe, both safe to set from a handler.
#include "end_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvel::dap {

namespace {

// What a handler may touch: the flag and the pipe's write end.
volatile std::sig_atomic_t signalCame = 0;
int pipeEnds[2] = {-1, -1};

void NoteSignal(int) {
    const int savedErrno = errno;
    signalCame = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals() {
    signalCame = 0;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) pipeEnds[0] = pipeEnds[1] = -1;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait without the pipe (the window's) returns too
    ::sigaction(SIGINT, &action, &previousInterrupt);
    ::sigaction(SIGTERM, &action, &previousTerminate);
}

EndSignals::~EndSignals() {
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

bool EndSignals::Came() {
    return signalCame != 0;
}

int EndSignals::Descriptor() {
    return pipeEnds[0];
}

} // namespace corvel::dap
