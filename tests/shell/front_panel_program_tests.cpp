// The front panel on the simulator running a real firmware: a pasted listing typed into an echoing
// firmware without losing a character, and capture going on across a window's close until Quit.
#include "corvel/shell/front_panel.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel::test {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;

class EchoFirmwareTest : public ::testing::Test, protected FirmwareRig {
protected:
    EchoFirmwareTest() : FirmwareRig(Programs + "/echo.rom") {}
};

TEST_F(EchoFirmwareTest, PastedListingIsTypedWithoutLosingACharacter) {
    std::string listing;
    for (int line = 1; line <= 30; ++line)
        listing += std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
    listing += "\xC3\xA9"
               "END\n"; // bytes without a key on the machine are left out
    ASSERT_TRUE(panel->AcceptsPaste());
    panel->Paste(listing);
    RunFor(2000);
    EXPECT_EQ(simulator.TypingPending(), 0u);
    EXPECT_EQ(Row(23), std::string(80, ' '));
    EXPECT_EQ(Row(22), "END");
    for (int row = 0; row < 22; ++row) {
        const int line = 30 - 21 + row;
        EXPECT_EQ(Row(row), std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"")
            << row;
    }
}

TEST_F(EchoFirmwareTest, TextPastedForAProgramIsDroppedByTheColdStartAndNotTakenWhileSuspended) {
    panel->Paste("XYZ");
    panel->ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Run));
    EXPECT_EQ(simulator.TypingPending(), 0u) << "text pasted for the old program is dropped";
    simulator.KeyDown(vk::Pause, false, {});
    EXPECT_FALSE(panel->AcceptsPaste());
    panel->Paste("ABC");
    EXPECT_EQ(simulator.TypingPending(), 0u);
}

TEST_F(EchoFirmwareTest, CaptureGoesOnAcrossAWindowCloseAndEndsWithQuit) {
    dialogs.captureAnswer = "session.txt";
    panel->ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    EXPECT_EQ(simulator.Hardware().terminal.CaptureState, Capture::On);
    panel->Paste("AB\n");
    RunFor(50);
    simulator.WindowClosed();
    panel.reset();
    EXPECT_TRUE(simulator.Hardware().terminal.IsCaptureFileOpen()) << "closing the window keeps capturing";

    // The next pass and its window: capture continues into the same file until Quit.
    simulator.StartupPass();
    panel.emplace(simulator, display, PanelGraphics{}, &dialogs, nullptr);
    simulator.EndTitle();
    panel->Paste("C\n");
    RunFor(50);
    panel->ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Quit));
    EXPECT_FALSE(simulator.Hardware().terminal.IsCaptureFileOpen());
    EXPECT_EQ(folder.Read("session.txt"), "AB\r\nC\r\n");
    EXPECT_EQ(simulator.Hardware().terminal.CaptureFileName, "session.txt");
}

TEST_F(EchoFirmwareTest, TheCaptureLightShowsBytesCapturedSinceItsLastLook) {
    dialogs.captureAnswer = "lights.txt";
    panel->ExecutePanelCommand(static_cast<unsigned>(PanelCommand::Capture));
    Terminal& terminal = simulator.Hardware().terminal;
    EXPECT_EQ(terminal.TakeCaptureActivity(), Capture::On);
    panel->Paste("Q");
    RunFor(5);
    EXPECT_EQ(terminal.TakeCaptureActivity(), Capture::Busy);
    EXPECT_EQ(terminal.TakeCaptureActivity(), Capture::On);
}

} // namespace
} // namespace corvel::test
