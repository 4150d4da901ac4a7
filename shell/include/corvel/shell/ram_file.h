// RAM image files: a 4-byte little-endian header (start address, length) followed by the block's
// bytes. Blocks reach only below the device page: a block is cut to end at 0xA000 and one that
// starts there or above is neither loaded nor saved. Bytes go straight between the file and the
// memory image, past the CPU's write rules (a load may fill 0x8000-0x9FFF).
#pragma once

#include "corvel/core/machine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr const char* RamFileFailureMessage = "Unable to open the requested RAM data file.";
// A typed name that starts with a full stop (".x" becomes ".ram") would make a hidden file that no
// list shows; it is refused with this message.
inline constexpr const char* HiddenRamFileMessage =
    "A RAM image file name must not begin with a full stop: the file would be hidden, and no list "
    "would show it. Nothing was saved.";

struct RamFileHeader {
    std::uint16_t address = 0;
    std::uint16_t length = 0;
};

enum class RamFileOutcome : std::uint8_t {
    Done,       // the block was loaded or saved
    OpenFailed, // the file would not open or could not be written: show RamFileFailureMessage
    Nothing,    // nothing to move (no block below the device page, or no data): no message
    TooShort,   // the file is shorter than its 4-byte header: nothing loaded
};

struct RamFileResult {
    RamFileOutcome outcome = RamFileOutcome::Nothing;
    std::uint16_t address = 0;  // the block's start as used
    std::uint16_t length = 0;   // the block's length after the cut at the device page
    std::size_t bytesMoved = 0; // bytes actually loaded or saved
};

// The header of the file at `path`; bytes the file lacks count as 0. nullopt when it will not open
// or is no regular file.
std::optional<RamFileHeader> ReadRamFileHeader(const std::string& path);

// Loads the file at `path` into memory at `address` (the header's when nullopt), `length` bytes
// (the header's when 0), cut at the device page. A short file fills fewer bytes; a file shorter
// than its header loads nothing. Memory is not touched unless the file opened. Only a regular file
// opens: a folder, FIFO or device gives OpenFailed.
RamFileResult LoadRamFile(Machine& machine, const std::string& path, std::optional<std::uint16_t> address,
                          std::uint16_t length);

// Saves `length` bytes of memory from `address`, cut at the device page, with their header, to
// `path`. Zero length or a start at the device page or above saves nothing. The file is replaced
// whole or not at all.
RamFileResult SaveRamFile(const Machine& machine, const std::string& path, std::uint16_t address,
                          std::uint16_t length);

} // namespace corvel
