// The debugger's file commands on the program folder's real files: label files (LL) found in any
// letter case and merged into the symbols, ranges of memory saved whole (SM), and the names and
// files both refuse.
#include "corvel/debugger/debugger.h"
#include "corvel/shell/debugger_files.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace corvel {
namespace {

// Submits command lines to a debugger working on a temporary folder, then checks the reply line at
// index 1, the symbols, the memory and the files on disk. The members are built in the order
// declared, because the computer needs the host, the file access needs the folder, and the
// debugger needs both. Entering the debugger in the constructor lets a test submit its first line
// at once. State carries over from one line to the next within a rig, which the merging test
// relies on, while the table of errors builds a new rig for each case.
struct Rig {
    Rig() { debugger.Enter(); }
    DebuggerResult Run(std::string_view line) { return debugger.Submit(line); }
    const std::string& Line(std::size_t index) const { return debugger.Commands().Line(index); }
    // The 16-bit address wraps, so a byte after FFFF lands at 0000. A view made from a plain
    // literal ends at its first zero byte, so zeros cannot be stored this way.
    void Put(std::uint16_t address, std::string_view bytes) {
        for (char byte : bytes)
            machine.memory[address++] = static_cast<std::uint8_t>(byte);
    }

    test::TemporaryFolder folder;
    test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    ProgramFolder programFolder{folder.Path()};
    ProgramFolderFiles files{programFolder};
    Debugger debugger{*computer, files};
};

TEST(FileCommands, LabelFilesOfEitherKindAreFoundInAnyLetterCaseAndMerged) {
    Rig rig;
    // Four lines give 2 labels: the repeated .start counts once and .__MAIN_START__ is left out.
    rig.folder.Write("prog.lbl",
                     "al 001000 .start\nal 001003 .loop\nal 001000 .start\nal 002000 .__MAIN_START__\n");
    rig.folder.Write("Other.SYM", "1010 OTHER\n1020 MORE\n");
    rig.Run("LL PROG.LBL");
    EXPECT_EQ(rig.Line(1), " !* 2 labels loaded from prog.lbl");
    rig.Run("LL OTHER.SYM");
    EXPECT_EQ(rig.Line(1), " !* 2 labels loaded from Other.SYM");
    // LOOP came from the first file and is looked up after the second was loaded, so this fails if
    // a load replaces the symbols instead of adding to them.
    EXPECT_EQ(rig.debugger.Symbols().FindSymbolValue("LOOP"), 0x1003);
    EXPECT_EQ(rig.debugger.Symbols().FindSymbolValue("MORE"), 0x1020);
    // BNE takes 1000 and 1001, so its offset counts from 1002: LOOP at 1003 gives 01.
    rig.Run("A START BNE LOOP");
    EXPECT_EQ(rig.machine.memory[0x1001], 0x01) << "the new names in use";
}

TEST(FileCommands, SavedRangesAreWholeInTheFileOfThatName) {
    Rig rig;
    rig.Put(0xFFFE, "\x01\x02");
    rig.Put(0x0000, "\x03");
    // Three bytes from FFFE are FFFE, FFFF and 0000, so the range runs across the end of memory.
    rig.Run("SM OUT.BIN FFFEL3");
    EXPECT_EQ(rig.Line(1), " !* Saved 3 bytes, FFFE-0000, to OUT.BIN");
    EXPECT_EQ(rig.folder.Read("OUT.BIN"), std::string("\x01\x02\x03", 3));
    rig.folder.Write("old.bin", "older");
    // The two bytes at 0001 and 0002 were not set here and are zero. They must replace all five
    // bytes of the old file.
    rig.Run("SM OLD.BIN 1L2");
    EXPECT_EQ(rig.folder.Read("old.bin"), std::string(2, '\0')) << "the file of that name, in its own case";
    EXPECT_FALSE(std::filesystem::exists(rig.folder.File("OLD.BIN")));
    rig.Run("SM TOP FFF0");
    EXPECT_EQ(rig.folder.Read("TOP").size(), 16u) << "without a length, to $FFFF";
}

TEST(FileCommands, ErrorsNameTheProblemAndChangeNothing) {
    // Each pair is a command and its reply without the leading mark. A file that is found is named
    // as on disk (sub, empty.sym), one that is not as typed. The long name is cut to 21 characters
    // and three dots.
    const std::pair<const char*, const char*> cases[] = {
        {"LL", "LL needs a file name"},
        {"LL ../ELSEWHERE", "A file name may not hold a folder: ../ELSEWHERE"},
        {"LL SUB/X.LBL", "A file name may not hold a folder: SUB/X.LBL"},
        {"LL ..", "A file name may not hold a folder: .."},
        {"LL NONE.LBL", "NONE.LBL cannot be read: no such file"},
        {"LL SUB", "sub cannot be read: not an ordinary file"},
        {"LL A B", "LL takes one file name; left over: B"},
        {"LL EMPTY.SYM", "No labels in empty.sym"},
        {"LL BAD.SYM", "The symbol file is not sorted correctly.  Symbols will not be loaded."},
        {"SM", "SM needs a file name"},
        {"SM OUT.BIN", "SM needs a file name and a range: SM file addr[Llength]"},
        {"SM OUT.BIN 1000 2000", "SM takes a file name and a range; left over: 2000"},
        {"SM OUT.BIN 1000L0", "A length of 0 holds nothing"},
        {"SM /TMP/OUT.BIN 1000", "A file name may not hold a folder: /TMP/OUT.BIN"},
        {"SM SUB 1000", "sub could not be written; nothing was saved"},
        {"LL A_LABEL_FILE_OF_A_VERY_LONG_NAME.LBL", "A_LABEL_FILE_OF_A_VER... cannot be read: no such file"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        Rig rig;
        std::filesystem::create_directory(rig.folder.File("sub"));
        rig.folder.Write("empty.sym", "\n");
        // The addresses fall from 2000 to 1000, which makes the file unsorted.
        rig.folder.Write("bad.sym", "2000 B\n1000 A\n");
        // Counted before the command, so the check holds whatever symbols the debugger starts
        // with.
        const std::size_t symbols = rig.debugger.Symbols().Count();
        rig.Run(line);
        EXPECT_EQ(rig.Line(1), std::string(" !* ") + message);
        EXPECT_EQ(rig.debugger.Symbols().Count(), symbols);
        EXPECT_FALSE(std::filesystem::exists(rig.folder.File("OUT.BIN")));
    }
}

} // namespace
} // namespace corvel
