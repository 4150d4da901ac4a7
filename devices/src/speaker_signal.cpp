// The speaker's signal. Each sample is the cone's mean position over the sample's span of cycles,
// worked out exactly from the clicks inside it: a square wave resampled without aliasing into a
// buzz. Then a high-pass of about 35 Hz, for a cone that springs back to rest and so makes no sound
// of its own after the last click, and two low-pass stages of 5 kHz that round the edges off as a
// small speaker does. The bell is a sine tone with short ramps at either end, added last.
#include "corvel/devices/speaker_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvel {

namespace {

// The filters' coefficients at SampleRate.
constexpr double HighPassPole = 0.995;
constexpr double LowPassGain = 0.509; // 1 - exp(-2 pi x 5000 / 44100)
// Full scale of a cone swing and of the bell, well short of clipping.
constexpr double ClickLevel = 8000;
constexpr double BellLevel = 6000;
constexpr std::uint32_t BellRampSamples = SpeakerSignal::SampleRate / 200; // 5 ms

} // namespace

void SpeakerSignal::Listen(bool on) {
    if (on == listening) return;
    listening = on;
    clicks.clear();
    bells.clear();
    // The cone starts at rest wherever it stands: no step into the first sample.
    lastPosition = cone;
    highPass = lowPass1 = lowPass2 = 0;
    bellLeft = 0;
}

std::int16_t SpeakerSignal::Shape(double position) {
    highPass = position - lastPosition + HighPassPole * highPass;
    lastPosition = position;
    lowPass1 += LowPassGain * (highPass - lowPass1);
    lowPass2 += LowPassGain * (lowPass1 - lowPass2);
    double value = lowPass2 * ClickLevel;
    if (bellLeft != 0) {
        // Sampled half a sample in, so that the tone's first sample already sounds.
        const double played = BellSamples - bellLeft + 0.5;
        const double ramp = std::min({1.0, played / BellRampSamples, (bellLeft - 0.5) / BellRampSamples});
        value += BellLevel * ramp * std::sin(2 * std::numbers::pi * BellHertz * played / SampleRate);
        --bellLeft;
    }
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0)));
}

std::span<const std::int16_t> SpeakerSignal::Render(std::uint64_t cycle, std::uint32_t cyclesPerSecond) {
    block.clear();
    if (!listening || cyclesPerSecond == 0 || cycle < baseCycle) {
        // Nothing to hear: the signal's time starts again from here.
        clicks.clear();
        bells.clear();
        baseCycle = std::max(baseCycle, cycle);
        sample = 0;
        rate = cyclesPerSecond;
        return block;
    }
    if (cyclesPerSecond != rate) {
        baseCycle += sample * rate / SampleRate;
        sample = 0;
        rate = cyclesPerSecond;
    }
    // A click's place in ticks from the base; one from before the base counts at the base.
    const auto tick = [this](std::uint64_t at) { return at < baseCycle ? 0 : (at - baseCycle) * SampleRate; };
    std::size_t nextClick = 0;
    std::size_t nextBell = 0;
    // Every sample whose span has ended by `cycle`.
    while ((sample + 1) * rate <= (cycle - baseCycle) * SampleRate) {
        const std::uint64_t start = sample * rate;
        const std::uint64_t end = start + rate;
        std::int64_t area = 0;
        std::uint64_t at = start;
        for (; nextClick < clicks.size(); ++nextClick) {
            const std::uint64_t when = std::max(tick(clicks[nextClick]), at);
            if (when >= end) break;
            area += cone * static_cast<std::int64_t>(when - at);
            at = when;
            cone = -cone;
        }
        area += cone * static_cast<std::int64_t>(end - at);
        for (; nextBell < bells.size() && tick(bells[nextBell]) < end; ++nextBell)
            bellLeft = BellSamples;
        block.push_back(Shape(static_cast<double>(area) / rate));
        if (++sample == SampleRate) {
            // A whole second: exactly `rate` cycles.
            baseCycle += rate;
            sample = 0;
        }
    }
    clicks.erase(clicks.begin(), clicks.begin() + static_cast<std::ptrdiff_t>(nextClick));
    bells.erase(bells.begin(), bells.begin() + static_cast<std::ptrdiff_t>(nextBell));
    return block;
}

} // namespace corvel
