// The WAV recorder: a header brought up to date every second, and a file cut to its last whole
// sample when the disk fills.
#include "corvel/shell/wav_recorder.h"

#include "corvel/devices/speaker_signal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

namespace {

constexpr std::size_t WavHeaderBytes = 44;

// `value` as `count` little-endian bytes at `out`.
void PutLittleEndian(std::uint8_t* out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, WavHeaderBytes> WavHeader(std::uint64_t samples) {
    constexpr std::uint32_t rate = SpeakerSignal::SampleRate;
    const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::array<std::uint8_t, WavHeaderBytes> header{
        'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
        1,   0,   0,   0,   0, 0, 0, 0, 0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    PutLittleEndian(&header[4], 36 + dataBytes, 4);
    PutLittleEndian(&header[24], rate, 4);
    PutLittleEndian(&header[28], rate * 2, 4); // bytes per second
    PutLittleEndian(&header[40], dataBytes, 4);
    return header;
}

} // namespace

namespace {

// Writes `bytes` at `offset` (the end when negative); how many were written before a failure.
std::size_t WriteAt(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t now =
            offset < 0 ? ::write(descriptor, bytes + done, count - done)
                       : ::pwrite(descriptor, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) break;
        done += static_cast<std::size_t>(now);
    }
    return done;
}

} // namespace

bool WavRecorder::Open(const std::string& path, std::string* why) {
    Close();
    const auto notOrdinary = [why] {
        if (why) *why = "it is not an ordinary file";
        return false;
    };
    // Looked at before the open, so that a device is not opened at all, and after it, on what was
    // opened; the open itself does not wait for a FIFO's reader.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return notOrdinary();
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        return notOrdinary();
    }
    failed = false;
    written = 0;
    const auto header = WavHeader(0);
    if (WriteAt(descriptor, header.data(), header.size(), -1) != header.size()) {
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

void WavRecorder::Append(std::span<const std::int16_t> samples) {
    if (descriptor < 0 || failed) return;
    const std::uint64_t room = MaxSamples - written - pending.size();
    pending.insert(pending.end(), samples.begin(),
                   samples.begin() +
                       static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(room, samples.size())));
    if (pending.size() >= SpeakerSignal::SampleRate) Flush();
}

bool WavRecorder::Flush() {
    if (!failed && !pending.empty()) {
        std::vector<std::uint8_t> bytes(pending.size() * 2);
        for (std::size_t i = 0; i < pending.size(); ++i)
            PutLittleEndian(&bytes[2 * i], static_cast<std::uint16_t>(pending[i]), 2);
        const std::size_t done = WriteAt(descriptor, bytes.data(), bytes.size(), -1);
        written += done / 2;
        if (done != bytes.size()) {
            // The disk took only part: the file ends with the last whole sample (a half one written
            // last is cut off, and stays after the data should the cut fail), and takes no more.
            failed = true;
            [[maybe_unused]] const int cut =
                ::ftruncate(descriptor, static_cast<off_t>(WavHeaderBytes + written * 2));
        }
    }
    pending.clear();
    // The lengths of what the file holds, over the header's own bytes (which need no new room).
    const auto header = WavHeader(written);
    if (WriteAt(descriptor, header.data(), header.size(), 0) != header.size()) failed = true;
    return !failed;
}

bool WavRecorder::Close() {
    if (descriptor < 0) return !failed;
    Flush();
    if (::close(descriptor) != 0) failed = true;
    descriptor = -1;
    return !failed;
}

} // namespace corvel
