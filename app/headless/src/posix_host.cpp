// POSIX implementations of the headless run's host services.
#include "posix_host.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace corvel::headless {

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// The terminal state to put back from a fatal-signal handler; tcsetattr is async-signal-safe.
int savedTerminalDescriptor = -1;
termios savedTerminal{};

void RestoreTerminalAndDie(int signalNumber) {
    if (savedTerminalDescriptor >= 0) ::tcsetattr(savedTerminalDescriptor, TCSAFLUSH, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGHUP, SIGQUIT};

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
    savedTerminalDescriptor = descriptor;
    for (const int signalNumber : FatalSignals)
        std::signal(signalNumber, RestoreTerminalAndDie);
    active = ::tcsetattr(descriptor, TCSAFLUSH, &raw) == 0;
}

RawTerminalInput::~RawTerminalInput() {
    if (savedTerminalDescriptor < 0) return;
    if (active) ::tcsetattr(descriptor, TCSAFLUSH, &savedTerminal);
    for (const int signalNumber : FatalSignals)
        std::signal(signalNumber, SIG_DFL);
    savedTerminalDescriptor = -1;
}

} // namespace corvel::headless
