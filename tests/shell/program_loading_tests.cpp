// Programs loaded from the window and their labels: a file dropped on the window or found with the
// RAM load dialog's Browse button, a raw binary's address asked for, the label file beside a
// program joining the debugger's symbols, and the title's cold start keeping what was loaded.
#include "corvel/debugger/debugger.h"
#include "corvel/debugger/symbols.h"
#include "corvel/shell/front_panel.h"
#include "corvel/test/hang_guard.h"
#include "shell_fakes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;

// A pass on the fallback image shown in a window of fakes, with the greeting program (built for
// 0x0400, its linker's label file beside it) copied into the folder.
struct WindowRig : PassStarted {
    WindowRig() {
        messages.shown.clear(); // the fallback image's message
        std::filesystem::copy_file(Programs + "/GREETING.prg", folder.File("GREETING.prg"));
        std::filesystem::copy_file(Programs + "/GREETING.lbl", folder.File("GREETING.lbl"));
    }
    std::uint8_t At(std::uint16_t address) const { return simulator.Hardware().machine.memory[address]; }
    const SymbolTable& Symbols() const { return simulator.DebuggerState().Symbols(); }

    FakeDisplay display;
    ScriptedDialogs dialogs{simulator};
    FrontPanel panel{simulator, display, PanelGraphics{}, &dialogs, nullptr};
};

TEST(ProgramLabels, TheLabelFileBesideAProgramNamesItsPlacesUnlessTheProgramMoved) {
    {
        WindowRig rig;
        ASSERT_TRUE(rig.simulator.Files().LoadProgramOrTell(rig.folder.File("GREETING.prg"), std::nullopt));
        EXPECT_EQ(rig.Symbols().FindSymbolValue("finish"), 0x0411);
        rig.simulator.Debug();
        rig.simulator.SubmitDebuggerLine("L START");
        const std::string screen = DebuggerScreenText(rig.simulator.DebuggerView());
        EXPECT_NE(screen.find("0411  00"), std::string::npos) << screen;
        EXPECT_NE(screen.find("finish"), std::string::npos) << screen;
        EXPECT_NE(screen.find("BEQ  done"), std::string::npos) << screen;
    }
    {
        // Moved, the labels would name the wrong bytes: none are taken.
        WindowRig rig;
        ASSERT_TRUE(rig.simulator.Files().LoadProgramOrTell(rig.folder.File("GREETING.prg"), 0x0600));
        EXPECT_EQ(rig.At(0x0600), 0xA2);
        EXPECT_EQ(rig.Symbols().Count(), 0u);
    }
    {
        // A symbol file out of order is named in a warning; the program is loaded all the same.
        WindowRig rig;
        std::filesystem::remove(rig.folder.File("GREETING.lbl"));
        rig.folder.Write("GREETING.sym", "0411 FINISH\n0400 START\n");
        ASSERT_TRUE(rig.simulator.Files().LoadProgramOrTell(rig.folder.File("GREETING.prg"), std::nullopt));
        EXPECT_EQ(rig.Symbols().Count(), 0u);
        ASSERT_EQ(rig.messages.shown.size(), 1u);
        EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Warning);
        EXPECT_EQ(rig.messages.shown[0].text,
                  rig.folder.File("GREETING.sym") + ": " + std::string(SymbolsNotSortedMessage));
    }
    {
        // A label file larger than any is refused by its size, unread, and named; the program loads.
        const HangGuard guard;
        WindowRig rig;
        std::filesystem::resize_file(rig.folder.File("GREETING.lbl"), (std::uintmax_t{64} << 20) + 1);
        ASSERT_TRUE(rig.simulator.Files().LoadProgramOrTell(rig.folder.File("GREETING.prg"), std::nullopt));
        EXPECT_EQ(rig.At(0x0400), 0xA2);
        EXPECT_EQ(rig.Symbols().Count(), 0u);
        ASSERT_EQ(rig.messages.shown.size(), 1u);
        EXPECT_EQ(
            rig.messages.shown[0].text,
            rig.folder.File("GREETING.lbl") +
                ": The symbol file is larger than 64 MB, the most a symbol or label file can be.  Symbols "
                "will not be loaded.");
    }
}

TEST(WindowLoading, ADroppedProgramLoadsAsTheCommandLineLoadsItWithTheMachineHeld) {
    WindowRig rig;
    rig.simulator.EndTitle();
    rig.folder.Write("raw.bin", "\xA9\x5A\x60");

    // A program file that knows its address loads without a question.
    rig.panel.FileDropped(rig.folder.File("GREETING.prg"));
    EXPECT_EQ(rig.At(0x0400), 0xA2);
    EXPECT_EQ(rig.dialogs.log, "");

    // Bare bytes ask where they go, with the machine held meanwhile; Cancel loads nothing.
    rig.panel.FileDropped(rig.folder.File("raw.bin"));
    EXPECT_EQ(rig.dialogs.log, "address@" + std::to_string(static_cast<int>(RunState::Suspended)) + ";");
    EXPECT_EQ(rig.dialogs.askedAddressFor, rig.folder.File("raw.bin"));
    EXPECT_EQ(rig.At(0x0800), 0x00);
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(rig.simulator.State(), RunState::Running);

    rig.dialogs.addressAnswer = 0x0800;
    rig.panel.FileDropped(rig.folder.File("raw.bin"));
    EXPECT_EQ(rig.At(0x0800), 0xA9);
    EXPECT_EQ(rig.At(0x0802), 0x60);

    // A damaged file is refused with its reason, and memory keeps what it held.
    rig.folder.Write("cut.RAM", std::string("\x00\x05\x10\x00\xEA\xEA", 6));
    rig.panel.FileDropped(rig.folder.File("cut.RAM"));
    EXPECT_EQ(rig.At(0x0500), 0x00);
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Error);
    EXPECT_NE(rig.messages.shown[0].text.find("cut.RAM: holds 2 bytes after its header, which promises 16"),
              std::string::npos)
        << rig.messages.shown[0].text;
}

TEST(WindowLoading, BrowseInTheRamLoadDialogReachesAnyProgramFile) {
    WindowRig rig;
    rig.simulator.EndTitle();
    RamLoadRequest browsed;
    browsed.browsedPath = rig.folder.File("GREETING.prg");
    rig.dialogs.loadAnswer = browsed;
    rig.panel.ExecutePanelCommand(static_cast<unsigned>(PanelCommand::LoadRam));
    EXPECT_EQ(rig.At(0x0400), 0xA2);
    EXPECT_EQ(rig.Symbols().FindSymbolValue("start"), 0x0400);
    EXPECT_TRUE(rig.messages.shown.empty());
}

TEST(WindowLoading, DebugInTheTitleKeepsALoadedProgramButColdStartsOtherwise) {
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "program loaded" : "nothing loaded");
        WindowRig rig;
        rig.simulator.Hardware().machine.memory[0x1234] = 0x5A;
        if (loaded) rig.panel.FileDropped(rig.folder.File("GREETING.prg"));
        rig.simulator.Debug();
        ASSERT_EQ(rig.simulator.State(), RunState::Debugging);
        EXPECT_EQ(rig.At(0x0400), loaded ? 0xA2 : 0x00);
        EXPECT_EQ(rig.At(0x1234), loaded ? 0x5A : 0x00);
    }
}

} // namespace
} // namespace corvel::test
