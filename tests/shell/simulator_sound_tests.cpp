// Where the speaker's signal goes: the sound device hears the machine only while it runs paced at
// an audible speed (never paused, held, in the debugger or racing), the bell rings the host's beep
// whenever the device does not play it, the feed keeps the device a little ahead without ever
// queueing 50 ms, and the WAV recording follows the machine's clock in a file that is whole at
// every second.
#include "corvel/devices/speaker_signal.h"
#include "corvel/shell/sound_output_feed.h"
#include "corvel/shell/wav_recorder.h"
#include "corvel/test/sound_analysis.h"
#include "shell_fakes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace corvel {
namespace {

constexpr std::size_t Rate = SpeakerSignal::SampleRate;

// A sound device that keeps what it was given and plays `queued` out as the test says.
class FakeHostSoundOutput final : public HostSoundOutput {
public:
    std::size_t QueuedSamples() override { return queued; }
    void Write(std::span<const std::int16_t> samples) override {
        written.insert(written.end(), samples.begin(), samples.end());
        queued += samples.size();
        maxQueued = std::max(maxQueued, queued);
    }
    // Plays `samples` of what is queued; true when it ran dry doing so.
    bool Play(std::size_t samples) {
        const bool dry = samples > queued;
        queued -= std::min(samples, queued);
        return dry;
    }
    bool Sounded() const {
        return std::any_of(written.begin(), written.end(), [](std::int16_t s) { return s != 0; });
    }
    std::vector<std::int16_t> written;
    std::size_t queued = 0;
    std::size_t maxQueued = 0;
};

std::vector<std::int16_t> Tone(std::size_t samples) {
    std::vector<std::int16_t> tone(samples);
    for (std::size_t i = 0; i < samples; ++i)
        tone[i] = (i / 22) % 2 ? std::int16_t{-3000} : std::int16_t{3000};
    return tone;
}

TEST(SoundOutputFeed, ASoundStartsAfterACushionAndNeverQueuesMoreThanFortyMilliseconds) {
    SoundOutputFeed feed;
    FakeHostSoundOutput device;
    const auto tone = Tone(Rate / 250); // 4 ms
    feed.Feed(device, tone);
    ASSERT_EQ(device.written.size(), SoundOutputFeed::CushionSamples + tone.size());
    EXPECT_TRUE(std::all_of(device.written.begin(), device.written.begin() + SoundOutputFeed::CushionSamples,
                            [](std::int16_t s) { return s == 0; }));

    // Turns at irregular distances, each bringing the sound of the time since the last; the device
    // plays in real time meanwhile. It never runs dry and never holds more than 40 ms.
    const std::size_t gapsMs[] = {4, 4, 1, 16, 4, 2, 9, 4, 4, 15, 3, 4, 4, 4, 12, 1, 1, 4};
    for (int round = 0; round < 20; ++round) {
        for (const std::size_t gap : gapsMs) {
            EXPECT_FALSE(device.Play(gap * Rate / 1000)) << "ran dry in round " << round;
            feed.Feed(device, Tone(gap * Rate / 1000));
        }
    }
    EXPECT_LE(device.maxQueued, SoundOutputFeed::MaxQueuedSamples);

    // A device that plays slower than the machine makes sound fills up: what would queue past
    // 40 ms is left out, the newest sound kept.
    FakeHostSoundOutput slow;
    SoundOutputFeed slowFeed;
    for (int turn = 0; turn < 100; ++turn) {
        slowFeed.Feed(slow, Tone(Rate / 250));
        slow.Play(Rate / 500);
    }
    EXPECT_LE(slow.maxQueued, SoundOutputFeed::MaxQueuedSamples);
    EXPECT_EQ(slow.written.back(), Tone(Rate / 250).back());
}

TEST(SoundOutputFeed, SilenceIsPlayedOutForAWhileThenTheDeviceIsLetRunDry) {
    SoundOutputFeed feed;
    FakeHostSoundOutput device;
    const std::vector<std::int16_t> quiet(Rate / 250, 0);
    feed.Feed(device, quiet);
    EXPECT_TRUE(device.written.empty()) << "a machine that never sounded gives the device nothing";

    feed.Feed(device, Tone(Rate / 250));
    std::size_t silentFed = 0;
    for (int turn = 0; turn < 100; ++turn) {
        const std::size_t before = device.written.size();
        device.Play(Rate / 250);
        feed.Feed(device, quiet);
        silentFed += device.written.size() - before;
    }
    // The tail is played out, to the end of the turn that completes it, then nothing.
    EXPECT_GE(silentFed, SoundOutputFeed::SilenceBeforeIdle);
    EXPECT_LT(silentFed, SoundOutputFeed::SilenceBeforeIdle + quiet.size());

    // The next sound starts afresh, after a cushion.
    device.Play(device.queued);
    const std::size_t before = device.written.size();
    feed.Feed(device, Tone(Rate / 250));
    EXPECT_EQ(device.written.size() - before, SoundOutputFeed::CushionSamples + Rate / 250);
}

TEST(WavRecorder, WritesSixteenBitMonoAtTheSampleRateAndKeepsTheFileWholeEverySecond) {
    test::TemporaryFolder folder;
    const auto path = folder.Path() / "sound.wav";
    WavRecorder recorder;
    ASSERT_TRUE(recorder.Open(path.string()));
    std::vector<std::int16_t> all;
    for (int part = 0; part < 30; ++part) {
        auto tone = Tone(3001 + static_cast<std::size_t>(part));
        tone[0] = static_cast<std::int16_t>(-32768 + part); // extremes survive the little-endian bytes
        recorder.Append(tone);
        all.insert(all.end(), tone.begin(), tone.end());
    }
    // Killed now, the run would leave a file that plays all but the last second so far.
    const test::WavContents early = test::ReadWav(path);
    EXPECT_EQ(early.error, "");
    EXPECT_GT(early.samples.size(), all.size() - Rate);
    EXPECT_TRUE(std::equal(early.samples.begin(), early.samples.end(), all.begin()));

    ASSERT_TRUE(recorder.Close());
    const test::WavContents wav = test::ReadWav(path);
    EXPECT_EQ(wav.error, "");
    EXPECT_EQ(wav.sampleRate, Rate);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.samples, all);

    EXPECT_FALSE(recorder.Open((folder.Path() / "no-such-folder" / "x.wav").string()));
    EXPECT_FALSE(recorder.IsOpen());
}

// A machine whose program clicks the speaker about every 500 cycles (about 1 kHz at 1 MHz), and
// rings the bell once first, on the fallback image; its sound device and WAV file are the test's.
struct ClickingMachine : test::PassStarted {
    ClickingMachine() {
        const std::uint8_t program[] = {
            0xA9, 0x07, 0x8D, 0x10, 0xA0, // LDA #7, STA $A010: the bell
            0x2C, 0x20, 0xA0,             // loop: BIT $A020
            0xA2, 0x64,                   // LDX #100
            0xCA, 0xD0, 0xFD,             // DEX, BNE to the DEX
            0x80, 0xF6,                   // BRA loop
        };
        std::copy(std::begin(program), std::end(program),
                  simulator.Hardware().machine.memory.begin() + 0x0300);
        simulator.Files().StartAt(0x0300);
        simulator.Sound().PlayOn(&device);
    }
    // `milliseconds` of real time through the main loop's turns.
    void RunFor(std::uint32_t milliseconds) {
        for (std::uint32_t i = 0; i < milliseconds; ++i) {
            ++clock.now;
            // A few turns at most: unpaced or stepping, the machine never waits.
            for (int turn = 0; turn < 3 && !simulator.Turn().wait; ++turn) {
            }
            device.Play(Rate / 1000);
        }
    }
    FakeHostSoundOutput device;
};

TEST(SimulatorSound, TheDeviceHearsTheMachineOnlyRunningPacedAtAnAudibleSpeed) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> speed;
        bool unpaced;
        bool heard;
    } cases[] = {
        {"1 MHz", 10, false, true},
        {"10 MHz", 100, false, true},
        {"10.1 MHz", 101, false, false},
        {"25 MHz", 250, false, false},
        {"unpaced", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickingMachine rig;
        test::TemporaryFolder folder;
        ASSERT_TRUE(rig.simulator.Sound().Record((folder.Path() / "run.wav").string()));
        RunLimits limits;
        limits.speed = c.speed;
        limits.unpaced = c.unpaced;
        rig.simulator.SetLimits(limits);
        rig.simulator.EndTitle();
        rig.RunFor(100);
        EXPECT_EQ(rig.device.Sounded(), c.heard);
        EXPECT_EQ(rig.simulator.Sound().Audible(), c.heard);
        // The bell: in the sound when the device plays it, else the host's beep.
        EXPECT_EQ(rig.devices.bell.rings, c.heard ? 0 : 1);
        // The recording follows the machine's clock whether the device hears it or not.
        ASSERT_TRUE(rig.simulator.Sound().StopRecording());
        const test::WavContents wav = test::ReadWav(folder.Path() / "run.wav");
        const std::uint64_t cyclesPerSecond = rig.simulator.Scheduler().EmulationSpeed * 100'000ull;
        EXPECT_EQ(wav.samples.size(), rig.simulator.Hardware().machine.cycleCount * Rate / cyclesPerSecond);
        EXPECT_FALSE(test::Notes(wav.samples, Rate, Rate / 100).empty());
    }
}

TEST(SimulatorSound, PauseTheDebuggerAndDialogsSilenceTheDevice) {
    ClickingMachine rig;
    rig.simulator.EndTitle();
    rig.RunFor(50);
    ASSERT_TRUE(rig.device.Sounded());
    const std::size_t heard = rig.device.written.size();

    // Paused: not one more sample; what is queued plays out within 50 ms.
    rig.simulator.KeyDown(vk::Pause, false, {});
    ASSERT_EQ(rig.simulator.State(), RunState::Suspended);
    rig.RunFor(200);
    EXPECT_EQ(rig.device.written.size(), heard);
    EXPECT_EQ(rig.device.queued, 0u);
    EXPECT_FALSE(rig.simulator.Sound().Audible());

    rig.simulator.KeyDown(vk::Pause, false, {});
    rig.RunFor(50);
    EXPECT_GT(rig.device.written.size(), heard);

    // In the debugger, stepping or not, the device hears nothing: a bell rung by a single step is
    // the host's beep, although the run before it was heard.
    rig.simulator.Debug();
    ASSERT_EQ(rig.devices.bell.rings, 0);
    rig.simulator.Hardware().machine.state.PC = 0x0300;
    rig.simulator.KeyDown(vk::Space, false, {}); // LDA #7
    rig.simulator.KeyDown(vk::Space, false, {}); // STA $A010
    EXPECT_EQ(rig.simulator.Hardware().machine.state.PC, 0x0305);
    EXPECT_EQ(rig.devices.bell.rings, 1);
    rig.simulator.SubmitDebuggerLine("G");
    const std::size_t beforeDebugger = rig.device.written.size();
    rig.RunFor(50);
    EXPECT_EQ(rig.simulator.State(), RunState::Stepping);
    EXPECT_EQ(rig.device.written.size(), beforeDebugger);
}

TEST(SimulatorSound, ARecordingThatCannotBeWrittenIsToldAndNothingIsRecorded) {
    ClickingMachine rig;
    const std::string path = (rig.folder.Path() / "no-such-folder" / "x.wav").string();
    EXPECT_FALSE(rig.simulator.Sound().Record(path));
    ASSERT_FALSE(rig.messages.shown.empty());
    EXPECT_EQ(rig.messages.shown.back().text, "The sound file " + path + " cannot be written.");
    EXPECT_TRUE(rig.simulator.Sound().StopRecording());
}

} // namespace
} // namespace corvel
