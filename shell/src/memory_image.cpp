// Building the 64 KB address space from the firmware file.
#include "corvel/shell/memory_image.h"

#include "corvel/shell/files.h"

#include <algorithm>
#include <cstdio>

namespace corvel {

namespace {

void StoreVector(Machine& machine, std::uint16_t at, std::uint16_t target) {
    machine.memory[at] = static_cast<std::uint8_t>(target & 0xFF);
    machine.memory[at + 1] = static_cast<std::uint8_t>(target >> 8);
}

} // namespace

FirmwareLoadResult LoadMemoryImage(Machine& machine, const std::string& firmwarePath) {
    FirmwareLoadResult result;
    std::fill(machine.memory.begin(), machine.memory.begin() + FirmwareBase, std::uint8_t{0});
    std::fill(machine.memory.begin() + FirmwareBase, machine.memory.end(), std::uint8_t{0xFF});
    // Only a regular file is a firmware file: a folder holds none, and a FIFO or device would hang
    // the start-up at its open or read.
    if (const auto file = OpenRegularFile(firmwarePath)) {
        result.firmwareOpened = true;
        result.bytesRead = std::fread(machine.memory.data() + FirmwareBase, 1, FirmwareSize, file.get());
    } else {
        StoreVector(machine, 0xFFFA, FallbackNmiVector);
        StoreVector(machine, 0xFFFC, FallbackResetVector);
        StoreVector(machine, 0xFFFE, FallbackIrqVector);
    }
    ClearRamAndReset(machine);
    return result;
}

void ReleaseMemoryImage(Machine& machine) {
    std::fill(machine.memory.begin(), machine.memory.end(), std::uint8_t{0});
}

void ClearRamAndReset(Machine& machine) {
    std::fill(machine.memory.begin(), machine.memory.begin() + FirmwareBase, std::uint8_t{0});
    std::fill_n(machine.memory.begin() + RamBlockBase, RamBlockSize, std::uint8_t{0});
    machine.ResetMachine();
}

} // namespace corvel
