// The host's sound device fed from the speaker's signal after each turn, so that it neither runs dry
// in the middle of a sound nor falls behind the machine.
#pragma once

#include "corvel/shell/host_services.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvel {

// Feeds the host's sound device from the main loop's turns. The device is kept a little ahead of
// the machine: a sound that starts from silence first gets a short cushion of silence, so the
// turns' irregular steps never let it run dry, and what would queue more than MaxQueuedSamples is
// left out, so the sound never lags the machine by more than that. Once the signal has been silent
// for a while the device is let run dry and given nothing more until the next sound.
class SoundOutputFeed {
public:
    static constexpr std::size_t CushionSamples = 44100 / 50;   // 20 ms
    static constexpr std::size_t MaxQueuedSamples = 44100 / 25; // 40 ms
    static constexpr std::size_t SilenceBeforeIdle = 44100 / 10;

    // Hands `samples` to `output` as above.
    void Feed(HostSoundOutput& output, std::span<const std::int16_t> samples);

private:
    std::size_t silentRun = SilenceBeforeIdle; // zero samples in a row, up to the limit
    std::vector<std::int16_t> staging;
};

} // namespace corvel
