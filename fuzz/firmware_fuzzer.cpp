// The firmware image: any file builds the address space as it should (its first 32 KB at 0x8000,
// 0xFF where it ends early, cleared RAM and RAM block, the CPU reset from its vector), and whatever
// the image holds, running it never changes the read-only firmware area.
#include "corvel/shell/memory_image.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvel;
    static fuzz::MemoryFile file;
    static const auto machine = std::make_unique<Machine>();
    machine->memory.fill(0xA5);
    const FirmwareLoadResult result = LoadMemoryImage(*machine, file.Hold(fuzz::AsText(data, size)));
    fuzz::Check(result.firmwareOpened && result.bytesRead == std::min<std::size_t>(size, FirmwareSize),
                "a regular file opens and gives its first 32 KB");
    std::array<std::uint8_t, 0x10000> expected{};
    std::fill(expected.begin() + FirmwareBase, expected.end(), std::uint8_t{0xFF});
    std::copy_n(data, std::min<std::size_t>(size, FirmwareSize), expected.begin() + FirmwareBase);
    std::fill_n(expected.begin() + RamBlockBase, RamBlockSize, std::uint8_t{0});
    fuzz::Check(machine->memory == expected, "RAM cleared, the image at 0x8000, 0xFF after it");
    fuzz::Check(machine->state.PC == machine->ReadWord(0xFFFC), "the CPU starts at the reset vector");

    // The machine runs the image with nothing on the device page: the firmware area stays as
    // loaded, the RAM block aside.
    machine->RunUntilTrap(5000);
    fuzz::CheckFirmwareAreaKept(*machine, expected);
    return 0;
}
