// Whole programs in the simulator with a fake clock: the IRQ clock driving an interrupt handler,
// and the capture file receiving exactly the bytes the program wrote to the terminal.
#include "corvel/shell/simulator.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

const std::string Programs = CORVEL_TEST_PROGRAMS;

class ProgramTest : public ::testing::Test {
protected:
    // Starts the simulator with no firmware file (the fallback image) and `ramImage` loaded.
    void StartWith(const std::string& ramImage) {
        simulator.StartupPass();
        ASSERT_TRUE(simulator.Files().LoadProgram(Programs + "/" + ramImage, std::nullopt).program);
        simulator.EndTitle();
    }
    // Runs `milliseconds` of real time, a slice per millisecond plus any catching up.
    void RunFor(std::uint32_t milliseconds) {
        for (std::uint32_t i = 0; i < milliseconds; ++i) {
            ++clock.now;
            while (simulator.RunSlice().end == SliceEnd::BudgetSpent) {
            }
        }
    }
    std::uint16_t Word(std::uint16_t address) const { return simulator.Hardware().machine.ReadWord(address); }
    // IRQ entries the program counted, plus one for a pull made by the slice's last instruction
    // that the CPU takes after the next.
    std::uint32_t HandledOrPending() const {
        return Word(0x0010) + (simulator.Hardware().machine.state.irqLine == 0 ? 1u : 0u);
    }

    test::SimulatorRig rig;
    test::TemporaryFolder& folder = rig.folder;
    test::FakeClock& clock = rig.clock;
    Simulator& simulator = rig.simulator;
};

TEST_F(ProgramTest, TheIrqClockDrivesTheProgramsInterruptHandler) {
    StartWith("IRQ.RAM");
    simulator.Scheduler().IrqClock = 10000; // every 10 ms at 1 MHz
    RunFor(1000);
    EXPECT_EQ(simulator.Scheduler().irqPulls, 100u);
    EXPECT_EQ(HandledOrPending(), 100u);

    // At a tenth of the interval the handler runs ten times as often, in the same real time.
    simulator.Scheduler().IrqClock = 1000;
    RunFor(1000);
    EXPECT_EQ(simulator.Scheduler().irqPulls, 1100u);
    EXPECT_EQ(HandledOrPending(), 1100u);
    EXPECT_GE(simulator.Hardware().machine.state.S, 0x01FC); // every entry returned
}

TEST_F(ProgramTest, TheCaptureFileReceivesExactlyTheBytesWritten) {
    StartWith("CAPTURE.RAM");
    ASSERT_TRUE(simulator.Hardware().terminal.OpenCapture(folder.File("capture.txt")));
    RunFor(10);
    EXPECT_TRUE(simulator.Hardware().machine.state.stopped);
    simulator.Hardware().terminal.CloseCapture();
    std::string expected;
    for (int value = 0; value < 256; ++value)
        expected.push_back(static_cast<char>(value));
    EXPECT_EQ(folder.Read("capture.txt"), expected);
}

} // namespace
} // namespace corvel
