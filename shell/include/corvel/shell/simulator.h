// The simulator: one object for the whole run. It owns the computer (CPU, memory image, devices),
// the settings, the run scheduler, the debugger, the typing queue and the RunState, and every
// command that changes the RunState is one of its methods (run_states.cpp holds them all). Host
// services are injected, so a test builds one in a line with fakes.
//
// What survives a restart lives here directly (the keyboard latch, the terminal's cursor and
// capture, the interval clocks' accumulators, the debugger, RamFileName); what one start-up pass
// builds belongs to its Pass (the memory image's contents, the window bound to the pass) and
// goes with it.
//
// A front end runs it like this:
//   simulator.StartupPass();            // RunState Title, settings, memory image
//   FrontPanel panel(simulator, ...);   // a window binds itself to the pass (none when headless)
//   MainLoop(simulator, eventPump);     // until Quit, the window's close or a restart
// and starts again while RestartRequested().
#pragma once

#include "corvel/debugger/debugger.h"
#include "corvel/devices/computer.h"
#include "corvel/devices/host_interfaces.h"
#include "corvel/shell/debugger_files.h"
#include "corvel/shell/files.h"
#include "corvel/shell/front_end.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/memory_image.h"
#include "corvel/shell/program_file.h"
#include "corvel/shell/ram_file.h"
#include "corvel/shell/run_state.h"
#include "corvel/shell/scheduler.h"
#include "corvel/shell/settings_file.h"
#include "corvel/shell/start_options.h"
#include "corvel/shell/typed_input.h"
#include "corvel/shell/wav_recorder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// Every host service the simulator and its devices reach; all must outlive the simulator.
struct SimulatorHost {
    Clock& clock;
    MessageBoxes& messages;
    HostInterfaces devices; // held keys, the host's beep, serial port, parallel port
    // The device paths the host serial port opens for COM1-COM4; the simulator fills them from
    // the settings. May be null when the serial port does not look paths up.
    SerialPortPaths* serialPortPaths = nullptr;
};

// The window as the simulator draws into it after a command or a slice. The front panel gives it
// on the window's backing image; a run without a window has none.
class WindowView {
public:
    virtual ~WindowView() = default;
    // The status panel's LEDs and registers. `atDisplayPace`: after a slice, where a picture every
    // few milliseconds is enough.
    virtual void RefreshStatusPanel(bool atDisplayPace) = 0;
    // The screen area's surface, its origin moved so that the area starts at (0, ScreenDrawTop),
    // and the news that the debugger drew there.
    virtual Surface& ScreenArea() = 0;
    virtual void ScreenAreaChanged() = 0;
    // The terminal drawn into the screen area (see TerminalDraw), and the news of it. A window that
    // shows more than the terminal's rows (a mouse selection) draws it itself.
    virtual void DrawTerminal(const Terminal& terminal, bool full, bool stepping);
};

// The window a start-up pass shows and the services that come with it.
struct WindowBinding {
    WindowView* view = nullptr;
    Dialogs* dialogs = nullptr;
    HelpViewer* help = nullptr;
};

struct StartupPassResult {
    bool settingsRewritten = false; // the file was missing or invalid and was written anew
    bool settingsWriteFailed = false;
    FirmwareLoadResult firmware; // firmware.firmwareOpened false: the fallback image runs
};

// What one start-up pass builds and its end lets go: the memory image's contents (the firmware and
// cleared RAM, emptied again when the pass ends) and the window bound to it. A restart cannot keep
// a stale one: the simulator drops the pass before the next begins.
class Pass {
public:
    explicit Pass(Machine& machine) : imageOwner(machine) {}
    ~Pass() { ReleaseMemoryImage(imageOwner); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    WindowBinding window;
    bool helpOpened = false; // the help viewer was opened, so it is closed with the window
    // A program was loaded or a state restored into this pass's machine: the title's cold start
    // (Debug pressed while the title shows) keeps it.
    bool machinePrepared = false;

private:
    Machine& imageOwner;
};

// Shown when the capture file could not be written; capture is off afterwards.
inline constexpr const char* CaptureWriteFailureMessage =
    "The capture file could not be written (the disk may be full). Capture has been turned off; "
    "output captured since the last write is lost.";

class Simulator {
public:
    // How long the title shows before the machine starts on its own.
    static constexpr std::uint32_t TitleMilliseconds = 4500;
    // The longest the main loop sleeps when nothing is due, so the title's end is seen.
    static constexpr std::uint32_t IdleWakeMilliseconds = 333;
    // The longest slice while typed input waits, so the next character follows soon after the
    // firmware takes one, even unpaced.
    static constexpr std::uint64_t TypingSliceCycles = 2000;
    // The default pacing step: ahead of real time the loop sleeps until the machine is this many
    // milliseconds behind, then catches up in one slice. Each wake-up of the host costs more than a
    // millisecond of the machine at 1 MHz; four keep those costs small and are still far below what
    // the eye, the ear or a typist notices. Typed input waiting always gets one.
    static constexpr std::uint32_t DefaultPacingStepMilliseconds = 4;
    // A stepping run takes its steps in bursts of this many between looks at the clock, and
    // burst after burst until a turn has lasted about a millisecond (at most this many bursts):
    // events are served that often, and Esc ends a run at once for the eye.
    static constexpr std::uint32_t StepperBurstSteps = 1024;
    static constexpr std::uint32_t StepperTurnMilliseconds = 1;
    static constexpr std::uint32_t StepperBurstsPerTurn = 64;

    // A simulator whose files live in `programFolder`. `hostRunningOnOs` is the host version number
    // the settings file is stamped with (HostRunningOnOs() on a real host).
    Simulator(const SimulatorHost& host, ProgramFolder programFolder, std::uint16_t hostRunningOnOs);
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // ---- Start-up passes (simulator.cpp) ------------------------------------------------------

    // Ends the previous pass if one is left, then begins a pass: RunState Title, settings read (and
    // rewritten when missing or invalid), the debugger's start-up, the memory image built from the
    // firmware (the fallback image with its message when the file will not open), the terminal
    // blanked.
    StartupPassResult StartupPass();
    // True from StartupPass until Quit, the window's close or the end of the run.
    bool PassActive() const { return pass.has_value(); }
    // Binds a window to the pass; it shows the machine until the pass ends or it detaches.
    void AttachWindow(const WindowBinding& binding);
    void DetachWindow(const WindowView& view);
    // True while `view` is the window of the running pass.
    bool WindowAttached(const WindowView& view) const;

    const ProgramFolder& Folder() const { return folder; }
    // A firmware file named on the command line, used instead of the "Boot ROM" setting (as a path
    // of its own, not relative to the program folder). The settings file is not changed.
    void SetFirmwareOverride(std::string path) { firmwareOverride = std::move(path); }
    // The full path of the firmware file a pass loads.
    std::string FirmwarePath() const;
    const Settings& CurrentSettings() const { return settings; }
    // The window is drawn at `scale` now: the settings file remembers it for the next start.
    void RememberWindowScale(int scale);
    // Loads the program file at `path` (a path of its own, see program_file.h), at `address` when
    // it is raw or should move; nothing is loaded when it cannot be, and the error says why.
    ProgramRead LoadProgram(const std::string& path, std::optional<std::uint16_t> address);
    // LoadProgram, telling the user why when nothing could be loaded; true when it was.
    bool LoadProgramOrTell(const std::string& path, std::optional<std::uint16_t> address);
    // A program file the user chose in the window (dropped on it, or found with the RAM load
    // dialog's Browse button), loaded as LoadProgramOrTell does with the machine held; a raw
    // binary asks for its address first.
    void OpenProgramFile(const std::string& path);
    // Saves the whole machine to the state file at `path`; false, after a message, when it cannot.
    bool SaveStateFile(const std::string& path);
    // Puts the machine into the state saved at `path`; false, after a message and with nothing
    // changed, when the file cannot be read or is not a sound state of this version.
    bool RestoreStateFile(const std::string& path);
    // What the command line asks of the start: the state restored, then the program loaded, then
    // PC set where it starts. What came before a failure stays done: a file that could not be used
    // has had its message, a --run name that is no label has not (see UnknownAddressMessage).
    enum class StartResult : std::uint8_t { Started, FileUnusable, UnknownAddress };
    StartResult ApplyStart(const StartOptions& start);
    // The address an address option names: its number, or the label of that name among the
    // firmware's symbols and the loaded program's labels; none for a name that is no label.
    std::optional<std::uint16_t> AddressOf(const AddressArgument& argument) const;
    // The program starts at `address`: PC is set there, as after a reset.
    void StartAt(std::uint16_t address) { computer.machine.state.PC = address; }
    // Replaces the speed setting for this run: tenths of a MHz, or unpaced.
    void OverrideSpeed(std::optional<std::uint32_t> speed, bool unpaced);
    // Ends the run once the machine has run `cycles` cycles (in slices and in debugger steps).
    void LimitCycles(std::optional<std::uint64_t> cycles) { cycleLimit = cycles; }
    // Leaves the main loop before an instruction at an address, or before a BRK.
    void SetStopBefore(const StopBefore& stop) { scheduler.stopBefore = stop; }
    // Why the main loop was left by the machine itself: its cycle limit, or a stop before an
    // instruction; none for the window's and the host's reasons.
    enum class RunLimit : std::uint8_t { None, Cycles, StopAddress, Brk };
    RunLimit LimitReached() const { return limitReached; }
    // How far ahead of real time a paced machine gets before the loop sleeps (default 4 ms).
    void SetPacingStep(std::uint32_t milliseconds) {
        pacingStepMilliseconds = milliseconds == 0 ? 1 : milliseconds;
    }

    // ---- The machine, read by the front ends and the drawing ----------------------------------

    const Computer& Hardware() const { return computer; }
    const MachineState& Registers() const { return computer.machine.state; }
    const Terminal& TerminalScreen() const { return computer.terminal; }
    // Where every byte written to the terminal goes besides the screen (the headless front end
    // prints them); empty for none.
    void SetTerminalOutput(std::function<void(std::uint8_t)> sink) {
        computer.terminal.outputSink = std::move(sink);
    }
    // The pace the scheduler keeps in cycles per millisecond; 0 when unpaced.
    std::uint32_t CyclesPerMillisecond() const {
        return scheduler.unpaced ? 0
                                 : scheduler.EmulationSpeed * RunScheduler::CyclesPerMillisecondPerSpeedUnit;
    }
    // The machine itself, for tools and tests that set it up; change it only between turns.
    Computer& Hardware() { return computer; }
    const RunScheduler& Scheduler() const { return scheduler; }
    RunScheduler& Scheduler() { return scheduler; }
    const DebuggerScreen& DebuggerView() const { return debugger.Screen(); }
    const Debugger& DebuggerState() const { return debugger; }
    std::uint32_t NowMilliseconds() { return clock.NowMilliseconds(); }
    // Cycles the machine ran since the simulator was made, in slices and in debugger steps.
    std::uint64_t CyclesRun() const { return cyclesRun; }

    // ---- Run states and the commands that change them (run_states.cpp) ------------------------

    RunState State() const { return runState; }
    std::uint32_t TitleStart() const { return titleStart; }
    bool RestartRequested() const { return restartRequested; }
    // True once the main loop must end: Quit, the window's close, a restart or the run's end.
    bool LoopLeft() const { return loopLeft; }

    // One turn of the main loop, after the pending host events: a posted restart request, the
    // title's time-out, then one run slice while Running or one stepper turn while Stepping.
    // Returns how long the loop may wait for events before the next turn.
    LoopWait Turn();
    // The title time-out: more than 4500 ms since the pass began starts the machine. True when it
    // did.
    bool CheckTitleTimeout();
    // The title ends: Running, pacing restarted, the terminal painted in full.
    void EndTitle();
    // One run slice (see RunScheduler::RunSlice), then the benchmark report when one completed,
    // the window's terminal and status panel, the capture file flushed when the slice wrote to it,
    // and the serial port's idle check. A machine without a pass does not run.
    SliceResult RunSlice(std::uint64_t cycleAllowance = UINT64_MAX);
    // One turn of the debugger's stepper: bursts of steps for about a millisecond, or until the
    // run ends or reaches the cycle limit.
    void StepperTurn();

    // The panel commands.
    void Run();
    void PullIrq();
    void PullNmi();
    void Reset();
    void LoadRamDialog();
    void SaveRamDialog();
    void ToggleCapture();
    void Debug();
    void Setup();
    void Help();
    void Quit();
    // Save states through a file chooser, the machine held meanwhile.
    void SaveStateDialog();
    void RestoreStateDialog();

    // A key-down not kept by the panel, with the modifiers as of its event: routed by RunState to
    // the emulated keyboard, the Pause rule or the debugger. `character` is the character the host's
    // keyboard layout made of the key (see TranslateKey), 0 for none.
    void KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers, std::uint8_t character = 0);
    // A typed character: the debugger's command line takes it while Debugging.
    void CharTyped(std::uint8_t character);
    // A whole debugger command line, as typed and submitted with Enter; only while Debugging
    // (scripts without a keyboard).
    void SubmitDebuggerLine(std::string_view line);
    // Enters the debugger as the Debug command does once PC reaches `address` in Running, before
    // the instruction there runs; none: never.
    void DebugAt(std::optional<std::uint16_t> address) { scheduler.debugAt = address; }
    // Text to type into the emulated keyboard at the pace the firmware takes keys (pasted text,
    // standard input).
    void Type(std::string_view text) { typed.Append(text); }
    std::size_t TypingPending() const { return typed.Size(); }

    // Asks for a restart, handled at the next turn as its own event (the configuration dialog).
    void PostRestartRequest() { restartPosted = true; }
    // The restart request: asks unless in Title, then ends the pass for the next to begin.
    void HandleRestartRequest();
    // The window was closed: the pass ends, but an open capture file stays open.
    void WindowClosed();
    // The main loop ends after this turn; the pass stays, so what the machine holds can be looked
    // at (the headless front end's limits; EndRun follows).
    void LeaveLoop() { loopLeft = true; }
    // The run ends without a window: the pass ends.
    void EndRun();

    // ---- Sound (sound.cpp) ---------------------------------------------------------------------

    // The highest speed the sound device plays the speaker at (10 MHz); above it, and unpaced,
    // the machine outruns what the ear can follow and the device is muted.
    static constexpr std::uint32_t MaxAudibleSpeed = 100;
    // The speaker and the bell play on `output` from now on; null: no sound device, and the bell
    // rings the host's beep. `output` must outlive the simulator or be replaced first.
    void PlaySoundOn(HostSoundOutput* output);
    // True while the sound device plays what the machine does: Running, paced, at most
    // MaxAudibleSpeed. Paused, held by a dialog, in the debugger or muted, it hears nothing.
    bool SoundAudible() const;
    // Records the speaker and the bell from now on, restarts included, to the WAV file at `path`
    // (a path of its own), on the machine's clock: also while the device is muted. False, after
    // the message, when the file cannot be written.
    bool RecordSound(const std::string& path);
    // Ends the recording and closes its file. False, after the message, when a write failed.
    bool StopRecording();

    // ---- Files of the program folder (simulator.cpp) ------------------------------------------

    // The RAM dialogs' file work, named relative to the program folder; RamFileName becomes `name`
    // and a file that will not open shows the failure message. A name for a hidden file (starting
    // with a full stop) is refused with its own message.
    RamFileResult LoadRam(const std::string& name, std::optional<std::uint16_t> address,
                          std::uint16_t length);
    RamFileResult SaveRam(const std::string& name, std::uint16_t address, std::uint16_t length);
    // The RAM image file last chosen in either RAM dialog; kept for the whole run.
    const std::string& RamFileName() const { return ramFileName; }
    // Opens the capture file `name` of the program folder; capture is On when it opened.
    bool OpenCapture(const std::string& name);
    // ClearRamAndReset, then the serial port closed and its line settings restored, and text still
    // waiting to be typed dropped: it belonged to the program that is gone.
    void ColdStart();
    // The label or symbol file beside a program just loaded (PROG.lbl, PROG.sym) joins the
    // debugger's symbols; a file that cannot be used is named in a warning.
    void LoadProgramSymbols(const std::string& programPath);
    // Loads a program file the user chose, asking for a raw binary's address and telling why
    // nothing was loaded; true when it was. Runs with the machine held.
    bool LoadChosenProgram(const std::string& path);
    // The screen after a program was loaded from the window.
    void ShowLoadedProgram();
    // Shows a message under the simulator's caption.
    void ShowMessage(MessageIcon icon, const std::string& text);

private:
    // Transitions (run_states.cpp).
    void EnterTitle();
    void BeginRunning();
    void EnterDebugger();
    void LeaveDebugger();
    void ApplyDebuggerResult(const DebuggerResult& result);
    void ShowBenchmarkReport(const BenchmarkResult& result);
    // Runs `dialog` with the machine held: Running becomes Suspended while it is open, and the
    // state from before comes back after it, with pacing restarted.
    template <typename Dialog> void HoldForDialog(Dialog&& dialog);
    // Flushes what the machine captured; a failed write turns capture off and is shown.
    void FlushCapture();
    // Closes the capture file; a failed final write is shown.
    void CloseCapture();
    void CaptureWriteFailed();
    // A RAM dialog held so, acting on the request its OK made.
    template <typename Request, typename Act>
    void RunRamDialog(std::optional<Request> (Dialogs::*run)(const RamDialogFiles&, std::string&), Act act);
    void EndPass();
    LoopWait RunningTurn();
    // The cycles the machine may still run before its cycle limit; UINT64_MAX without one.
    std::uint64_t CyclesLeft() const;
    // The sound of the instructions a turn ran: rendered, recorded and played (sound.cpp).
    void SoundTurn();

    // Settings and files (simulator.cpp).
    void ApplySettings();
    bool SaveSettings();
    // The configuration dialog's work; true when the user asked for a restart.
    bool RunConfiguration();
    RamDialogFiles RamFiles() const;
    // True when `read` holds a program; otherwise the user is told why it could not be loaded.
    bool ProgramLoadedOrTold(const ProgramRead& read);

    // Drawing through the window bound to the pass, if any.
    WindowView* View() const { return pass && pass->window.view ? pass->window.view : nullptr; }
    void RefreshStatusPanel();
    void DrawTerminal(bool full);
    void DrawDebugger(const DebuggerResult& redraw);

    Clock& clock;
    MessageBoxes& messages;
    SerialPortPaths* serialPortPaths;
    ProgramFolder folder;
    std::uint16_t runningOnOs;
    ProgramFolderFiles debuggerFiles{folder};

    Computer computer;
    Settings settings;
    RunScheduler scheduler;
    Debugger debugger;
    TypedInput typed;
    std::optional<Pass> pass;

    RunState runState = RunState::Title;
    std::uint32_t titleStart = 0;
    bool restartRequested = false;
    bool restartPosted = false;
    bool loopLeft = false;
    std::string ramFileName;
    std::optional<std::string> firmwareOverride;
    std::optional<std::uint32_t> speedOverride;
    std::optional<std::uint64_t> cycleLimit;
    std::uint64_t cyclesRun = 0;
    RunLimit limitReached = RunLimit::None;
    std::uint32_t pacingStepMilliseconds = DefaultPacingStepMilliseconds;
    HostSoundOutput* soundOutput = nullptr;
    SoundOutputFeed soundFeed;
    WavRecorder wav;
    std::string wavPath;
};

} // namespace corvel
