// RAM image files: the header, the cut at the device page, loads past the write rules, and saves
// that never leave a half-written file.
#include "corvel/shell/files.h"
#include "corvel/shell/ram_file.h"
#include "corvel/test/hang_guard.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvel {
namespace {

// Gives each test a temporary folder and two machines: one filled with a known pattern to save
// from, and an untouched one to load into. A test usually saves or writes a file, loads it into
// the target and compares memory byte by byte.
class RamFileTest : public ::testing::Test {
protected:
    RamFileTest() {
        // The counter is wider than an address, since a 16-bit one would wrap from 0xFFFF to 0 and
        // the loop would not end.
        for (std::uint32_t address = 0; address < 0x10000; ++address) {
            // Mixing both halves of the address makes neighbouring bytes differ, and also the same
            // offset in different pages: 0x0237 holds 0x35 and 0x0337 holds 0x34. A block copied
            // from the wrong place is therefore noticed.
            machine.memory[address] = static_cast<std::uint8_t>(address ^ (address >> 8));
        }
    }
    test::TemporaryFolder folder;
    Machine machine;
    Machine target;
};

TEST_F(RamFileTest, SavedBlockHasItsHeaderAndLoadsBackWhereAskedAndAsLongAsAsked) {
    const RamFileResult saved = SaveRamFile(machine, folder.File("prog.ram"), 0x0200, 0x0100);
    EXPECT_EQ(saved.outcome, RamFileOutcome::Done);
    const std::string bytes = folder.Read("prog.ram");
    // Four header bytes and 0x0100 data bytes make 260.
    ASSERT_EQ(bytes.size(), 260u);
    // Address 0x0200 and length 0x0100 are stored low byte first. The explicit size 4 is needed
    // because the header contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x02\x00\x01", 4));
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4 + 0x37]), machine.memory[0x0237]);
    EXPECT_EQ(ReadRamFileHeader(folder.File("prog.ram"))->address, 0x0200);

    // An absent address and a length of 0 both mean "as the header says"; any other value replaces
    // the header's.
    const struct {
        std::optional<std::uint16_t> address;
        std::uint16_t length;
        std::uint16_t expectedAddress;
        std::uint16_t expectedLength;
    } cases[] = {{std::nullopt, 0, 0x0200, 0x0100},
                 {0x0400, 0, 0x0400, 0x0100},
                 {std::nullopt, 0x0010, 0x0200, 0x0010}};
    for (const auto& c : cases) {
        // Clears what the previous case loaded, so that the zeros expected below can only mean
        // that nothing was written there.
        target.memory.fill(0);
        const RamFileResult loaded = LoadRamFile(target, folder.File("prog.ram"), c.address, c.length);
        EXPECT_EQ(loaded.outcome, RamFileOutcome::Done);
        EXPECT_EQ(loaded.address, c.expectedAddress);
        EXPECT_EQ(loaded.bytesMoved, c.expectedLength);
        // The loop covers the full 0x0100 bytes even when only 0x0010 were asked for, so a load
        // that runs too far is caught.
        for (std::uint32_t i = 0; i < 0x0100; ++i) {
            const std::uint8_t expected = i < c.expectedLength ? machine.memory[0x0200 + i] : 0;
            ASSERT_EQ(target.memory[c.expectedAddress + i], expected) << i;
        }
    }
}

TEST_F(RamFileTest, BlocksStopAtTheDevicePage) {
    // From 0x9F00, 0x0400 bytes would run to 0xA2FF. Only the 0x0100 below 0xA000 are saved, and
    // the header must state that shortened length or the file would promise more than it holds.
    const RamFileResult cut = SaveRamFile(machine, folder.File("top.ram"), 0x9F00, 0x0400);
    EXPECT_EQ(cut.length, 0x0100);
    EXPECT_EQ(folder.Read("top.ram").size(), 4u + 0x0100);
    EXPECT_EQ(ReadRamFileHeader(folder.File("top.ram"))->length, 0x0100);

    // A start at or above 0xA000 has nothing to save, even at 0xFF00, and no file may appear.
    for (const std::uint16_t start : {std::uint16_t{0xA000}, std::uint16_t{0xA600}, std::uint16_t{0xFF00}}) {
        EXPECT_EQ(SaveRamFile(machine, folder.File("no.ram"), start, 0x10).outcome, RamFileOutcome::Nothing);
    }
    EXPECT_FALSE(ReadRamFileHeader(folder.File("no.ram")).has_value());

    // A header that runs past 0xA000 loads only up to it; one that starts there loads nothing.
    folder.Write("long.ram", std::string("\x00\x9F\x00\x04", 4) + std::string(0x400, '\x11'));
    EXPECT_EQ(LoadRamFile(target, folder.File("long.ram"), std::nullopt, 0).bytesMoved, 0x0100u);
    EXPECT_EQ(target.memory[0x9FFF], 0x11);
    EXPECT_EQ(target.memory[0xA000], 0x00);
    // The limit applies to the address asked for as well as to the one in the header.
    EXPECT_EQ(LoadRamFile(target, folder.File("long.ram"), 0xA600, 0).outcome, RamFileOutcome::Nothing);
    EXPECT_EQ(target.memory[0xA600], 0x00);
}

TEST_F(RamFileTest, LoadsGoPastTheWriteRulesIntoTheFirmwareArea) {
    folder.Write("fw.ram", std::string("\x00\x80\x02\x00\xAB\xCD", 6));
    LoadRamFile(target, folder.File("fw.ram"), std::nullopt, 0);
    EXPECT_EQ(target.memory[0x8000], 0xAB);
    EXPECT_EQ(target.memory[0x8001], 0xCD);
}

TEST_F(RamFileTest, ShortAndMissingFiles) {
    folder.Write("short.ram", std::string("\x00\x02\x10", 3));
    // Address and length are both given here, yet a file with less than a whole header is still
    // refused.
    EXPECT_EQ(LoadRamFile(target, folder.File("short.ram"), 0x0300, 0x10).outcome, RamFileOutcome::TooShort);
    // The header can be read from three bytes all the same: the missing high byte of the length
    // counts as zero, so 0x10 becomes 0x0010.
    EXPECT_EQ(ReadRamFileHeader(folder.File("short.ram"))->length, 0x0010);

    // Fewer data bytes than the header says: the rest of memory is left as it was.
    folder.Write("few.ram", std::string("\x00\x03\x10\x00\x01\x02", 6));
    // This is the first address after the two bytes the file really holds, and it lies inside the
    // 16 that its header promises.
    target.memory[0x0302] = 0x77;
    EXPECT_EQ(LoadRamFile(target, folder.File("few.ram"), std::nullopt, 0).bytesMoved, 2u);
    EXPECT_EQ(target.memory[0x0302], 0x77);

    EXPECT_EQ(LoadRamFile(target, folder.File("missing.ram"), std::nullopt, 0).outcome,
              RamFileOutcome::OpenFailed);
    EXPECT_EQ(SaveRamFile(machine, folder.File("missing/x.ram"), 0x0200, 1).outcome,
              RamFileOutcome::OpenFailed);
}

TEST_F(RamFileTest, SavingReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    folder.Write("prog.ram", std::string(5000, 'x'));
    SaveRamFile(machine, folder.File("prog.ram"), 0x0000, 0x0010);
    // The new file is 4 + 16 bytes; nothing of the old 5000 may remain behind them.
    EXPECT_EQ(folder.Read("prog.ram").size(), 20u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Through a link the linked file is replaced and the link stays.
    std::filesystem::create_symlink(folder.File("prog.ram"), folder.File("link.ram"));
    SaveRamFile(machine, folder.File("link.ram"), 0x0000, 0x0020);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.ram")));
    // The size 4 + 32 read through the original name shows that the save went to the linked file.
    EXPECT_EQ(folder.Read("prog.ram").size(), 36u);
}

TEST_F(RamFileTest, OnlyRegularFilesAreReadAndOnlyWritableOnesReplaced) {
    const test::HangGuard guard; // a FIFO used to hang the open
    // Opening a FIFO for reading normally blocks until somebody writes to it, so the kind of file
    // has to be known before a plain open.
    const std::filesystem::path fifo = folder.Path() / "pipe.ram";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(fifo, folder.Path() / "link.ram");
    std::filesystem::create_directory(folder.Path() / "dir.ram");
    folder.Write("locked.ram", "keep");
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so a save has to check the file's own permission to respect this one.
    std::filesystem::permissions(folder.Path() / "locked.ram", std::filesystem::perms::owner_read);

    // The locked file is absent from this list because it can still be read; only saving to it is
    // refused.
    for (const char* name : {"pipe.ram", "link.ram", "dir.ram"}) {
        EXPECT_EQ(LoadRamFile(target, folder.File(name), std::nullopt, 0).outcome, RamFileOutcome::OpenFailed)
            << name;
        EXPECT_FALSE(ReadRamFileHeader(folder.File(name))) << name;
    }
    for (const char* name : {"pipe.ram", "link.ram", "dir.ram", "locked.ram"}) {
        EXPECT_EQ(SaveRamFile(machine, folder.File(name), 0x0200, 0x10).outcome, RamFileOutcome::OpenFailed)
            << name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "a FIFO is not replaced by a regular file";
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.ram"));
    EXPECT_EQ(folder.Read("locked.ram"), "keep");
    // The four entries are the FIFO, the link, the folder and the locked file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4)
        << "no temporary left";
}

TEST_F(RamFileTest, TheListOfRamFilesTakesTheExtensionInAnyCase) {
    for (const char* name : {"b.RAM", "a.ram", "c.Ram", "notes.txt", "ram"})
        folder.Write(name, "x");
    // A folder with a matching name must not be listed, nor the file "ram", which has no
    // extension. The files are created out of order to show that the list is sorted.
    std::filesystem::create_directory(folder.Path() / "dir.ram");
    EXPECT_EQ(ListRamFiles(ProgramFolder(folder.Path())),
              (std::vector<std::string>{"a.ram", "b.RAM", "c.Ram"}));
}

} // namespace
} // namespace corvel
