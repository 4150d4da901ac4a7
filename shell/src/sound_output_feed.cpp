// The feed of the host's sound device: a cushion before a sound, a cap on what is queued, and the
// device let run dry after a while of silence.
#include "corvel/shell/sound_output_feed.h"

#include <algorithm>

namespace corvel {

void SoundOutputFeed::Feed(HostSoundOutput& output, std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    const auto lastSound =
        std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
    const bool silent = lastSound == samples.rend();
    if (silent) {
        // The tail of a sound is played out; after that the device may run dry.
        if (silentRun >= SilenceBeforeIdle) return;
        silentRun = std::min(silentRun + samples.size(), SilenceBeforeIdle);
    } else {
        silentRun = static_cast<std::size_t>(lastSound - samples.rbegin());
    }
    const std::size_t queued = std::min(output.QueuedSamples(), MaxQueuedSamples);
    staging.clear();
    if (queued == 0 && !silent) staging.assign(CushionSamples, 0);
    staging.insert(staging.end(), samples.begin(), samples.end());
    const std::size_t room = MaxQueuedSamples - queued;
    if (staging.size() > room)
        staging.erase(staging.begin(), staging.begin() + static_cast<std::ptrdiff_t>(staging.size() - room));
    if (!staging.empty()) output.Write(staging);
}

} // namespace corvel
