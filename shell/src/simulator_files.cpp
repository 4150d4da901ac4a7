// The simulator's files: the settings, the firmware's path, programs and their labels, save states,
// RAM images with their dialogs, and the capture file.
#include "corvel/shell/simulator_files.h"

#include "corvel/debugger/symbols.h"
#include "corvel/shell/save_state.h"

#include <filesystem>

namespace corvel {

// The port paths are a pointer because a host may have none: each use in this file tests it for
// null first. The computer, scheduler, debugger and typed input are the ones the Simulator itself
// works with, so a load or restore here acts on the running machine.
SimulatorFiles::SimulatorFiles(const ProgramFolder& programFolder, std::uint16_t hostRunningOnOs,
                               MessageBoxes& messageBoxes, SerialPortPaths* portPaths,
                               Computer& loadedComputer, RunScheduler& runScheduler, Debugger& symbolDebugger,
                               TypedInput& typedInput)
    : folder(programFolder), runningOnOs(hostRunningOnOs), messages(messageBoxes), serialPortPaths(portPaths),
      computer(loadedComputer), scheduler(runScheduler), debugger(symbolDebugger), typed(typedInput) {}

// An override wins over the settings; without one the path comes from settings.BootRom, so the
// settings have to be read before the answer counts. Simulator::StartupPass keeps that order.
std::string SimulatorFiles::FirmwarePath() const {
    return firmwareOverride ? *firmwareOverride : folder.Resolve(settings.BootRom);
}

StartupPassResult SimulatorFiles::ReadSettingsFile() {
    StartupPassResult result;
    const std::string settingsPath = folder.Resolve(SettingsFileName);
    // When the read fails, the file is written anew from whatever the settings hold after the
    // attempt. A failed write is only noted in the result, and the pass goes on with those same
    // values.
    if (!ReadSettings(settingsPath, runningOnOs, settings)) {
        result.settingsRewritten = true;
        result.settingsWriteFailed = !WriteSettings(settingsPath, runningOnOs, settings);
    }
    ApplySettings();
    return result;
}

// Carries the settings into the scheduler and the serial port; it can be called again at any time.
// The speed override is kept apart from the settings, so it survives a new reading of the file and
// SaveSettings does not write it. A stored port number of 4 is taken as it is, one of 5 becomes 0.
void SimulatorFiles::ApplySettings() {
    scheduler.EmulationSpeed = speedOverride.value_or(settings.EmulationSpeed);
    scheduler.IrqClock = settings.IrqClock;
    scheduler.NmiClock = settings.NmiClock;
    // A port that is open keeps its number until it closes (the same rule the dialog follows).
    if (!computer.serial.IsOpen())
        computer.serial.SerialPort = settings.SerialPort <= 4 ? settings.SerialPort : 0;
    if (serialPortPaths) {
        for (unsigned port = 1; port <= SerialPortPaths::PortCount; ++port) {
            // Ports count from 1, the stored paths from 0: port 1 takes element 0.
            serialPortPaths->SetDevicePath(port, settings.SerialDevicePaths[port - 1]);
        }
    }
}

// Tells nobody of a failure: the caller decides whether it deserves a message.
bool SimulatorFiles::SaveSettings() {
    return WriteSettings(folder.Resolve(SettingsFileName), runningOnOs, settings);
}

void SimulatorFiles::RememberWindowScale(int scale) {
    // An unchanged scale costs no write of the file.
    if (scale == settings.WindowScale) return;
    settings.WindowScale = scale;
    // A zoom that cannot be remembered is no reason to interrupt the user: the window is zoomed.
    SaveSettings();
}

void SimulatorFiles::OverrideSpeed(std::optional<std::uint32_t> speed) {
    // An empty value takes the override away, and applying the settings again brings their own
    // speed back.
    speedOverride = speed;
    ApplySettings();
}

// True only when the dialog was confirmed and asks for a restart; Simulator::Setup then posts the
// request. A cancelled dialog leaves the settings member as it was.
bool SimulatorFiles::RunConfiguration(Dialogs& dialogs) {
    ConfigurationDialogRules rules(settings, ListFirmwareFiles(folder));
    for (unsigned port = 1; serialPortPaths && port <= SerialPortPaths::PortCount; ++port)
        rules.connections[port - 1] = serialPortPaths->Connection(port);
    const auto confirmation = dialogs.RunConfigurationDialog(
        rules, [this](std::uint32_t port) { return computer.serial.SerialSelectPort(port); });
    if (!confirmation) return false;
    // The member is replaced first because both calls after it read from it. Applying comes before
    // saving, so the new values hold for this run even when the file cannot be written.
    settings = confirmation->values;
    ApplySettings();
    if (!SaveSettings()) ShowMessage(MessageIcon::Warning, "The settings file could not be written.");
    if (confirmation->benchmarkRequested) scheduler.RequestBenchmark();
    return confirmation->restartRequested;
}

RamDialogFiles SimulatorFiles::RamFiles() const {
    RamDialogFiles files;
    files.names = ListRamFiles(folder);
    // The header is read when the dialog asks for a name, not for the whole list beforehand. The
    // function holds this object's pointer, so the returned value must not outlive it.
    files.headerFields = [this](const std::string& name) {
        const auto header = ReadRamFileHeader(folder.Resolve(name));
        if (!header) return HeaderFields{};
        return HeaderFieldsFor(header->address, header->length);
    };
    return files;
}

// Shows no message when the program cannot be read: the caller gets the reason, and needsAddress
// when a load address would help. The machine is not touched until a program has been read.
ProgramRead SimulatorFiles::LoadProgram(const std::string& path, std::optional<std::uint16_t> address) {
    ProgramRead read = ReadProgramFile(path, address);
    if (!read.program) return read;
    StoreProgram(computer.machine, *read.program);
    // Simulator::Debug asks for this before its cold start from the title, which would clear the
    // RAM just filled.
    machinePrepared = true;
    // The labels the program was built with, from the label file the linker wrote beside it; they
    // name the wrong places once the program is moved.
    if (!read.program->moved) LoadProgramSymbols(path);
    return read;
}

// At most one label file and one debug file are taken, the first found in the order listed. For
// game.prg the search begins with game.lbl.
void SimulatorFiles::LoadProgramSymbols(const std::string& programPath) {
    const auto beside = [&](const char* extension) -> std::optional<std::string> {
        const std::string path = std::filesystem::path(programPath).replace_extension(extension).string();
        std::error_code error;
        // A program that itself ends in .lbl would otherwise be found as its own label file. With
        // the error code, a file system failure counts as no file instead of throwing.
        if (path == programPath || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
        return path;
    };
    bool labelled = false;
    for (const char* extension : {".lbl", ".sym", ".LBL", ".SYM"}) {
        const std::optional<std::string> symbolPath = beside(extension);
        if (!symbolPath) continue;
        const SymbolFileResult loaded = LoadSymbolFile(*symbolPath);
        if (loaded.message)
            ShowMessage(MessageIcon::Warning, *symbolPath + ": " + *loaded.message);
        else
            debugger.AddSymbols(loaded.table);
        labelled = true;
        break;
    }
    // The debug information ld65 wrote beside it (PROG.dbg) places its source lines, and names its
    // places where no label file does.
    for (const char* extension : {".dbg", ".DBG"}) {
        const std::optional<std::string> debugPath = beside(extension);
        if (!debugPath) continue;
        if (const auto refused = debugger.Engine().LoadDebugInfo(*debugPath, !labelled))
            ShowMessage(MessageIcon::Warning, *refused);
        break;
    }
}

bool SimulatorFiles::SaveStateFile(const std::string& path) {
    if (WriteFileWhole(path, EncodeState(computer, scheduler))) return true;
    ShowMessage(MessageIcon::Error, "The state file " + path + " cannot be written.");
    return false;
}

bool SimulatorFiles::RestoreStateFile(const std::string& path) {
    std::string why;
    const std::optional<std::string> contents = ReadRegularFile(path, &why, StateFileLimit);
    // This depends on the wording ReadRegularFile gives: if its text no longer begins with
    // "larger", the hint is silently lost.
    if (!contents && why.starts_with("larger")) why += "; a state is about 66 KB";
    // Each reason has to complete the sentence "it ..." in the message below, hence the "is "
    // before a reading failure.
    const std::optional<std::string> refused =
        contents ? RestoreState(*contents, computer, scheduler) : std::optional<std::string>("is " + why);
    if (refused) {
        ShowMessage(MessageIcon::Error,
                    "The state file " + path + " cannot be restored: it " + *refused + ".");
        return false;
    }
    // Characters still waiting were meant for the machine before the restore and would be typed
    // into the restored one. Pacing starts afresh for the same change.
    typed.Clear();
    scheduler.ResetPacing();
    machinePrepared = true;
    return true;
}

// The order matters: a state restored after the program would replace it, and the program's labels
// must be loaded before runAt can name one. The first failure ends the start without undoing
// earlier steps. Unusable files have been reported by then; an unknown address is left to the
// caller.
SimulatorFiles::StartResult SimulatorFiles::ApplyStart(const StartOptions& start) {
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

// A number comes before a source line, and a source line before a symbol. A source line without
// code gives no address and does not fall back to the symbols.
std::optional<std::uint16_t> SimulatorFiles::AddressOf(const AddressArgument& argument) const {
    if (argument.number) return argument.number;
    if (argument.sourceLine != 0) {
        // The line's lowest address: where its code begins.
        const std::vector<AddressRange> code =
            debugger.Engine().Sources().LineAddresses(argument.sourceFile, argument.sourceLine);
        if (code.empty()) return std::nullopt;
        return code.front().start;
    }
    // No symbol is ever stored at 0x0000, so 0 means none.
    const std::uint16_t address = debugger.Symbols().FindSymbolValue(argument.text);
    if (address == 0) return std::nullopt;
    return address;
}

bool SimulatorFiles::LoadProgramOrTell(const std::string& path, std::optional<std::uint16_t> address) {
    return ProgramLoadedOrTold(LoadProgram(path, address));
}

// Kept apart from the loading so that LoadChosenProgram can look at needsAddress before any error
// is shown.
bool SimulatorFiles::ProgramLoadedOrTold(const ProgramRead& read) {
    if (!read.program) ShowMessage(MessageIcon::Error, "The program cannot be loaded: " + read.error);
    return read.program.has_value();
}

// The first attempt gives no address. If the file needs one, the user is asked and the file is
// read a second time with the answer; without dialogs this ends as a cancelled question does, with
// no message.
bool SimulatorFiles::LoadChosenProgram(const std::string& path, Dialogs* dialogs) {
    const ProgramRead read = LoadProgram(path, std::nullopt);
    if (!read.needsAddress) return ProgramLoadedOrTold(read);
    const auto address = dialogs ? dialogs->AskLoadAddress(path) : std::nullopt;
    return address && LoadProgramOrTell(path, address); // cancelled: nothing loaded
}

RamFileResult SimulatorFiles::LoadRam(const std::string& name, std::optional<std::uint16_t> address,
                                      std::uint16_t length) {
    // Remembered before the load, so the next RAM dialog offers the name even after a failure.
    ramFileName = name;
    const RamFileResult result = LoadRamFile(computer.machine, folder.Resolve(name), address, length);
    if (result.outcome == RamFileOutcome::OpenFailed) ShowMessage(MessageIcon::Error, RamFileFailureMessage);
    return result;
}

RamFileResult SimulatorFiles::SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length) {
    // An empty range, or one starting at or above IoPageBase, is turned down without a message.
    // Both early returns come before the name is remembered, so a refused save leaves the dialog's
    // suggestion alone.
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

// True only for a program chosen by browsing; the Simulator then redraws an open debugger. A RAM
// image from the list, like a cancelled dialog, gives false.
bool SimulatorFiles::RunRamLoadDialog(Dialogs& dialogs) {
    const std::optional<RamLoadRequest> load = dialogs.RunRamLoadDialog(RamFiles(), ramFileName);
    if (!load) return false;
    if (!load->browsedPath.empty()) return LoadChosenProgram(load->browsedPath, &dialogs);
    LoadRam(load->name, load->address, load->length);
    return false;
}

void SimulatorFiles::RunRamSaveDialog(Dialogs& dialogs) {
    if (const std::optional<RamSaveRequest> save = dialogs.RunRamSaveDialog(RamFiles(), ramFileName))
        SaveRam(save->name, save->address, save->length);
}

bool SimulatorFiles::OpenCapture(const std::string& name) {
    Terminal& terminal = computer.terminal;
    // Set before opening, so the capture dialog offers this name again even if the file cannot be
    // opened. On false, Simulator::ToggleCapture puts the capture state back to Off.
    terminal.CaptureFileName = name;
    // Names are taken relative to the program folder, as typed.
    return terminal.OpenCapture(folder.Resolve(name));
}

void SimulatorFiles::ShowMessage(MessageIcon icon, const std::string& text) {
    messages.ShowMessage(icon, SimulatorCaption, text);
}

} // namespace corvel
