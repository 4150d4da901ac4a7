// Save states: a machine in the middle of its work saved and taken up again exactly, from the
// window's keys and from a file; a file of another version, cut short or damaged refused whole.
#include "corvel/shell/front_panel.h"
#include "corvel/shell/save_state.h"
#include "corvel/test/hang_guard.h"
#include "shell_fakes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;

// The echo firmware with a line typed, the interval clocks counting and the serial interface set.
class StateTest : public ::testing::Test, protected FirmwareRig {
protected:
    // The values set here are nonzero so that a field a save forgets shows up as a difference
    // after the restore. The typed line comes last and also runs the machine, which puts work in
    // progress into its memory and registers.
    StateTest() : FirmwareRig(Programs + "/echo.rom") {
        simulator.Scheduler().IrqClock = 777;
        simulator.Hardware().serial.controlRegister = 0x1E;
        simulator.Hardware().serial.rxBuffer[0] = 'Z';
        simulator.Hardware().serial.rxCount = 1;
        Type("SAVED STATE\n");
    }
    void Type(const std::string& text) {
        simulator.Type(text);
        // The firmware needs machine time to take the keys and echo them; without it the text
        // would not yet be on the screen when a test looks.
        RunFor(100);
    }
    // Everything a state holds, as one text to compare.
    std::string Everything() const {
        const Computer& computer = simulator.Hardware();
        const MachineState& r = computer.machine.state;
        std::string text(computer.machine.memory.begin(), computer.machine.memory.end());
        // The spare row is included, so a difference there is noticed as well.
        for (int row = 0; row <= Terminal::SpareRow; ++row)
            text += Row(row) + "|";
        text += std::to_string(r.A) + "," + std::to_string(r.X) + "," + std::to_string(r.Y) + "," +
                std::to_string(r.P) + "," + std::to_string(r.PC) + "," + std::to_string(r.S) + "," +
                std::to_string(computer.terminal.cursorColumn) + "," +
                std::to_string(computer.keyboard.latch.keyCode) + "," +
                std::to_string(computer.serial.controlRegister) + "," +
                std::to_string(computer.serial.rxCount) + "," +
                std::to_string(simulator.Scheduler().IrqAccumulator) + "," +
                std::to_string(simulator.Scheduler().irqPulls);
        return text;
    }
};

TEST_F(StateTest, TheWindowsKeysSaveTheMachineAndTakeItUpAgainExactly) {
    ASSERT_EQ(Row(22), "SAVED STATE");
    const std::string saved = Everything();
    // The scripted chooser gives this same path for the save and later for the restore.
    dialogs.stateAnswer = folder.File("session.state");
    panel->KeyDown(FrontPanel::SaveStateKey, false, KeyModifiers{true, true, false});
    EXPECT_EQ(dialogs.log, "savestate@1;") << "the machine is held while the chooser is open";
    EXPECT_EQ(dialogs.offeredFolder, folder.Path().string() + "/");

    // More typing and a cold start move the machine well away from the saved state; the check
    // below confirms it, since otherwise a restore that did nothing would pass.
    Type("LATER\n");
    simulator.ColdStart();
    ASSERT_NE(Everything(), saved);
    panel->KeyDown(FrontPanel::RestoreStateKey, false, KeyModifiers{true, true, false});
    EXPECT_EQ(Everything(), saved);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(simulator.State(), RunState::Running);
    EXPECT_NE(std::find(display.surface.texts.begin(), display.surface.texts.end(), "SAVED STATE"),
              display.surface.texts.end())
        << "the screen shows the terminal as it was saved";

    // The new line pushes the saved one up from row 22 to row 21, which needs both the restored
    // screen and firmware that is still running.
    Type("AGAIN\n");
    EXPECT_EQ(Row(21), "SAVED STATE") << "the machine goes on from there";
    EXPECT_EQ(Row(22), "AGAIN");
}

TEST_F(StateTest, AnotherVersionACutOrDamageIsRefusedWholeWithTheReason) {
    const std::string good = EncodeState(simulator.Hardware(), simulator.Scheduler());
    // A sound checksum over a stack pointer no machine can have: the fields are checked too.
    std::string impossible = good;
    impossible[14 + 7] = '\x02'; // S's high byte: after magic (8), version (2), length (4), A X Y P PC
    const std::string payload = impossible.substr(14, impossible.size() - 18);
    const std::uint32_t crc = Crc32(payload);
    for (int i = 0; i < 4; ++i)
        impossible[impossible.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
    std::string otherVersion = good;
    otherVersion[8] = '\x02';
    std::string flipped = good;
    flipped[20000] = static_cast<char>(flipped[20000] ^ 0x10);
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "is not a Corvel state file"},
        {"CORVELSX" + good.substr(8), "is not a Corvel state file"},
        {otherVersion, "was saved in state format 2; this version of Corvel reads format 1"},
        {good.substr(0, good.size() - 100), "is cut short"},
        {good + "x", "has bytes after its end"},
        {flipped, "its checksum fails"},
        {impossible, "stack pointer outside page 1"},
    };
    Type("AFTER\n");
    const std::string before = Everything();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        folder.Write("bad.state", c.bytes);
        messages.shown.clear();
        EXPECT_FALSE(simulator.Files().RestoreStateFile(folder.File("bad.state")));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find(c.reason), std::string::npos) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].text.rfind(
                      "The state file " + folder.File("bad.state") + " cannot be restored: it ", 0),
                  0u);
        EXPECT_EQ(Everything(), before) << "nothing of the machine changed";
    }
    messages.shown.clear();
    EXPECT_FALSE(simulator.Files().RestoreStateFile(folder.Path().string()));
    EXPECT_NE(messages.shown.at(0).text.find("not an ordinary file"), std::string::npos);

    // A file far larger than any state is refused by its size, unread (a sparse file: no disk used).
    const test::HangGuard guard;
    const std::string huge = folder.File("huge.state");
    folder.Write("huge.state", good);
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
    messages.shown.clear();
    EXPECT_FALSE(simulator.Files().RestoreStateFile(huge));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The state file " + huge +
                  " cannot be restored: it is larger than 1 MB; a state is about 66 KB.");
    EXPECT_EQ(Everything(), before);
}

} // namespace
} // namespace corvel::test
