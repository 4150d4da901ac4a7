// The simulator object: the start-up pass on a first start and after a restart, the title
// time-out, the benchmark report's box, and the memory image's release.
#include "corvel/shell/simulator.h"

#include "corvel/test/fake_host.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

constexpr std::uint16_t ThisHost = 4660;

class SimulatorTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    test::FakeHost host;
    test::FakeClock clock;
    test::RecordingMessageBoxes messages;
    SerialPortPaths serialPortPaths;
    Simulator simulator{SimulatorHost{clock, messages, host.Interfaces(), &serialPortPaths},
                        ProgramFolder(folder.Path()), ThisHost};
};

TEST_F(SimulatorTest, AFirstStartWithoutFilesWritesTheSettingsAndBuildsTheFallbackImage) {
    clock.now = 1234;
    const StartupPassResult pass = simulator.StartupPass();
    EXPECT_TRUE(pass.settingsRewritten);
    EXPECT_FALSE(pass.firmware.firmwareOpened);
    EXPECT_NE(folder.Read("corvel.ini").find("Emulation Speed=10\n"), std::string::npos);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Corvel (SYM-1 Version)");
    EXPECT_EQ(messages.shown[0].text, FallbackFirmwareMessage);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(simulator.runState, RunState::Title);
    EXPECT_EQ(simulator.TitleStart, 1234u);
    EXPECT_EQ(simulator.computer.machine.state.PC, 0x0300);
    EXPECT_EQ(simulator.computer.terminal.RowText(0), " ");

    // The second start finds a valid file and the firmware the settings name.
    folder.Write("corvel.ini", "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
                               "Boot ROM=mine.rom\nSerial Port=0\nEmulation Speed=25\n[Simulation]\n"
                               "IRQ Clock=500\nNMI Clock=0\n");
    std::string firmware(0x8000, '\xEA');
    firmware[0x7FFC] = 0x00;
    firmware[0x7FFD] = static_cast<char>(0xE0);
    folder.Write("mine.rom", firmware);
    simulator.computer.machine.memory[0x1000] = 0x42;
    const StartupPassResult again = simulator.StartupPass();
    EXPECT_FALSE(again.settingsRewritten);
    EXPECT_TRUE(again.firmware.firmwareOpened);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(simulator.scheduler.EmulationSpeed, 25u);
    EXPECT_EQ(simulator.scheduler.IrqClock, 500u);
    EXPECT_EQ(simulator.computer.machine.state.PC, 0xE000);
    EXPECT_EQ(simulator.computer.machine.memory[0x1000], 0x00); // a restart loses RAM
}

TEST_F(SimulatorTest, TheSettingsChooseTheSerialPortAndTheColdStartClosesIt) {
    folder.Write("corvel.ini", "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
                               "Serial Port=2\nEmulation Speed=10\n[Simulation]\nIRQ Clock=0\nNMI Clock=0\n"
                               "[Serial Ports]\nCOM2=/dev/pts/9\n");
    simulator.StartupPass();
    EXPECT_EQ(serialPortPaths.DevicePath(2), "/dev/pts/9");
    EXPECT_EQ(serialPortPaths.DevicePath(1), "/dev/ttyS0");
    simulator.computer.BusWrite(0xA030, 0x41);
    EXPECT_EQ(host.serialPort.openPort, 2u);
    EXPECT_EQ(host.serialPort.written, std::vector<std::uint8_t>{0x41});
    simulator.ColdStart();
    EXPECT_EQ(host.serialPort.openPort, 0u);
}

TEST_F(SimulatorTest, AFirmwareFileNamedOnTheCommandLineWinsOverTheSetting) {
    folder.Write("other.bin", std::string(0x8000, '\x00'));
    simulator.firmwareOverride = folder.File("other.bin");
    EXPECT_TRUE(simulator.StartupPass().firmware.firmwareOpened);
    EXPECT_EQ(simulator.settings.BootRom, "corvel.rom");
}

TEST_F(SimulatorTest, TheTitleGivesWayAfterFourAndAHalfSeconds) {
    int fullDraws = 0;
    int refreshes = 0;
    simulator.hooks.terminalDraw = [&](bool full) { fullDraws += full ? 1 : 0; };
    simulator.hooks.refreshStatusPanel = [&] { ++refreshes; };
    clock.now = 0xFFFFF000u; // the title time-out works across the clock's wrap
    simulator.StartupPass();
    clock.now += 4500;
    EXPECT_FALSE(simulator.CheckTitleTimeout());
    EXPECT_EQ(simulator.runState, RunState::Title);
    clock.now += 1;
    EXPECT_TRUE(simulator.CheckTitleTimeout());
    EXPECT_EQ(simulator.runState, RunState::Running);
    EXPECT_EQ(fullDraws, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(simulator.scheduler.PacingStart, clock.now);
}

TEST_F(SimulatorTest, TheBenchmarkReportHoldsTheMachineWhileItsBoxIsOpen) {
    simulator.StartupPass();
    messages.shown.clear();
    simulator.BeginRunning();
    simulator.scheduler.RequestBenchmark();
    RunState stateWhileOpen = RunState::Title;
    messages.whileOpen = [&] { stateWhileOpen = simulator.runState; };
    for (int millisecond = 0; millisecond <= 5000; ++millisecond) {
        ++clock.now;
        while (simulator.RunSlice().end == SliceEnd::BudgetSpent) {
        }
        if (!messages.shown.empty()) break;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Benchmark Results");
    EXPECT_EQ(messages.shown[0].text.rfind("This benchmark took 5.00 seconds.\n5000", 0), 0u);
    EXPECT_EQ(stateWhileOpen, RunState::Suspended);
    EXPECT_EQ(simulator.runState, RunState::Running);
}

TEST_F(SimulatorTest, SurvivesARestartAndStopsWithoutAnImage) {
    simulator.StartupPass();
    simulator.scheduler.IrqAccumulator = 123;
    simulator.computer.keyboard.latch.keyCode = 'a';
    simulator.StartupPass();
    EXPECT_EQ(simulator.scheduler.IrqAccumulator, 123u);
    EXPECT_EQ(simulator.computer.keyboard.latch.keyCode, 'a');

    simulator.BeginRunning();
    simulator.ReleaseMemoryImage();
    clock.now += 100;
    const std::uint16_t pc = simulator.computer.machine.state.PC;
    EXPECT_EQ(simulator.RunSlice().cycles, 0u);
    EXPECT_EQ(simulator.computer.machine.state.PC, pc);
}

TEST_F(SimulatorTest, RamFilesAreNamedInTheProgramFolderAndFailuresShowTheMessage) {
    simulator.StartupPass();
    messages.shown.clear();
    simulator.computer.machine.memory[0x0300] = 0xA9;
    EXPECT_EQ(simulator.SaveRam("prog.ram", 0x0300, 0x10).outcome, RamFileOutcome::Done);
    EXPECT_EQ(folder.Read("prog.ram").size(), 20u);
    simulator.ClearRamAndReset();
    EXPECT_EQ(simulator.LoadRam("prog.ram", std::nullopt, 0).outcome, RamFileOutcome::Done);
    EXPECT_EQ(simulator.computer.machine.memory[0x0300], 0xA9);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(simulator.LoadRam("gone.ram", std::nullopt, 0).outcome, RamFileOutcome::OpenFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open the requested RAM data file.");
    EXPECT_EQ(simulator.RamFileName, "gone.ram");
}

} // namespace
} // namespace corvel
