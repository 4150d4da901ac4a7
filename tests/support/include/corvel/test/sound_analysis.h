// Listening to the simulator's sound in tests: a WAV file read back with its header checked, and
// a recording cut into notes whose pitch is measured from their zero crossings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace corvel::test {

// A WAV file as read back: its format, its samples, and what was wrong with it (empty when it is
// a well-formed 16-bit PCM file whose lengths match its size).
struct WavContents {
    std::string error;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<std::int16_t> samples;
};
WavContents ReadWav(const std::filesystem::path& path);

// One stretch of tone: its first and last upward zero crossings (in samples, fractional) and its
// pitch.
struct Note {
    double start = 0;
    double end = 0;
    double hertz = 0;
};

// The upward zero crossings of `samples`, placed between samples by linear interpolation; zero
// samples belong to neither side, so a sound that dies away to zero does not cross.
std::vector<double> UpwardCrossings(std::span<const std::int16_t> samples);

// The notes of `samples` at `sampleRate`: runs of crossings with no pause of `gapSamples` or more
// between two of them. Runs of fewer than three crossings are not notes.
std::vector<Note> Notes(std::span<const std::int16_t> samples, std::uint32_t sampleRate,
                        std::size_t gapSamples);

} // namespace corvel::test
