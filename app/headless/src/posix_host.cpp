// POSIX implementations of the headless run's host services.
#include "posix_host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace corvel::headless {

WriteOutcome WriteAll(int descriptor, std::string_view bytes, int* error) {
    while (!bytes.empty()) {
        std::size_t chunk = bytes.size();
        if (StopSignals::StopRequested()) {
            // A blocked reader must not hold the run after it was asked to stop: only what the
            // descriptor takes now, in pieces a pipe takes whole once it reports room.
            pollfd ready{descriptor, POLLOUT, 0};
            if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLOUT) == 0) return WriteOutcome::Stopped;
            chunk = std::min<std::size_t>(chunk, PIPE_BUF);
        }
        const ssize_t count = ::write(descriptor, bytes.data(), chunk);
        if (count < 0 && errno == EINTR) continue; // the loop looks at the stop request again
        if (count <= 0) {
            if (error) *error = count < 0 ? errno : EIO;
            return WriteOutcome::Failed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return WriteOutcome::Written;
}

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// The terminal states to put back from signal handlers; tcsetattr, tcgetpgrp, getpgrp, sigaction,
// sigprocmask and raise are async-signal-safe.
int savedTerminalDescriptor = -1;
termios savedTerminal{};
termios rawTerminal{};

void RestoreTerminalAndDie(int signalNumber) {
    if (savedTerminalDescriptor >= 0) ::tcsetattr(savedTerminalDescriptor, TCSAFLUSH, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGHUP, SIGQUIT};

void SetHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

// Raw mode again, unless the run goes on in the background (changing the terminal from there
// would stop the process once more); the next continue in the foreground sets it.
void RawAgainInForeground() {
    if (savedTerminalDescriptor < 0) return;
    const pid_t foreground = ::tcgetpgrp(savedTerminalDescriptor);
    if (foreground < 0 || foreground == ::getpgrp())
        ::tcsetattr(savedTerminalDescriptor, TCSANOW, &rawTerminal);
}

// SIGCONT: the run goes on, perhaps brought to the foreground after `bg`.
void ResumeRaw(int) {
    const int savedErrno = errno;
    RawAgainInForeground();
    errno = savedErrno;
}

// SIGTSTP (Ctrl+Z): the shell gets its terminal back as it left it, then the process stops as it
// would have without this handler; it goes on from here when continued.
void SuspendWithTerminalRestored(int signalNumber) {
    const int savedErrno = errno;
    if (savedTerminalDescriptor >= 0) ::tcsetattr(savedTerminalDescriptor, TCSANOW, &savedTerminal);
    SetHandler(signalNumber, SIG_DFL);
    ::raise(signalNumber); // pending: the signal is blocked while its handler runs
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the process stops here until SIGCONT
    SetHandler(signalNumber, SuspendWithTerminalRestored);
    // The system drops the stop of a process whose group no shell controls (an orphaned group):
    // then the run simply goes on, and needs its raw mode back.
    RawAgainInForeground();
    errno = savedErrno;
}

} // namespace

void StreamMessageBoxes::ShowMessage(MessageIcon, const std::string& caption, const std::string& text) {
    WriteAll(descriptor, caption + ": " + text + "\n");
}

bool StreamMessageBoxes::AskYesNo(const std::string& caption, const std::string& text) {
    WriteAll(descriptor, caption + ": " + text + " (answered no)\n");
    return false;
}

StopSignals::StopSignals() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting poll returns at once
    ::sigaction(SIGINT, &action, &previousInterrupt);
    ::sigaction(SIGTERM, &action, &previousTerminate);
    // A closed output pipe ends the run through a failed write instead of killing the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
}

bool StopSignals::StopRequested() {
    return stopRequested != 0;
}

RawTerminalInput::RawTerminalInput(int terminalDescriptor) : descriptor(terminalDescriptor) {
    if (descriptor < 0 || !::isatty(descriptor) || ::tcgetattr(descriptor, &savedTerminal) != 0) return;
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rawTerminal = raw;
    savedTerminalDescriptor = descriptor;
    for (const int signalNumber : FatalSignals)
        std::signal(signalNumber, RestoreTerminalAndDie);
    SetHandler(SIGTSTP, SuspendWithTerminalRestored);
    SetHandler(SIGCONT, ResumeRaw);
    active = ::tcsetattr(descriptor, TCSAFLUSH, &raw) == 0;
}

RawTerminalInput::~RawTerminalInput() {
    if (savedTerminalDescriptor < 0) return;
    SetHandler(SIGTSTP, SIG_DFL);
    SetHandler(SIGCONT, SIG_DFL);
    if (active) ::tcsetattr(descriptor, TCSAFLUSH, &savedTerminal);
    for (const int signalNumber : FatalSignals)
        std::signal(signalNumber, SIG_DFL);
    savedTerminalDescriptor = -1;
}

} // namespace corvel::headless
