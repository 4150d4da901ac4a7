// The simulator object: the start-up pass on a first start and after a restart, the title
// time-out (also through the main loop), the benchmark report's box, and the memory image's release.
#include "corvel/shell/main_loop.h"
#include "corvel/shell/simulator.h"
#include "shell_fakes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace corvel {
namespace {

// The bodies of TEST_F derive from this class, so protected inheritance is enough for them to use
// the rig's clock, folder, messages and simulator by name.
class SimulatorTest : public ::testing::Test, protected test::SimulatorRig {
protected:
    test::FakeHost& host = devices;
};

// A window that counts what the simulator drew: status refreshes, and terminal draws in full (the
// area cleared) or of rows alone.
struct CountingView final : WindowView {
    void RefreshStatusPanel(bool atDisplayPace) override { ++(atDisplayPace ? paced : refreshes); }
    Surface& ScreenArea() override { return surface; }
    void ScreenAreaChanged() override {
        // Clearing the area takes calls that draw no text, so more calls than texts means a full
        // draw: 25 calls with 24 texts count as full, 3 calls with 3 texts as rows alone. The
        // surface is emptied afterwards so that the next draw is judged by its own calls.
        ++(static_cast<std::size_t>(surface.calls) > surface.texts.size() ? fullDraws : rowDraws);
        surface = test::CountingSurface{};
    }
    test::CountingSurface surface;
    int refreshes = 0;
    int paced = 0;
    int fullDraws = 0;
    int rowDraws = 0;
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
    EXPECT_EQ(simulator.State(), RunState::Title);
    EXPECT_EQ(simulator.TitleStart(), 1234u);
    EXPECT_EQ(simulator.Hardware().machine.state.PC, 0x0300);
    EXPECT_EQ(simulator.Hardware().terminal.RowText(0), " ");

    // The second start finds a valid file and the firmware the settings name.
    folder.Write("corvel.ini", "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
                               "Boot ROM=mine.rom\nSerial Port=0\nEmulation Speed=25\n[Simulation]\n"
                               "IRQ Clock=500\nNMI Clock=0\n");
    // 0x8000 bytes fill the addresses 0x8000 to 0xFFFF, so offset 0x7FFC lands at 0xFFFC, the
    // processor's reset vector. It is stored low byte first: 0x00 then 0xE0 gives the start
    // address 0xE000 checked below.
    std::string firmware(0x8000, '\xEA');
    firmware[0x7FFC] = 0x00;
    firmware[0x7FFD] = static_cast<char>(0xE0);
    folder.Write("mine.rom", firmware);
    // A mark in RAM, below the firmware, to be found cleared after the second pass.
    simulator.Hardware().machine.memory[0x1000] = 0x42;
    const StartupPassResult again = simulator.StartupPass();
    EXPECT_FALSE(again.settingsRewritten);
    EXPECT_TRUE(again.firmware.firmwareOpened);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(simulator.Scheduler().EmulationSpeed, 25u);
    EXPECT_EQ(simulator.Scheduler().IrqClock, 500u);
    EXPECT_EQ(simulator.Hardware().machine.state.PC, 0xE000);
    EXPECT_EQ(simulator.Hardware().machine.memory[0x1000], 0x00); // a restart loses RAM
}

TEST_F(SimulatorTest, TheSettingsChooseTheSerialPortAndTheColdStartClosesIt) {
    folder.Write("corvel.ini", "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
                               "Serial Port=2\nEmulation Speed=10\n[Simulation]\nIRQ Clock=0\nNMI Clock=0\n"
                               "[Serial Ports]\nCOM2=/dev/pts/9\n");
    simulator.StartupPass();
    // DevicePath counts ports from 1, as the COM keys do, whereas Settings::SerialDevicePaths
    // counts from 0. COM1, which the file leaves out, keeps its default path.
    EXPECT_EQ(serialPortPaths.DevicePath(2), "/dev/pts/9");
    EXPECT_EQ(serialPortPaths.DevicePath(1), "/dev/ttyS0");
    simulator.Hardware().BusWrite(0xA030, 0x41);
    EXPECT_EQ(host.serialPort.openPort, 2u);
    EXPECT_EQ(host.serialPort.written, std::vector<std::uint8_t>{0x41});
    simulator.ColdStart();
    EXPECT_EQ(host.serialPort.openPort, 0u);
}

TEST_F(SimulatorTest, AFirmwareFileNamedOnTheCommandLineWinsOverTheSetting) {
    folder.Write("other.bin", std::string(0x8000, '\x00'));
    simulator.Files().SetFirmwareOverride(folder.File("other.bin"));
    EXPECT_TRUE(simulator.StartupPass().firmware.firmwareOpened);
    // The setting keeps its default, so a name given on the command line does not find its way
    // into the settings.
    EXPECT_EQ(simulator.Files().CurrentSettings().BootRom, "corvel.rom");
}

TEST_F(SimulatorTest, TheTitleGivesWayAfterFourAndAHalfSecondsAtATurnOfTheLoop) {
    clock.now = 0xFFFFF000u; // the title time-out works across the clock's wrap
    simulator.StartupPass();
    CountingView view;
    simulator.AttachWindow(WindowBinding{&view});
    // The title began at 0xFFFFF000, so 4500 ms later the 32-bit clock has wrapped and reads 404;
    // the unsigned difference is still 4500. At exactly 4500 the title stays, and it gives way
    // only when more time than that has passed.
    clock.now += 4500;
    const LoopWait wait = simulator.Turn();
    EXPECT_EQ(simulator.State(), RunState::Title);
    EXPECT_TRUE(wait.wait) << "the loop sleeps while the title shows";
    EXPECT_EQ(wait.untilMilliseconds, clock.now + Simulator::IdleWakeMilliseconds);
    clock.now += 1;
    simulator.Turn();
    EXPECT_EQ(simulator.State(), RunState::Running);
    EXPECT_EQ(view.fullDraws, 1);
    EXPECT_EQ(view.refreshes, 1);
    // Pacing counts from the moment the title gave way. Counted from the start of the title, the
    // machine would owe 4.5 seconds of cycles and race to catch up.
    EXPECT_EQ(simulator.Scheduler().PacingStart, clock.now);
}

// A host without events: each wait of the loop moves the clock to the wait's end, as sleeping
// does, and then `afterWait` plays the user.
class SleepingHost final : public EventPump {
public:
    SleepingHost(test::FakeClock& time, std::function<void()> user)
        : clock(time), afterWait(std::move(user)) {}
    void HandleEvents(const LoopWait& wait) override {
        // The signed difference keeps the order right across the clock's wrap: from 0xFFFFFFFE to
        // 5 it is +7 and the clock moves on. For a wait that has already ended it is zero or less,
        // so the clock is never turned back.
        if (wait.wait && static_cast<std::int32_t>(wait.untilMilliseconds - clock.now) > 0)
            clock.now = wait.untilMilliseconds;
        afterWait();
    }

private:
    test::FakeClock& clock;
    std::function<void()> afterWait;
};

// The real loop, left alone: the title ends on its own after 4.5 seconds, the machine then runs,
// and Quit ends the loop.
TEST_F(SimulatorTest, TheMainLoopEndsTheTitleByItselfAndRunsUntilQuit) {
    clock.now = 1000;
    simulator.StartupPass();
    std::optional<std::uint32_t> runningFrom;
    int calls = 0;
    SleepingHost sleeper(clock, [&] {
        if (!runningFrom && simulator.State() == RunState::Running) runningFrom = clock.now;
        // The user quits a while after; a loop whose time stands still is ended too.
        if (clock.now >= 1000 + 6000 || ++calls > 1'000'000) simulator.Quit();
    });
    MainLoop(simulator, sleeper);
    EXPECT_TRUE(simulator.LoopLeft());
    ASSERT_TRUE(runningFrom) << "the title never ended";
    EXPECT_GT(*runningFrom, 1000u + Simulator::TitleMilliseconds);
    EXPECT_LE(*runningFrom, 1000u + Simulator::TitleMilliseconds + Simulator::IdleWakeMilliseconds + 1)
        << "the loop wakes at least every 333 ms while the title shows";
    // The title is over by 5834 at the latest (1000 + 4500 + 333 + 1) and the user quits at 7000.
    // That leaves at least 1166 ms, about 1,166,000 cycles at 1 MHz, so the million asked for has
    // some margin.
    EXPECT_GT(simulator.CyclesRun(), 1'000'000u) << "about 1.5 s at 1 MHz ran after the title";
}

TEST_F(SimulatorTest, ASliceShowsItsOutputAndTheLoopSleepsUntilTheMachineFallsBehind) {
    simulator.StartupPass();
    CountingView view;
    simulator.AttachWindow(WindowBinding{&view});
    simulator.EndTitle();
    // A program that prints one character and waits: LDA #'X' / STA $A010 / JMP *.
    auto& memory = simulator.Hardware().machine.memory;
    // Loaded at 0x0300, the jump sits at 0x0305 and goes to itself. The single millisecond given
    // below is worth about 1000 cycles at 1 MHz, plenty for the character to be out within the
    // first slice.
    const std::uint8_t program[] = {0xA9, 'X', 0x8D, 0x10, 0xA0, 0x4C, 0x05, 0x03};
    std::copy(std::begin(program), std::end(program), memory.begin() + 0x0300);
    clock.now += 1;
    const LoopWait wait = simulator.Turn();
    EXPECT_EQ(view.rowDraws, 1) << "the terminal's changed rows, after the slice";
    EXPECT_EQ(view.paced, 1);
    EXPECT_FALSE(simulator.Hardware().terminal.screenDirty);
    EXPECT_EQ(simulator.Hardware().terminal.RowText(23), "X");
    ASSERT_TRUE(wait.wait);
    EXPECT_EQ(wait.untilMilliseconds, clock.now + RunLimits::DefaultPacingStepMilliseconds)
        << "ahead of real time: the default pacing step";
    simulator.Type("AB"); // A goes into the latch at once, B waits for the firmware to take it
    clock.now += 1;
    EXPECT_EQ(simulator.Turn().untilMilliseconds, clock.now + 1) << "typed input waiting: steps of one";
}

TEST_F(SimulatorTest, TheBenchmarkReportHoldsTheMachineWhileItsBoxIsOpen) {
    simulator.StartupPass();
    // The pass has already shown the message about the fallback image. Left in the list, it would
    // end the loop below in its first round, before the benchmark was done.
    messages.shown.clear();
    simulator.EndTitle();
    simulator.Scheduler().RequestBenchmark();
    RunState stateWhileOpen = RunState::Title;
    messages.whileOpen = [&] {
        stateWhileOpen = simulator.State();
        // At 1 MHz these two seconds would be some 2,000,000 cycles to catch up on if pacing did
        // not start again after the box.
        clock.now += 2000; // the user reads the report
    };
    for (int millisecond = 0; millisecond <= 5000; ++millisecond) {
        ++clock.now;
        // Slices are repeated until one ends for a reason other than its budget, so the work due
        // for this millisecond is done before the clock moves on.
        while (simulator.RunSlice().end == SliceEnd::BudgetSpent) {
        }
        if (!messages.shown.empty()) break;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Benchmark Results");
    // Searching backwards from position 0 can match only at the start of the text, so the rest of
    // the report is left unchecked.
    EXPECT_EQ(messages.shown[0].text.rfind("This benchmark took 5.00 seconds.\n5000", 0), 0u);
    EXPECT_EQ(stateWhileOpen, RunState::Suspended);
    EXPECT_EQ(simulator.State(), RunState::Running);
    EXPECT_EQ(simulator.Scheduler().PacingStart, clock.now) << "pacing starts again once the box closes";
}

TEST_F(SimulatorTest, SurvivesARestartAndStopsWithoutAPass) {
    simulator.StartupPass();
    simulator.Scheduler().IrqAccumulator = 123;
    simulator.Hardware().keyboard.latch.keyCode = 'a';
    // Unlike RAM, which a pass clears, the accumulator and the key latch carry over into the next
    // one.
    simulator.StartupPass();
    EXPECT_EQ(simulator.Scheduler().IrqAccumulator, 123u);
    EXPECT_EQ(simulator.Hardware().keyboard.latch.keyCode, 'a');

    simulator.EndTitle();
    simulator.EndRun();
    EXPECT_TRUE(simulator.LoopLeft());
    EXPECT_FALSE(simulator.PassActive());
    EXPECT_EQ(simulator.Hardware().machine.memory[0xFFFC], 0x00) << "the memory image went with the pass";
    // Time moves on so that a slice would have cycles due. Zero cycles and an unchanged PC then
    // come from the ended pass, not from a machine that is ahead of the clock.
    clock.now += 100;
    const std::uint16_t pc = simulator.Hardware().machine.state.PC;
    EXPECT_EQ(simulator.RunSlice().cycles, 0u);
    EXPECT_EQ(simulator.Hardware().machine.state.PC, pc);
    simulator.Run();
    EXPECT_EQ(simulator.State(), RunState::Running) << "commands do nothing without a pass";
}

TEST_F(SimulatorTest, TypedInputWaitingKeepsSlicesShortEvenUnpaced) {
    simulator.StartupPass();
    simulator.EndTitle();
    RunLimits unpaced;
    unpaced.unpaced = true;
    simulator.SetLimits(unpaced);
    simulator.Type("AB"); // A goes into the latch at once, B waits for the firmware
    simulator.Turn();
    // A slice ends between instructions, so it can overrun its budget by part of the last one; the
    // longest takes 7 cycles.
    EXPECT_LE(simulator.CyclesRun(), Simulator::TypingSliceCycles + 7) << "the next key follows soon";
    // Clearing the flag plays the part of firmware that takes the A. The next turn still begins
    // with B waiting, so the full budget is measured only in the turn after it.
    simulator.Hardware().keyboard.latch.keyWaiting = 0; // taken
    simulator.Turn();                                   // B goes in: nothing waits any more
    const std::uint64_t before = simulator.CyclesRun();
    simulator.Turn();
    EXPECT_GT(simulator.CyclesRun() - before, 100 * Simulator::TypingSliceCycles) << "a whole unpaced budget";
}

TEST_F(SimulatorTest, TheRunEndsAtItsCycleLimit) {
    simulator.StartupPass();
    simulator.EndTitle();
    RunLimits limits;
    // The test's clock stands still here, so a paced run would stop being due any cycles and this
    // loop would not end; an unpaced one needs no passing time.
    limits.unpaced = true;
    limits.cycles = 5000;
    simulator.SetLimits(limits);
    while (!simulator.LoopLeft())
        simulator.Turn();
    EXPECT_GE(simulator.CyclesRun(), 5000u);
    EXPECT_LT(simulator.CyclesRun(), 5007u) << "slices stop at the limit, give or take an instruction";
}

TEST_F(SimulatorTest, RamFilesAreNamedInTheProgramFolderAndFailuresShowTheMessage) {
    simulator.StartupPass();
    messages.shown.clear();
    simulator.Hardware().machine.memory[0x0300] = 0xA9;
    EXPECT_EQ(simulator.Files().SaveRam("prog.ram", 0x0300, 0x10).outcome, RamFileOutcome::Done);
    // Sixteen bytes of memory make a file of twenty. The load further down is given no address,
    // yet the byte returns to 0x0300, so the place to load to comes from the file itself.
    EXPECT_EQ(folder.Read("prog.ram").size(), 20u);
    simulator.ColdStart();
    EXPECT_EQ(simulator.Files().LoadRam("prog.ram", std::nullopt, 0).outcome, RamFileOutcome::Done);
    EXPECT_EQ(simulator.Hardware().machine.memory[0x0300], 0xA9);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(simulator.Files().LoadRam("gone.ram", std::nullopt, 0).outcome, RamFileOutcome::OpenFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open the requested RAM data file.");
    // The name asked for last is remembered even though its file could not be opened.
    EXPECT_EQ(simulator.Files().RamFileName(), "gone.ram");
}

} // namespace
} // namespace corvel
