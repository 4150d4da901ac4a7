// The self-pipe behind TerminationSignals.
#include "termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvel {

namespace {

// Turns a signal into an ordinary call from the event loop. WriteToPipe puts a byte in the pipe,
// which wakes the notifier, whose slot empties the pipe, sets `received` and calls the handler.
// The pipe is shared by the whole process, so only one object may exist at a time.
constexpr int Caught[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

void WriteToPipe(int) {
    // write may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a signal that is still to be seen: this one may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Caught)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal) : handler(std::move(onSignal)) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The non-blocking read fails once the pipe is empty, which ends the loop; signals that
        // arrived together give one handler call.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        received = true;
        if (handler) handler();
    });
    SetHandler(WriteToPipe);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier) return;
    // Comes first, so that no signal writes to a closed descriptor.
    SetHandler(SIG_DFL);
    notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace corvel
