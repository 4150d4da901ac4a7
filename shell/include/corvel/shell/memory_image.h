// The address space as a start-up pass builds it: RAM cleared, the firmware file's first 32 KB at
// 0x8000 (0xFF where the file ends early), the RAM block at 0xA600 cleared, and the CPU reset.
// Without a firmware file a fallback image with fixed vectors lets code loaded into RAM run.
#pragma once

#include "corvel/core/machine.h"

#include <cstddef>
#include <string>

namespace corvel {

inline constexpr std::size_t FirmwareSize = 0x8000;
// The fallback image's vectors: RESET to 0x0300, IRQ and BRK to 0x0200, NMI to 0x0280.
inline constexpr std::uint16_t FallbackResetVector = 0x0300, FallbackIrqVector = 0x0200,
                               FallbackNmiVector = 0x0280;

inline constexpr const char* FallbackFirmwareMessage =
    "Unable to open the required firmware ROM data file.  Building an empty image in ROM filled with "
    "0xFF's.  RESET will jump to 0x0300, IRQ to 0x0200, & NMI to 0x0280.  A '????????.ROM' file is needed.";

struct FirmwareLoadResult {
    bool firmwareOpened = false; // false: the fallback image was built
    std::size_t bytesRead = 0;   // bytes the file supplied, at most 32 768
};

// Builds the address space from the firmware file at `firmwarePath` (or the fallback image when it
// is no regular file that can be opened), then ClearRamAndReset.
FirmwareLoadResult LoadMemoryImage(Machine& machine, const std::string& firmwarePath);

// Empties the address space at the end of a start-up pass: nothing of the firmware or RAM is left.
void ReleaseMemoryImage(Machine& machine);

// Zeroes RAM (0x0000-0x7FFF) and the RAM block (0xA600-0xA67F), then resets the CPU.
void ClearRamAndReset(Machine& machine);

} // namespace corvel
