// The host services of a headless run on a POSIX system: message boxes printed to the error
// stream, a keyboard with no keys held, and the guards that put a terminal into raw mode and catch
// SIGINT/SIGTERM for the length of a run.
#pragma once

#include "corvel/devices/host.h"
#include "corvel/shell/host.h"

#include <csignal>
#include <cstdint>
#include <string_view>
#include <termios.h>

namespace corvel::headless {

// Writes all of `bytes` to `descriptor`, going on after interruptions; false when it could not.
bool WriteAll(int descriptor, std::string_view bytes);

// Messages as lines on a file descriptor: "caption: text". Questions are answered no.
class StreamMessageBoxes final : public MessageBoxes {
public:
    explicit StreamMessageBoxes(int outputDescriptor) : descriptor(outputDescriptor) {}
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;

private:
    int descriptor;
};

// SIGINT and SIGTERM ask the run to stop (instead of killing it), for the guard's lifetime.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete; // a guard is neither copied nor moved
    // True once SIGINT or SIGTERM arrived.
    static bool StopRequested();

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
    struct sigaction previousPipe {};
};

// Raw input on a terminal for the guard's lifetime: characters arrive one by one, unechoed,
// Return as CR; Ctrl+C still interrupts. Restored on destruction and on a fatal signal.
class RawTerminalInput {
public:
    explicit RawTerminalInput(int descriptor);
    ~RawTerminalInput();
    RawTerminalInput(const RawTerminalInput&) = delete; // a guard is neither copied nor moved

private:
    int descriptor;
    bool active = false;
};

} // namespace corvel::headless
