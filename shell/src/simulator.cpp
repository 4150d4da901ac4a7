// The simulator object and its start-up pass.
#include "corvel/shell/simulator.h"

#include <algorithm>

namespace corvel {

Simulator::Simulator(const SimulatorHost& host, ProgramFolder programFolder, std::uint16_t hostRunningOnOs)
    : computer(host.devices), scheduler(computer.machine, host.clock), clock(host.clock), messages(host.messages),
      serialPortPaths(host.serialPortPaths), folder(std::move(programFolder)), runningOnOs(hostRunningOnOs) {
    // Once per program: the keyboard learns the host's Caps Lock state.
    computer.keyboard.RefreshCapsLock();
}

std::string Simulator::FirmwarePath() const {
    return firmwareOverride ? *firmwareOverride : folder.Resolve(settings.BootRom);
}

StartupPassResult Simulator::StartupPass() {
    StartupPassResult result;
    RestartRequested = false;
    runState = RunState::Title;
    TitleStart = clock.NowMilliseconds();

    const std::string settingsPath = folder.Resolve(SettingsFileName);
    if (!ReadSettings(settingsPath, runningOnOs, settings)) {
        result.settingsRewritten = true;
        result.settingsWriteFailed = !WriteSettings(settingsPath, runningOnOs, settings);
    }
    ApplySettings();

    if (hooks.debuggerStartup) hooks.debuggerStartup();

    result.firmware = LoadMemoryImage(computer.machine, FirmwarePath());
    memoryImageLoaded = true;
    if (!result.firmware.firmwareOpened) ShowMessage(MessageIcon::Error, FallbackFirmwareMessage);

    computer.terminal.TerminalInit();
    return result;
}

void Simulator::ApplySettings() {
    scheduler.EmulationSpeed = settings.EmulationSpeed;
    scheduler.IrqClock = settings.IrqClock;
    scheduler.NmiClock = settings.NmiClock;
    // A port that is open keeps its number until it closes (the same rule the dialog follows).
    if (!computer.serial.IsOpen()) computer.serial.SerialPort = settings.SerialPort <= 4 ? settings.SerialPort : 0;
    if (serialPortPaths) {
        for (unsigned port = 1; port <= SerialPortPaths::PortCount; ++port) {
            serialPortPaths->SetDevicePath(port, settings.SerialDevicePaths[port - 1]);
        }
    }
}

bool Simulator::SaveSettings() { return WriteSettings(folder.Resolve(SettingsFileName), runningOnOs, settings); }

bool Simulator::CheckTitleTimeout() {
    if (runState != RunState::Title) return false;
    const auto sinceTitle = static_cast<std::int32_t>(clock.NowMilliseconds() - TitleStart);
    // The absolute difference, so a clock that stepped back cannot hold the title for ever.
    const std::uint32_t distance = sinceTitle < 0 ? 0u - static_cast<std::uint32_t>(sinceTitle)
                                                  : static_cast<std::uint32_t>(sinceTitle);
    if (distance <= TitleMilliseconds) return false;
    BeginRunning();
    return true;
}

void Simulator::BeginRunning() {
    runState = RunState::Running;
    ResetPacing();
    TerminalDraw(true);
    RefreshStatusPanel();
}

SliceResult Simulator::RunSlice(std::uint64_t cycleAllowance) {
    if (!memoryImageLoaded) return SliceResult{SliceEnd::NoBudget, 0, 0, 0, std::nullopt};
    SliceResult result = scheduler.RunSlice(cycleAllowance);
    if (result.benchmark) ShowBenchmarkReport(*result.benchmark);
    RefreshStatusPanel();
    if (computer.terminal.screenDirty) TerminalDraw(false);
    computer.serial.SerialIdleCheck(result.cycles);
    return result;
}

void Simulator::ShowBenchmarkReport(const BenchmarkResult& benchmark) {
    runState = RunState::Suspended;
    RefreshStatusPanel();
    messages.ShowMessage(MessageIcon::Information, BenchmarkCaption, BenchmarkReportText(benchmark));
    runState = RunState::Running;
    RefreshStatusPanel();
    // The machine stood still while the box was open: pacing starts again from its closing.
    ResetPacing();
}

void Simulator::ColdStart() {
    ClearRamAndReset();
    computer.serial.SerialReset();
}

void Simulator::ReleaseMemoryImage() {
    std::fill(computer.machine.memory.begin(), computer.machine.memory.end(), std::uint8_t{0});
    memoryImageLoaded = false;
}

RamFileResult Simulator::LoadRam(const std::string& name, std::optional<std::uint16_t> address,
                                 std::uint16_t length) {
    RamFileName = name;
    const RamFileResult result = LoadRamFile(computer.machine, folder.Resolve(name), address, length);
    if (result.outcome == RamFileOutcome::OpenFailed) ShowMessage(MessageIcon::Error, RamFileFailureMessage);
    return result;
}

RamFileResult Simulator::SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length) {
    if (length == 0 || address >= IoPageBase) return RamFileResult{RamFileOutcome::Nothing, address, 0, 0};
    RamFileName = name;
    const RamFileResult result = SaveRamFile(computer.machine, folder.Resolve(name), address, length);
    if (result.outcome == RamFileOutcome::OpenFailed) ShowMessage(MessageIcon::Error, RamFileFailureMessage);
    return result;
}

void Simulator::ShowMessage(MessageIcon icon, const std::string& text) {
    messages.ShowMessage(icon, SimulatorCaption, text);
}

void Simulator::RefreshStatusPanel() {
    if (hooks.refreshStatusPanel) hooks.refreshStatusPanel();
}

void Simulator::TerminalDraw(bool full) {
    if (hooks.terminalDraw) hooks.terminalDraw(full);
    computer.terminal.screenDirty = 0;
}

} // namespace corvel
