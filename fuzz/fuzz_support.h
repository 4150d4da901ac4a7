// What the fuzz targets share: the entry point libFuzzer calls, a check that ends the run with a
// report when an invariant breaks, and a file in memory for the readers that take a path.
#pragma once

#include "corvel/core/machine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace corvel::fuzz {

// Stops the run with `what` when `condition` is false; libFuzzer keeps the input that did it.
inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// A regular file that lives in memory, named by a path the program's file readers open as any
// other (/proc/self/fd/N); its content is replaced for each input.
class MemoryFile {
public:
    MemoryFile() : descriptor(::memfd_create("corvel-fuzz", MFD_CLOEXEC)) {
        Check(descriptor >= 0, "memfd_create");
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }
    ~MemoryFile() { ::close(descriptor); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Makes the file hold exactly `bytes`; returns its path.
    const std::string& Hold(std::string_view bytes) {
        Check(::ftruncate(descriptor, 0) == 0, "ftruncate");
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t count = ::pwrite(descriptor, bytes.data() + offset, bytes.size() - offset,
                                           static_cast<off_t>(offset));
            Check(count > 0, "pwrite");
            offset += static_cast<std::size_t>(count);
        }
        return path;
    }
    // What the file holds now.
    std::string Read() const {
        std::string bytes;
        char buffer[4096];
        ssize_t count;
        while ((count = ::pread(descriptor, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }

private:
    int descriptor;
    std::string path;
};

// Stops the run unless the CPU left the firmware area of `machine` (0x8000-0xFFFF, the RAM block
// aside) as it was in `before`.
inline void CheckFirmwareAreaKept(const Machine& machine, const std::array<std::uint8_t, 0x10000>& before) {
    const auto same = [&](std::uint32_t from, std::uint32_t to) {
        return std::equal(machine.memory.begin() + from, machine.memory.begin() + to, before.begin() + from);
    };
    Check(same(FirmwareBase, RamBlockBase) && same(RamBlockBase + RamBlockSize, 0x10000),
          "the firmware area is read-only to the CPU");
}

// The input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace corvel::fuzz
