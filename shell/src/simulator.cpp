// The simulator object: its start-up pass, its settings and the files of the program folder. The
// run states and the commands that change them are in run_states.cpp.
#include "corvel/shell/simulator.h"

#include "corvel/debugger/symbols.h"
#include "corvel/shell/save_state.h"

#include <filesystem>

namespace corvel {

Simulator::Simulator(const SimulatorHost& host, ProgramFolder programFolder, std::uint16_t hostRunningOnOs)
    : clock(host.clock), messages(host.messages), serialPortPaths(host.serialPortPaths),
      folder(std::move(programFolder)), runningOnOs(hostRunningOnOs), computer(host.devices),
      scheduler(computer.machine, host.clock), debugger(computer, debuggerFiles) {}

std::string Simulator::FirmwarePath() const {
    return firmwareOverride ? *firmwareOverride : folder.Resolve(settings.BootRom);
}

StartupPassResult Simulator::StartupPass() {
    if (pass) EndPass();
    StartupPassResult result;
    restartRequested = false;
    loopLeft = false;
    limitReached = RunLimit::None;
    EnterTitle();

    const std::string settingsPath = folder.Resolve(SettingsFileName);
    if (!ReadSettings(settingsPath, runningOnOs, settings)) {
        result.settingsRewritten = true;
        result.settingsWriteFailed = !WriteSettings(settingsPath, runningOnOs, settings);
    }
    ApplySettings();

    const std::string symbolPath = SymbolFilePath(FirmwarePath());
    if (const auto refused = debugger.Startup(symbolPath)) {
        // The file too large for a symbol file is named; the other two warnings stand as they are.
        ShowMessage(MessageIcon::Warning,
                    *refused == SymbolsTooLargeMessage ? symbolPath + ": " + *refused : *refused);
    }

    pass.emplace(computer.machine);
    result.firmware = LoadMemoryImage(computer.machine, FirmwarePath());
    if (!result.firmware.firmwareOpened) ShowMessage(MessageIcon::Error, FallbackFirmwareMessage);

    computer.terminal.TerminalInit();
    return result;
}

void Simulator::AttachWindow(const WindowBinding& binding) {
    if (pass) pass->window = binding;
}

void Simulator::DetachWindow(const WindowView& view) {
    if (WindowAttached(view)) pass->window = WindowBinding{};
}

bool Simulator::WindowAttached(const WindowView& view) const {
    return pass && pass->window.view == &view;
}

void Simulator::EndPass() {
    debugger.Shutdown();
    computer.serial.SerialShutdown();
    pass.reset(); // the memory image is emptied and the window let go
    loopLeft = true;
}

void Simulator::ApplySettings() {
    scheduler.EmulationSpeed = speedOverride.value_or(settings.EmulationSpeed);
    scheduler.IrqClock = settings.IrqClock;
    scheduler.NmiClock = settings.NmiClock;
    // A port that is open keeps its number until it closes (the same rule the dialog follows).
    if (!computer.serial.IsOpen())
        computer.serial.SerialPort = settings.SerialPort <= 4 ? settings.SerialPort : 0;
    if (serialPortPaths) {
        for (unsigned port = 1; port <= SerialPortPaths::PortCount; ++port) {
            serialPortPaths->SetDevicePath(port, settings.SerialDevicePaths[port - 1]);
        }
    }
}

bool Simulator::SaveSettings() {
    return WriteSettings(folder.Resolve(SettingsFileName), runningOnOs, settings);
}

void Simulator::RememberWindowScale(int scale) {
    if (scale == settings.WindowScale) return;
    settings.WindowScale = scale;
    // A zoom that cannot be remembered is no reason to interrupt the user: the window is zoomed.
    SaveSettings();
}

void Simulator::OverrideSpeed(std::optional<std::uint32_t> speed, bool unpaced) {
    speedOverride = speed;
    scheduler.unpaced = unpaced;
    ApplySettings();
}

bool Simulator::RunConfiguration() {
    Dialogs* dialogs = pass ? pass->window.dialogs : nullptr;
    if (!dialogs) return false;
    ConfigurationDialogRules rules(settings, ListFirmwareFiles(folder));
    for (unsigned port = 1; serialPortPaths && port <= SerialPortPaths::PortCount; ++port)
        rules.connections[port - 1] = serialPortPaths->Connection(port);
    const auto confirmation = dialogs->RunConfigurationDialog(
        rules, [this](std::uint32_t port) { return computer.serial.SerialSelectPort(port); });
    if (!confirmation) return false;
    settings = confirmation->values;
    ApplySettings();
    if (!SaveSettings()) ShowMessage(MessageIcon::Warning, "The settings file could not be written.");
    if (confirmation->benchmarkRequested) scheduler.RequestBenchmark();
    return confirmation->restartRequested;
}

RamDialogFiles Simulator::RamFiles() const {
    RamDialogFiles files;
    files.names = ListRamFiles(folder);
    files.headerFields = [this](const std::string& name) {
        const auto header = ReadRamFileHeader(folder.Resolve(name));
        if (!header) return HeaderFields{};
        return HeaderFieldsFor(header->address, header->length);
    };
    return files;
}

ProgramRead Simulator::LoadProgram(const std::string& path, std::optional<std::uint16_t> address) {
    ProgramRead read = ReadProgramFile(path, address);
    if (!read.program) return read;
    StoreProgram(computer.machine, *read.program);
    if (pass) pass->machinePrepared = true;
    // The labels the program was built with, from the label file the linker wrote beside it; they
    // name the wrong places once the program is moved.
    if (!read.program->moved) LoadProgramSymbols(path);
    return read;
}

void Simulator::LoadProgramSymbols(const std::string& programPath) {
    for (const char* extension : {".lbl", ".sym", ".LBL", ".SYM"}) {
        const std::string symbolPath =
            std::filesystem::path(programPath).replace_extension(extension).string();
        std::error_code error;
        if (symbolPath == programPath || !std::filesystem::is_regular_file(symbolPath, error)) continue;
        const SymbolFileResult loaded = LoadSymbolFile(symbolPath);
        if (loaded.message)
            ShowMessage(MessageIcon::Warning, symbolPath + ": " + *loaded.message);
        else
            debugger.AddSymbols(loaded.table);
        return;
    }
}

bool Simulator::SaveStateFile(const std::string& path) {
    if (WriteFileWhole(path, EncodeState(computer, scheduler))) return true;
    ShowMessage(MessageIcon::Error, "The state file " + path + " cannot be written.");
    return false;
}

bool Simulator::RestoreStateFile(const std::string& path) {
    std::string why;
    const std::optional<std::string> contents = ReadRegularFile(path, &why, StateFileLimit);
    if (!contents && why.starts_with("larger")) why += "; a state is about 66 KB";
    const std::optional<std::string> refused =
        contents ? RestoreState(*contents, computer, scheduler) : std::optional<std::string>("is " + why);
    if (refused) {
        ShowMessage(MessageIcon::Error,
                    "The state file " + path + " cannot be restored: it " + *refused + ".");
        return false;
    }
    typed.Clear();
    scheduler.ResetPacing();
    if (pass) pass->machinePrepared = true;
    return true;
}

Simulator::StartResult Simulator::ApplyStart(const StartOptions& start) {
    if (start.stateFile && !RestoreStateFile(folder.ResolveCommandLine(*start.stateFile)))
        return StartResult::FileUnusable;
    if (start.loadFile && !LoadProgramOrTell(folder.ResolveCommandLine(*start.loadFile), start.loadAddress))
        return StartResult::FileUnusable;
    if (start.runAt) {
        const std::optional<std::uint16_t> address = AddressOf(*start.runAt);
        if (!address) return StartResult::UnknownAddress;
        StartAt(*address);
    }
    return StartResult::Started;
}

std::optional<std::uint16_t> Simulator::AddressOf(const AddressArgument& argument) const {
    if (argument.number) return argument.number;
    // No symbol is ever stored at 0x0000, so 0 means none.
    const std::uint16_t address = debugger.Symbols().FindSymbolValue(argument.text);
    if (address == 0) return std::nullopt;
    return address;
}

bool Simulator::LoadProgramOrTell(const std::string& path, std::optional<std::uint16_t> address) {
    return ProgramLoadedOrTold(LoadProgram(path, address));
}

bool Simulator::ProgramLoadedOrTold(const ProgramRead& read) {
    if (!read.program) ShowMessage(MessageIcon::Error, "The program cannot be loaded: " + read.error);
    return read.program.has_value();
}

RamFileResult Simulator::LoadRam(const std::string& name, std::optional<std::uint16_t> address,
                                 std::uint16_t length) {
    ramFileName = name;
    const RamFileResult result = LoadRamFile(computer.machine, folder.Resolve(name), address, length);
    if (result.outcome == RamFileOutcome::OpenFailed) ShowMessage(MessageIcon::Error, RamFileFailureMessage);
    return result;
}

RamFileResult Simulator::SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length) {
    if (length == 0 || address >= IoPageBase) return RamFileResult{RamFileOutcome::Nothing, address, 0, 0};
    if (name.starts_with('.')) {
        ShowMessage(MessageIcon::Error, HiddenRamFileMessage);
        return RamFileResult{RamFileOutcome::Nothing, address, 0, 0};
    }
    ramFileName = name;
    const RamFileResult result = SaveRamFile(computer.machine, folder.Resolve(name), address, length);
    if (result.outcome == RamFileOutcome::OpenFailed) ShowMessage(MessageIcon::Error, RamFileFailureMessage);
    return result;
}

bool Simulator::OpenCapture(const std::string& name) {
    Terminal& terminal = computer.terminal;
    terminal.CaptureFileName = name;
    // Names are taken relative to the program folder, as typed.
    return terminal.OpenCapture(folder.Resolve(name));
}

void Simulator::ColdStart() {
    typed.Clear();
    ClearRamAndReset(computer.machine);
    computer.serial.SerialReset();
}

void Simulator::ShowMessage(MessageIcon icon, const std::string& text) {
    messages.ShowMessage(icon, SimulatorCaption, text);
}

} // namespace corvel
