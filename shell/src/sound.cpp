// The WAV recorder, the sound device's feed, and the simulator's sound after each turn.
#include "corvel/shell/sound.h"

#include "corvel/devices/sound.h"
#include "corvel/shell/simulator.h"

#include <algorithm>
#include <array>

namespace corvel {

namespace {

// Carries the speaker's samples to a WAV file and to the sound device. SoundTurn renders them once
// and offers the same samples to both. The recorder collects them in `pending` and rewrites the
// header at each flush, so the file's lengths follow its data; the feed tops up the device's queue
// within a fixed limit. The emulated speaker is told to listen while an output or a recording
// needs it.
constexpr std::size_t WavHeaderBytes = 44;

// `value` as `count` little-endian bytes at `out`.
void PutLittleEndian(std::uint8_t* out, std::uint32_t value, int count) {
    // Low byte first: 44100, AC44 in hexadecimal, becomes 44 AC 00 00.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, WavHeaderBytes> WavHeader(std::uint64_t samples) {
    constexpr std::uint32_t rate = SpeakerSignal::SampleRate;
    const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::array<std::uint8_t, WavHeaderBytes> header{
        'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
        1,   0,   0,   0,   0, 0, 0, 0, 0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF length leaves out its own first 8 bytes, hence 44 - 8 = 36. For 1000 samples
    // dataBytes is 2000 and this field 2036.
    PutLittleEndian(&header[4], 36 + dataBytes, 4);
    PutLittleEndian(&header[24], rate, 4);
    PutLittleEndian(&header[28], rate * 2, 4); // bytes per second
    PutLittleEndian(&header[40], dataBytes, 4);
    return header;
}

} // namespace

bool WavRecorder::Open(const std::string& path) {
    Close();
    file.reset(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // Failures are remembered until the next successful opening, so this is cleared only after the
    // previous recording is closed.
    failed = false;
    written = 0;
    // Writing and flushing an empty header now reports an unwritable file here and not at the
    // first flush.
    const auto header = WavHeader(0);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fflush(file.get()) != 0) {
        file.reset();
        return false;
    }
    return true;
}

void WavRecorder::Append(std::span<const std::int16_t> samples) {
    if (!file) return;
    // `written` plus `pending` never exceeds MaxSamples, which keeps this unsigned subtraction
    // from wrapping. With room for 100, a block of 735 adds its first 100 and the rest is dropped.
    const std::uint64_t room = MaxSamples - written - pending.size();
    pending.insert(pending.end(), samples.begin(),
                   samples.begin() +
                       static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(room, samples.size())));
    if (pending.size() >= SpeakerSignal::SampleRate) Flush();
}

// Needs an open file positioned at its end, as Open and each successful flush leave it.
bool WavRecorder::Flush() {
    std::vector<std::uint8_t> bytes(pending.size() * 2);
    for (std::size_t i = 0; i < pending.size(); ++i)
        PutLittleEndian(&bytes[2 * i], static_cast<std::uint16_t>(pending[i]), 2);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) failed = true;
    written += pending.size();
    pending.clear();
    // The lengths, then back to the end for the next samples.
    const auto header = WavHeader(written);
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fseek(file.get(), 0, SEEK_END) != 0 || std::fflush(file.get()) != 0)
        failed = true;
    return !failed;
}

bool WavRecorder::Close() {
    if (!file) return !failed;
    Flush();
    // Closed by hand because buffered data can still fail to be written here; release() prevents a
    // second close.
    if (std::fclose(file.release()) != 0) failed = true;
    return !failed;
}

void SoundFeed::Feed(SoundOutput& output, std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    const auto lastSound =
        std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
    const bool silent = lastSound == samples.rend();
    if (silent) {
        // The tail of a sound is played out; after that the device may run dry.
        if (silentRun >= SilenceBeforeIdle) return;
        silentRun = std::min(silentRun + samples.size(), SilenceBeforeIdle);
    } else {
        // Counts the zeros after the last sound: a block ending in 5, 0, 0 gives 2.
        silentRun = static_cast<std::size_t>(lastSound - samples.rbegin());
    }
    // The clamp keeps `room` below from wrapping when the device reports more than the limit.
    const std::size_t queued = std::min(output.QueuedSamples(), MaxQueuedSamples);
    staging.clear();
    // Sound starting on an empty queue gets silence in front, a lead that keeps the device from
    // running dry at once.
    if (queued == 0 && !silent) staging.assign(CushionSamples, 0);
    staging.insert(staging.end(), samples.begin(), samples.end());
    const std::size_t room = MaxQueuedSamples - queued;
    // The oldest samples go first, so the delay stays bounded: 500 staged with room for 300 lose
    // their first 200.
    if (staging.size() > room)
        staging.erase(staging.begin(), staging.begin() + static_cast<std::ptrdiff_t>(staging.size() - room));
    if (!staging.empty()) output.Write(staging);
}

void Simulator::PlaySoundOn(SoundOutput* output) {
    soundOutput = output;
    computer.sound.Listen(soundOutput || wav.IsOpen());
}

bool Simulator::SoundAudible() const {
    return soundOutput && runState == RunState::Running && !scheduler.unpaced &&
           scheduler.EmulationSpeed <= MaxAudibleSpeed;
}

bool Simulator::RecordSound(const std::string& path) {
    // Comes before `wavPath` changes, so a complaint about the old recording names the old file.
    StopRecording();
    if (!wav.Open(path)) {
        ShowMessage(MessageIcon::Error, "The sound file " + path + " cannot be written.");
        return false;
    }
    wavPath = path;
    computer.sound.Listen(true);
    return true;
}

bool Simulator::StopRecording() {
    if (!wav.IsOpen()) return true;
    const bool written = wav.Close();
    computer.sound.Listen(soundOutput != nullptr);
    if (!written)
        ShowMessage(MessageIcon::Error, "The sound file " + wavPath + " could not be written in full.");
    return written;
}

void Simulator::SoundTurn() {
    // The second argument is the speed in cycles per second. Append ignores the samples when no
    // file is open, and a recording goes on while the device is kept silent.
    const auto samples = computer.sound.Render(computer.machine.cycleCount,
                                               scheduler.EmulationSpeed *
                                                   RunScheduler::CyclesPerMillisecondPerSpeedUnit * 1000);
    wav.Append(samples);
    if (SoundAudible()) soundFeed.Feed(*soundOutput, samples);
}

} // namespace corvel
