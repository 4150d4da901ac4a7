// Save states: the whole machine in one file, to stop a session and take it up again later. The
// file holds the CPU's registers and lines, the 64 KB address space, the keyboard latch, the
// terminal's screen and cursor, the serial interface's registers and received bytes, the speaker's
// click count and the interval clocks' accumulators. Host connections (the serial port, the capture
// file) are not machine state: an open serial port is closed, and opens again at the next access.
//
// The file: "CORVELST", a 2-byte format version, the 4-byte length of what follows, that payload,
// and its CRC-32. A file of another version, cut short or damaged is refused as a whole before
// anything of the machine changes.
#pragma once

#include "corvel/devices/computer.h"
#include "corvel/shell/scheduler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr std::uint16_t StateFormatVersion = 1;
// A state is about 66 KB; a file above this is refused before it is read.
inline constexpr std::uintmax_t StateFileLimit = 1 << 20;

// The machine as a state file's bytes.
std::string EncodeState(const Computer& computer, const RunScheduler& scheduler);

// Puts the machine into the state `bytes` hold; nothing changes unless the whole file is sound.
// Returns the reason when it is not, for a message that goes on "The state file ... ".
std::optional<std::string> RestoreState(std::string_view bytes, Computer& computer, RunScheduler& scheduler);

// The CRC-32 (as zlib and PNG compute it) of `bytes`.
std::uint32_t Crc32(std::string_view bytes);

} // namespace corvel
