// The host services of a headless run on a POSIX system: message boxes printed to the error
// stream, a keyboard with no keys held, and the guards that put a terminal into raw mode and catch
// SIGINT/SIGTERM for the length of a run.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/shell/host_services.h"

#include <csignal>
#include <cstdint>
#include <string_view>
#include <termios.h>

namespace corvel::headless {

enum class WriteOutcome : std::uint8_t {
    Written, // every byte was written
    Stopped, // a stop signal came while the descriptor took no more: the rest was dropped
    Failed,  // the descriptor refused the bytes (a full disk, a closed pipe): see the error number
};

// Writes all of `bytes` to `descriptor`, going on after interruptions. Once SIGINT or SIGTERM has
// asked the run to stop, it no longer waits for a reader that takes nothing: what the descriptor
// does not take at once is dropped. `error` receives the error number of a failure.
WriteOutcome WriteAll(int descriptor, std::string_view bytes, int* error = nullptr);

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
// Return as CR; Ctrl+C still interrupts. Restored on destruction and on a fatal signal; restored
// while the run is stopped with Ctrl+Z (SIGTSTP) and raw again when it continues in the foreground.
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
