// Building the address space: firmware files of every length, the fallback image, and the RAM
// clearing that cold starts use.
#include "corvel/shell/memory_image.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// Checks LoadMemoryImage and ClearRamAndReset by what they leave in a Machine: memory bytes,
// vectors and PC. Firmware files hold a pattern in which neighbouring bytes differ, so data that
// lands one byte off is noticed. The load tests first fill memory with 0x55, which makes an
// address that the load skipped stand out from the zeros and 0xFF expected there.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

class MemoryImageTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    Machine machine;
};

TEST_F(MemoryImageTest, FirmwareFillsFromTheFileAndTheRestIsFF) {
    for (const std::size_t size : {std::size_t{16384}, std::size_t{32768}, std::size_t{40000}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        folder.Write("firmware.rom", bytes);
        machine.memory.fill(0x55);
        const FirmwareLoadResult result = LoadMemoryImage(machine, folder.File("firmware.rom"));
        EXPECT_TRUE(result.firmwareOpened);
        EXPECT_EQ(result.bytesRead, std::min(size, FirmwareSize));
        for (std::uint32_t address = 0; address < 0x10000; ++address) {
            std::uint8_t expected = 0;
            // The RAM block is tested before the firmware range, so it must read zero even at an
            // address that both ranges cover.
            if (address >= RamBlockBase && address < RamBlockBase + RamBlockSize)
                expected = 0;
            else if (address >= FirmwareBase && address - FirmwareBase < size)
                expected = static_cast<std::uint8_t>(bytes[address - FirmwareBase]);
            else if (address >= FirmwareBase)
                expected = 0xFF;
            // ASSERT ends the test at the first wrong byte instead of reporting up to 65536 of
            // them.
            ASSERT_EQ(machine.memory[address], expected) << std::hex << address;
        }
        // A file of 16384 bytes ends short of 0xFFFC, so both vector bytes are 0xFF filler and PC
        // becomes 0xFFFF.
        const std::uint16_t resetVector = size >= 0x8000 ? machine.ReadWord(0xFFFC) : 0xFFFF;
        EXPECT_EQ(machine.state.PC, resetVector);
    }
}

TEST_F(MemoryImageTest, WithoutAFirmwareFileTheFallbackImageStartsAt0300) {
    // A folder's path must count as unopened, just like a missing file.
    for (const std::string& path : {folder.File("missing.rom"), folder.Path().string()}) {
        machine.memory.fill(0x55);
        const FirmwareLoadResult result = LoadMemoryImage(machine, path);
        EXPECT_FALSE(result.firmwareOpened);
        EXPECT_EQ(machine.ReadWord(0xFFFA), FallbackNmiVector);
        EXPECT_EQ(machine.ReadWord(0xFFFC), FallbackResetVector);
        EXPECT_EQ(machine.ReadWord(0xFFFE), FallbackIrqVector);
        EXPECT_EQ(machine.memory[0x8000], 0xFF);
        // The last byte below the NMI vector: filler has to run right up to it.
        EXPECT_EQ(machine.memory[0xFFF9], 0xFF);
        EXPECT_EQ(machine.memory[0x0300], 0x00);
        EXPECT_EQ(machine.state.PC, 0x0300);
    }
}

TEST_F(MemoryImageTest, ClearRamAndResetKeepsTheFirmware) {
    folder.Write("firmware.rom", Pattern(32768));
    LoadMemoryImage(machine, folder.File("firmware.rom"));
    machine.memory[0x1234] = 9;
    machine.memory[RamBlockBase + 5] = 9;
    // Moving PC away first lets the final check prove that the reset reloaded it.
    machine.state.PC = 0x4000;
    const std::uint8_t firmwareByte = machine.memory[0x9000];
    ClearRamAndReset(machine);
    EXPECT_EQ(machine.memory[0x1234], 0);
    EXPECT_EQ(machine.memory[RamBlockBase + 5], 0);
    EXPECT_EQ(machine.memory[0x9000], firmwareByte);
    EXPECT_EQ(machine.state.PC, machine.ReadWord(0xFFFC));
}

} // namespace
} // namespace corvel
