// A WAV file that records the speaker's signal on the machine's own clock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvel {

// A WAV file of 16-bit mono PCM at SpeakerSignal::SampleRate. The header's lengths are brought up
// to date every second of sound, so a run that is killed still leaves a file that plays; they give
// the samples the file holds, also when a write failed (a full disk): the file then ends with the
// last whole sample written and takes no more.
class WavRecorder {
public:
    // The longest recording: what the format's 32-bit lengths can hold (about 13 hours).
    static constexpr std::uint64_t MaxSamples = (0xFFFFFFFFu - 36) / 2;

    WavRecorder() = default;
    ~WavRecorder() { Close(); }
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Creates (or empties) the file at `path` and writes its header; false when it cannot, with
    // `why` saying so when the path names something other than an ordinary file (a FIFO, a
    // device: the header is written again where the file begins, and the open must not wait).
    bool Open(const std::string& path, std::string* why = nullptr);
    bool IsOpen() const { return descriptor >= 0; }
    // Appends samples; those past MaxSamples are dropped.
    void Append(std::span<const std::int16_t> samples);
    // Writes what is pending, sets the lengths and closes the file. False when any write failed.
    bool Close();

private:
    bool Flush();

    int descriptor = -1;
    std::vector<std::int16_t> pending;
    std::uint64_t written = 0; // whole samples in the file after its header
    bool failed = false;
};

} // namespace corvel
