// The simulator's files: the settings file, the firmware a pass loads, program files with the labels
// beside them, save states, RAM images and the capture file, named relative to the program folder
// (or, from the command line, as paths of their own), and what the command line asks of the start.
// What is read goes into the simulator's machine; a file that cannot be used is told in a message
// and changes nothing. The RunState is not touched here: the simulator holds the machine while a
// dialog of these is open.
#pragma once

#include "corvel/debugger/debugger.h"
#include "corvel/devices/computer.h"
#include "corvel/devices/host_interfaces.h"
#include "corvel/shell/files.h"
#include "corvel/shell/front_end.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/program_file.h"
#include "corvel/shell/ram_file.h"
#include "corvel/shell/scheduler.h"
#include "corvel/shell/settings_file.h"
#include "corvel/shell/start_options.h"
#include "corvel/shell/startup_pass.h"
#include "corvel/shell/typed_input.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvel {

class SimulatorFiles {
public:
    // The files of `programFolder` for the simulator's machine (`loadedComputer`, its
    // `runScheduler`, the `symbolDebugger` that takes the labels and the `typedInput` a restored
    // state drops); the settings file is stamped with `hostRunningOnOs`, messages go to
    // `messageBoxes`, and `portPaths` (may be null) gets the settings' device paths. All must
    // outlive this.
    SimulatorFiles(const ProgramFolder& programFolder, std::uint16_t hostRunningOnOs,
                   MessageBoxes& messageBoxes, SerialPortPaths* portPaths, Computer& loadedComputer,
                   RunScheduler& runScheduler, Debugger& symbolDebugger, TypedInput& typedInput);
    SimulatorFiles(const SimulatorFiles&) = delete;
    SimulatorFiles& operator=(const SimulatorFiles&) = delete;

    const ProgramFolder& Folder() const { return folder; }

    // ---- Settings and firmware ----------------------------------------------------------------

    // The settings file as a start-up pass reads it: read, rewritten when missing or invalid, and
    // applied. The result's firmware is left for the pass to fill.
    StartupPassResult ReadSettingsFile();
    const Settings& CurrentSettings() const { return settings; }
    // Replaces the speed setting for this run (tenths of a MHz); none: the setting's.
    void OverrideSpeed(std::optional<std::uint32_t> speed);
    // The window is drawn at `scale` now: the settings file remembers it for the next start.
    void RememberWindowScale(int scale);
    // The configuration dialog's work on `dialogs`; true when the user asked for a restart.
    bool RunConfiguration(Dialogs& dialogs);
    // A firmware file named on the command line, used instead of the "Boot ROM" setting (as a path
    // of its own, not relative to the program folder). The settings file is not changed.
    void SetFirmwareOverride(std::string path) { firmwareOverride = std::move(path); }
    // The full path of the firmware file a pass loads.
    std::string FirmwarePath() const;

    // ---- Programs, states and the start -------------------------------------------------------

    // Loads the program file at `path` (a path of its own, see program_file.h), at `address` when
    // it is raw or should move; nothing is loaded when it cannot be, and the error says why.
    ProgramRead LoadProgram(const std::string& path, std::optional<std::uint16_t> address);
    // LoadProgram, telling the user why when nothing could be loaded; true when it was.
    bool LoadProgramOrTell(const std::string& path, std::optional<std::uint16_t> address);
    // Loads a program file the user chose, asking `dialogs` (if any) for a raw binary's address
    // and telling why nothing was loaded; true when it was.
    bool LoadChosenProgram(const std::string& path, Dialogs* dialogs);
    // The label or symbol file beside a program just loaded (PROG.lbl, PROG.sym) joins the
    // debugger's symbols, and its debug information (PROG.dbg) the debugger's source map, with its
    // labels when there is no label file; a file that cannot be used is named in a warning.
    void LoadProgramSymbols(const std::string& programPath);
    // Saves the whole machine to the state file at `path`; false, after a message, when it cannot.
    bool SaveStateFile(const std::string& path);
    // Puts the machine into the state saved at `path`; false, after a message and with nothing
    // changed, when the file cannot be read or is not a sound state of this version.
    bool RestoreStateFile(const std::string& path);
    // A program was loaded or a state restored since the pass began (PassBegins): the title's cold
    // start (Debug pressed while the title shows) keeps it.
    bool MachinePrepared() const { return machinePrepared; }
    void PassBegins() { machinePrepared = false; }

    // What the command line asks of the start: the state restored, then the program loaded, then
    // PC set where it starts. What came before a failure stays done: a file that could not be used
    // has had its message, a --run name that is no label has not (see UnknownAddressMessage).
    enum class StartResult : std::uint8_t { Started, FileUnusable, UnknownAddress };
    StartResult ApplyStart(const StartOptions& start);
    // The address an address option names: its number, the label of that name among the
    // firmware's symbols and the loaded program's labels, or the lowest address of a source line's
    // code (FILE:LINE, by the debug information); none for a name that is no label, or a line
    // without code.
    std::optional<std::uint16_t> AddressOf(const AddressArgument& argument) const;
    // The program starts at `address`: PC is set there, as after a reset.
    void StartAt(std::uint16_t address) { computer.machine.state.PC = address; }

    // ---- RAM images and the capture file -----------------------------------------------------

    // The RAM dialogs' file work, named relative to the program folder; RamFileName becomes `name`
    // and a file that will not open shows the failure message. A name for a hidden file (starting
    // with a full stop) is refused with its own message.
    RamFileResult LoadRam(const std::string& name, std::optional<std::uint16_t> address,
                          std::uint16_t length);
    RamFileResult SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length);
    // The RAM image file last chosen in either RAM dialog; kept for the whole run.
    const std::string& RamFileName() const { return ramFileName; }
    // The Load RAM dialog on `dialogs` and what its OK asks: a RAM image loaded, or a program file
    // found with Browse (LoadChosenProgram). True when a program file was loaded.
    bool RunRamLoadDialog(Dialogs& dialogs);
    // The Save RAM dialog on `dialogs`, and the block its OK asks for saved.
    void RunRamSaveDialog(Dialogs& dialogs);
    // Opens the capture file `name` of the program folder; capture is On when it opened.
    bool OpenCapture(const std::string& name);

private:
    void ApplySettings();
    bool SaveSettings();
    RamDialogFiles RamFiles() const;
    // True when `read` holds a program; otherwise the user is told why it could not be loaded.
    bool ProgramLoadedOrTold(const ProgramRead& read);
    void ShowMessage(MessageIcon icon, const std::string& text);

    const ProgramFolder& folder;
    std::uint16_t runningOnOs;
    MessageBoxes& messages;
    SerialPortPaths* serialPortPaths;
    Computer& computer;
    RunScheduler& scheduler;
    Debugger& debugger;
    TypedInput& typed;

    Settings settings;
    std::optional<std::string> firmwareOverride;
    std::optional<std::uint32_t> speedOverride;
    std::string ramFileName;
    bool machinePrepared = false;
};

} // namespace corvel
