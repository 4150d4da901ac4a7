// The speaker's signal on the machine's clock: clicks make a square wave of their pitch at any
// speed, each click lands in the sample its cycle falls in, the same clicks make the same samples
// however the renders are cut, silence is exact zeros, the bell is a short tone of its own, and
// nothing is kept while nobody listens.
#include "corvel/devices/speaker_signal.h"
#include "corvel/test/sound_analysis.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace corvel {
namespace {

using test::Notes;
using test::UpwardCrossings;

constexpr std::uint32_t Rate = SpeakerSignal::SampleRate;
constexpr std::uint32_t OneMegahertz = 1'000'000;

// A signal that listens from cycle 0 at `cyclesPerSecond`.
struct Listening {
    explicit Listening(std::uint32_t cyclesPerSecond) : speed(cyclesPerSecond) {
        signal.Listen(true);
        signal.Render(0, speed);
    }
    // Clicks `count` times, `halfPeriod` cycles apart, from `from`.
    void ClickEvery(std::uint64_t from, std::uint64_t halfPeriod, int count) {
        for (int i = 0; i < count; ++i)
            signal.Click(from + static_cast<std::uint64_t>(i) * halfPeriod);
    }
    // Renders up to `until` in steps of `step` cycles, collecting the samples.
    std::vector<std::int16_t> RenderTo(std::uint64_t until, std::uint64_t step) {
        while (at < until) {
            at = until - at <= step ? until : at + step;
            const auto block = signal.Render(at, speed);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        return samples;
    }
    SpeakerSignal signal;
    std::uint32_t speed;
    std::uint64_t at = 0;
    std::vector<std::int16_t> samples;
};

int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

TEST(SpeakerSignal, ClicksMakeASquareWaveOfTheirPitchAtEverySpeed) {
    const struct {
        std::uint32_t cyclesPerSecond;
        std::uint64_t halfPeriod; // cycles between clicks
        double hertz;
    } cases[] = {
        {OneMegahertz, 500, 1000},        {OneMegahertz, 759, 658.76}, // TUNE's E
        {OneMegahertz, 100, 5000},        {2 * OneMegahertz, 500, 2000},
        {25 * OneMegahertz, 12500, 1000}, {100'000, 50, 1000}, // 0.1 MHz, the slowest speed
        {OneMegahertz, 4000, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cyclesPerSecond << " cycles/s, clicks " << c.halfPeriod << " apart");
        Listening listening(c.cyclesPerSecond);
        const std::uint64_t halfSecond = c.cyclesPerSecond / 2;
        listening.ClickEvery(1000, c.halfPeriod, static_cast<int>(halfSecond / c.halfPeriod));
        const auto samples = listening.RenderTo(c.cyclesPerSecond, c.cyclesPerSecond / 250); // 4 ms turns
        ASSERT_EQ(samples.size(), Rate);
        const auto notes = Notes(samples, Rate, Rate / 100);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NEAR(notes[0].hertz, c.hertz, c.hertz * 0.002);
        // Half a second, less what the first and last crossings leave out: about a period.
        EXPECT_NEAR(notes[0].end - notes[0].start, Rate / 2, Rate / c.hertz + Rate / 100);
        // Loud enough to hear, soft enough never to clip.
        EXPECT_GT(Peak(samples), 4000);
        EXPECT_LT(Peak(samples), 24000);
    }

    // The speed changes in the middle: the same clicks sound an octave higher from there on.
    Listening listening(OneMegahertz);
    listening.ClickEvery(0, 500, 1000);
    listening.RenderTo(250'000, 4000);
    listening.speed = 2 * OneMegahertz;
    const auto samples = listening.RenderTo(500'000, 8000);
    const auto crossings = UpwardCrossings(samples);
    const auto spacing = [&crossings](double from, double to) {
        std::vector<double> inside;
        std::copy_if(crossings.begin(), crossings.end(), std::back_inserter(inside),
                     [&](double at) { return at >= from && at < to; });
        return (inside.back() - inside.front()) / static_cast<double>(inside.size() - 1);
    };
    EXPECT_NEAR(spacing(100, Rate / 4.0), Rate / 1000.0, 0.05);                  // 1 kHz
    EXPECT_NEAR(spacing(Rate / 4.0 + 100, Rate * 3 / 8.0), Rate / 2000.0, 0.05); // 2 kHz
}

TEST(SpeakerSignal, AClickLandsInTheSampleItsCycleFallsIn) {
    for (const std::uint64_t cycle :
         {std::uint64_t{1000}, std::uint64_t{12345}, std::uint64_t{500'000}, std::uint64_t{1'987'654}}) {
        SCOPED_TRACE(cycle);
        Listening listening(OneMegahertz);
        listening.signal.Click(cycle);
        const auto samples = listening.RenderTo(2'500'000, 3333);
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
        ASSERT_NE(first, samples.end());
        EXPECT_EQ(first - samples.begin(), static_cast<std::ptrdiff_t>(cycle * Rate / OneMegahertz));
    }
}

TEST(SpeakerSignal, TheSameClicksMakeTheSameSamplesHoweverTheRendersAreCut) {
    const auto play = [](const std::vector<std::uint64_t>& steps) {
        Listening listening(OneMegahertz);
        // Clicks and bells at irregular places over two and a half seconds, whole seconds crossed.
        std::uint64_t cycle = 0;
        std::uint32_t noise = 12345;
        while (cycle < 2'500'000) {
            noise = noise * 1103515245u + 12345u;
            cycle += 200 + (noise >> 16) % 2000;
            listening.signal.Click(cycle);
            if ((noise >> 8) % 500 == 0) listening.signal.RingBell(cycle);
        }
        std::size_t step = 0;
        while (listening.at < 2'600'000)
            listening.RenderTo(
                std::min<std::uint64_t>(2'600'000, listening.at + steps[step++ % steps.size()]), UINT64_MAX);
        return listening.samples;
    };
    const auto whole = play({2'600'000});
    EXPECT_EQ(whole.size(), 2'600'000ull * Rate / OneMegahertz);
    EXPECT_EQ(play({1, 7, 333, 4001, 100'000}), whole);
    EXPECT_EQ(play({22, 23}), whole); // about one sample at a time
}

TEST(SpeakerSignal, SilenceIsExactZerosAndASoundDiesAwayToThem) {
    Listening listening(OneMegahertz);
    const auto quiet = listening.RenderTo(OneMegahertz, 4000);
    EXPECT_EQ(Peak(quiet), 0) << "no click, no sound";

    // A burst of tone, then nothing: the cone springs back and the samples come back to zero
    // within a third of a second, whichever side the last click left the cone on.
    for (const int clicks : {200, 201}) {
        SCOPED_TRACE(clicks);
        Listening burst(OneMegahertz);
        burst.ClickEvery(1000, 500, clicks);
        const auto samples = burst.RenderTo(2 * OneMegahertz, 4000);
        const std::size_t lastClickSample =
            (1000 + 500 * static_cast<std::size_t>(clicks)) * Rate / OneMegahertz;
        const auto lastSound =
            std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
        const auto lastSoundSample = static_cast<std::size_t>(samples.rend() - lastSound);
        EXPECT_GT(lastSoundSample, lastClickSample);
        EXPECT_LT(lastSoundSample, lastClickSample + Rate / 3);
    }
}

TEST(SpeakerSignal, TheBellIsAShortToneAtItsCycle) {
    Listening listening(OneMegahertz);
    listening.signal.RingBell(100'000);
    const auto samples = listening.RenderTo(OneMegahertz, 4000);
    const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
    EXPECT_EQ(first - samples.begin(), 100'000ull * Rate / OneMegahertz);
    EXPECT_NEAR(static_cast<double>(samples.rend() - last - (first - samples.begin())),
                SpeakerSignal::BellSamples, 2);
    const auto notes = Notes(samples, Rate, Rate / 100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].hertz, SpeakerSignal::BellHertz, 2);
    EXPECT_GT(Peak(samples), 4000);
}

TEST(SpeakerSignal, NothingIsKeptWhileNobodyListens) {
    SpeakerSignal signal;
    signal.Render(0, OneMegahertz);
    signal.Click(1000);
    signal.RingBell(2000);
    EXPECT_TRUE(signal.Render(500'000, OneMegahertz).empty());
    // Listening from here on: the clicks from before are gone, the signal's time starts here.
    signal.Listen(true);
    const auto samples = signal.Render(600'000, OneMegahertz);
    EXPECT_EQ(samples.size(), 100'000ull * Rate / OneMegahertz);
    EXPECT_EQ(Peak(std::vector<std::int16_t>(samples.begin(), samples.end())), 0);
    // A stopped machine (0 cycles per second) makes no samples.
    EXPECT_TRUE(signal.Render(700'000, 0).empty());
}

} // namespace
} // namespace corvel
