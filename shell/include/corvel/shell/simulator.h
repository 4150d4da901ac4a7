// The simulator: one object for the whole run that owns the computer (CPU, memory image, devices),
// the settings, the run scheduler and the RunState, and runs the start-up pass. Host services are
// injected, so a test builds one in a line with fakes; a front end (the Qt window or the headless
// runner) drives it and fills in the hooks it draws with.
//
// What survives a restart lives here directly (the keyboard latch, the terminal's cursor and
// capture, the interval clocks' accumulators, RamFileName); what a start-up pass builds (the memory
// image's contents, the settings as read) is rebuilt by each StartupPass.
#pragma once

#include "corvel/devices/computer.h"
#include "corvel/devices/host.h"
#include "corvel/shell/files.h"
#include "corvel/shell/host.h"
#include "corvel/shell/memory_image.h"
#include "corvel/shell/ram_file.h"
#include "corvel/shell/scheduler.h"
#include "corvel/shell/settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvel {

// Every host service the simulator and its devices reach; all must outlive the simulator.
struct SimulatorHost {
    Clock& clock;
    MessageBoxes& messages;
    HostInterfaces devices; // key state, speaker, serial port, parallel port
    // The device paths the host serial port opens for COM1-COM4; the simulator fills them from
    // the settings. May be null when the serial port does not look paths up.
    SerialPortPaths* serialPortPaths = nullptr;
};

// What the front end does for the simulator. Every hook may be left empty.
struct SimulatorHooks {
    // Redraws the status panel's LEDs and registers (after each slice and each RunState change).
    std::function<void()> refreshStatusPanel;
    // Paints the terminal screen; `full` clears the screen area first. The simulator clears
    // screenDirty after calling it.
    std::function<void(bool full)> terminalDraw;
    // The debugger's part of the start-up pass (breakpoints emptied, symbol file read).
    std::function<void()> debuggerStartup;
};

struct StartupPassResult {
    bool settingsRewritten = false; // the file was missing or invalid and was written anew
    bool settingsWriteFailed = false;
    FirmwareLoadResult firmware;     // firmware.firmwareOpened false: the fallback image runs
};

class Simulator {
public:
    // How long the title shows before the machine starts on its own.
    static constexpr std::uint32_t TitleMilliseconds = 4500;

    // A simulator whose files live in `programFolder`. `hostRunningOnOs` is the host version number the
    // settings file is stamped with (HostRunningOnOs() on a real host).
    Simulator(const SimulatorHost& host, ProgramFolder programFolder, std::uint16_t hostRunningOnOs);
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    Computer computer;
    Settings settings;
    RunScheduler scheduler;
    RunState runState = RunState::Title;
    bool RestartRequested = false;
    std::uint32_t TitleStart = 0;
    SimulatorHooks hooks;
    // The RAM image file last chosen in either RAM dialog; kept for the whole run.
    std::string RamFileName;
    // A firmware file named on the command line, used instead of the "Boot ROM" setting (as a
    // path of its own, not relative to the program folder). The settings file is not changed.
    std::optional<std::string> firmwareOverride;

    const ProgramFolder& Folder() const { return folder; }
    // The full path of the firmware file this pass loads.
    std::string FirmwarePath() const;

    // The start-up pass, window aside: RunState Title, settings read (and rewritten when missing or
    // invalid), the debugger's start-up, the memory image built from the firmware (the fallback
    // image with its message when the file will not open), the terminal blanked.
    StartupPassResult StartupPass();
    // Puts `settings` to work: the speed and interval clocks into the scheduler, the serial port
    // number into the serial device, the COM device paths into the host's path table. Called by
    // each start-up pass; the configuration dialog changes the port through
    // computer.serial.SerialSelectPort, which refuses while a port is open.
    void ApplySettings();
    // Writes the settings file from `settings`; false when it could not be written.
    bool SaveSettings();

    // The title time-out, tested after each event while in Title: more than 4500 ms since the pass
    // began starts the machine (BeginRunning). True when it did.
    bool CheckTitleTimeout();
    // RunState Running, ResetPacing, the terminal painted in full, the status panel refreshed.
    void BeginRunning();
    // One run slice (see RunScheduler::RunSlice), then the benchmark report when one completed, the
    // status panel, the terminal when output waits, and the serial port's idle check with the
    // slice's cycles. A machine without a memory image does not run.
    SliceResult RunSlice(std::uint64_t cycleAllowance = UINT64_MAX);
    // Restarts real-time pacing; call whenever execution resumes after a pause, dialog or reset.
    void ResetPacing() { scheduler.ResetPacing(); }

    // Panel-command building blocks.
    // Zeroes RAM and the RAM block, then resets the CPU.
    void ClearRamAndReset() { corvel::ClearRamAndReset(computer.machine); }
    // ClearRamAndReset, then the serial port closed and its line settings restored.
    void ColdStart();
    // The CPU reset alone: memory and devices untouched.
    void ResetMachine() { computer.machine.ResetMachine(); }
    // Pulls the IRQ or NMI line; the CPU releases it.
    void PullIrq() { computer.machine.state.irqLine = 0; }
    void PullNmi() { computer.machine.state.nmiLine = 0; }
    // Shows the benchmark report in a modal box, the machine Suspended while it is open.
    void ShowBenchmarkReport(const BenchmarkResult& result);
    // Drops the memory image at the pass's end: memory cleared, and the machine no longer runs
    // until the next StartupPass.
    void ReleaseMemoryImage();
    bool MemoryImageLoaded() const { return memoryImageLoaded; }

    // The RAM dialogs' file work, named relative to the program folder; RamFileName becomes `name`
    // and a file that will not open shows the failure message.
    RamFileResult LoadRam(const std::string& name, std::optional<std::uint16_t> address, std::uint16_t length);
    RamFileResult SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length);

    // Shows a message under the simulator's caption.
    void ShowMessage(MessageIcon icon, const std::string& text);

private:
    void RefreshStatusPanel();
    void TerminalDraw(bool full);

    Clock& clock;
    MessageBoxes& messages;
    SerialPortPaths* serialPortPaths;
    ProgramFolder folder;
    std::uint16_t runningOnOs;
    bool memoryImageLoaded = false;
};

} // namespace corvel
