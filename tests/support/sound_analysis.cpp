// Reading WAV files and measuring pitch for the sound tests.
#include "corvel/test/sound_analysis.h"

#include <fstream>
#include <iterator>

namespace corvel::test {

namespace {

// Starts at the last, most significant byte and shifts it up as lower ones follow, so bytes 0x44
// 0xAC give 0xAC44, or 44100. The unsigned cast stops bytes above 0x7F from sign-extending over
// the others. The caller keeps `at + count` within `bytes`.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

// A file that can't be opened reads as zero bytes and so gets the length error. The first two
// checks return without samples; the later ones set `error` but still let the samples be read.
WavContents ReadWav(const std::filesystem::path& path) {
    WavContents wav;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44) {
        wav.error = "shorter than a WAV header: " + std::to_string(bytes.size()) + " bytes";
        return wav;
    }
    // The fixed offsets used below hold only when the format chunk is 16 bytes long and the data
    // chunk follows it directly.
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0 || LittleEndian(bytes, 16, 4) != 16 ||
        LittleEndian(bytes, 20, 2) != 1) {
        wav.error = "not a plain PCM WAV header";
        return wav;
    }
    wav.channels = static_cast<std::uint16_t>(LittleEndian(bytes, 22, 2));
    wav.sampleRate = LittleEndian(bytes, 24, 4);
    wav.bitsPerSample = static_cast<std::uint16_t>(LittleEndian(bytes, 34, 2));
    const std::uint32_t blockAlign = LittleEndian(bytes, 32, 2);
    const std::uint32_t dataBytes = LittleEndian(bytes, 40, 4);
    // The RIFF length leaves out its own first 8 bytes: 200 data bytes make a 244-byte file with
    // lengths 236 and 200.
    if (LittleEndian(bytes, 4, 4) != bytes.size() - 8 || dataBytes != bytes.size() - 44) {
        wav.error = "the lengths in the header do not match the file's size";
    } else if (wav.bitsPerSample != 16 || blockAlign != 2u * wav.channels ||
               LittleEndian(bytes, 28, 4) != wav.sampleRate * blockAlign) {
        wav.error = "not 16-bit samples, or inconsistent rates";
    }
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(LittleEndian(bytes, at, 2)));
    return wav;
}

std::vector<double> UpwardCrossings(std::span<const std::int16_t> samples) {
    std::vector<double> crossings;
    std::size_t lastNonZero = 0;
    bool seen = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Zeros are skipped so that a crossing resting on them counts once: -100, 0, 100
        // interpolates from index 0 to 2 and gives 1.0.
        if (samples[i] == 0) continue;
        if (seen && samples[lastNonZero] < 0 && samples[i] > 0) {
            const double below = samples[lastNonZero];
            const double above = samples[i];
            crossings.push_back(static_cast<double>(lastNonZero) +
                                static_cast<double>(i - lastNonZero) * -below / (above - below));
        }
        lastNonZero = i;
        seen = true;
    }
    return crossings;
}

std::vector<Note> Notes(std::span<const std::int16_t> samples, std::uint32_t sampleRate,
                        std::size_t gapSamples) {
    const std::vector<double> crossings = UpwardCrossings(samples);
    std::vector<Note> notes;
    std::size_t first = 0;
    // Runs one step past the last crossing to close the final group; the bounds test must come
    // first in the condition below.
    for (std::size_t i = 1; i <= crossings.size(); ++i) {
        if (i < crossings.size() && crossings[i] - crossings[i - 1] < static_cast<double>(gapSamples))
            continue;
        const std::size_t count = i - first;
        // `count` crossings span `count - 1` periods: crossings at 0, 100 and 200 at 44100 Hz give
        // 2 * 44100 / 200 = 441 Hz.
        if (count >= 3) {
            const double start = crossings[first];
            const double end = crossings[i - 1];
            notes.push_back(Note{start, end, static_cast<double>(count - 1) * sampleRate / (end - start)});
        }
        first = i;
    }
    return notes;
}

} // namespace corvel::test
