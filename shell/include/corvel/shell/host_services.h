// The host services the shell itself reaches: a millisecond clock for pacing, the modal message
// boxes the user sees and the sound device. Small interfaces of our own: the clock is implemented
// once for both front ends in app/host, the message boxes by each front end (Qt's boxes in app/qt,
// standard error in app/headless), the sound device by the Qt window; tests implement them as fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvel {

// A monotonic millisecond counter. Only differences of two readings matter, taken modulo 2^32.
class Clock {
public:
    virtual ~Clock() = default;
    // The current reading in milliseconds; wraps modulo 2^32.
    virtual std::uint32_t NowMilliseconds() = 0;
};

// The caption of every message box the simulator shows, except the configuration ones.
inline constexpr const char* SimulatorCaption = "Corvel (SYM-1 Version)";
inline constexpr const char* ConfigurationCaption = "Configuration";
inline constexpr const char* BenchmarkCaption = "Benchmark Results";
// The question before a restart that the configuration dialog asked for.
inline constexpr const char* RestartWarning = "Restarting the Simulator will reset the state\nof the "
                                              "emulated machine, causing you to \nlose any unsaved "
                                              "work.\n\nAre you sure you want to do this?";

enum class MessageIcon : std::uint8_t { Information, Warning, Error, Question };

// Modal message boxes. While one is open the machine does not run.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows `text` under `caption` with `icon` and returns once the user has closed it.
    virtual void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) = 0;
    // Asks a yes/no question; true when the user answered yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

// The host's sound device, fed 16-bit signed mono samples at SpeakerSignal::SampleRate from the
// main loop's turns. It plays on by itself between turns and never makes a turn wait.
class HostSoundOutput {
public:
    virtual ~HostSoundOutput() = default;
    // Samples handed over and not played yet.
    virtual std::size_t QueuedSamples() = 0;
    // Plays `samples` after those queued. The shell keeps no more than about 50 ms queued.
    virtual void Write(std::span<const std::int16_t> samples) = 0;
};

} // namespace corvel
