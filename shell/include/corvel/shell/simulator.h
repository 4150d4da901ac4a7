// The simulator: one object for the whole run. It owns the computer (CPU, memory image, devices),
// the run scheduler, the debugger, the typing queue, the start-up pass and the RunState, and two
// parts by job: its files (settings, firmware, programs, states, RAM images, the capture file, what
// the command line asks of the start: Files()) and its sound (the host's sound device and the WAV
// recording: Sound()). Every command that changes the RunState is one of its methods, and
// simulator.cpp is the only file that assigns it. Host services are injected, so a test builds one
// in a line with fakes.
//
// What survives a restart lives here directly (the keyboard latch, the terminal's cursor and
// capture, the interval clocks' accumulators, the debugger, the RAM file's name); what one start-up
// pass builds belongs to its Pass (the memory image's contents, the window bound to the pass) and
// goes with it.
//
// A front end runs it like this:
//   simulator.StartupPass();            // RunState Title, settings, memory image
//   FrontPanel panel(simulator, ...);   // a window binds itself to the pass (none when headless)
//   MainLoop(simulator, eventPump);     // until Quit, the window's close or a restart
// and starts again while RestartRequested(). A run without a window gives its limits once, before
// the main loop (SetLimits).
#pragma once

#include "corvel/debugger/debugger.h"
#include "corvel/devices/computer.h"
#include "corvel/devices/host_interfaces.h"
#include "corvel/shell/debugger_files.h"
#include "corvel/shell/files.h"
#include "corvel/shell/front_end.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/run_limits.h"
#include "corvel/shell/run_state.h"
#include "corvel/shell/scheduler.h"
#include "corvel/shell/simulator_files.h"
#include "corvel/shell/simulator_sound.h"
#include "corvel/shell/startup_pass.h"
#include "corvel/shell/typed_input.h"
#include "corvel/shell/window_view.h"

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

    // ---- The parts ----------------------------------------------------------------------------

    // The files of the program folder, the settings, and what the command line asks of the start.
    SimulatorFiles& Files() { return files; }
    const SimulatorFiles& Files() const { return files; }
    // The sound device and the WAV recording.
    SimulatorSound& Sound() { return sound; }
    const SimulatorSound& Sound() const { return sound; }

    // ---- Start-up passes ----------------------------------------------------------------------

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

    // ---- The run's limits ---------------------------------------------------------------------

    // Holds the run to `limits` from now on (its pace, its cycles, where it stops), replacing any
    // given before.
    void SetLimits(const RunLimits& limits);
    // Why the main loop was left by the machine itself (see RunLimit).
    RunLimit LimitReached() const { return limitReached; }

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
    // The debugger's text view of a long result, shown while Shown() says so.
    const TextView& DebuggerLongResult() const { return debugger.LongResult(); }
    const Debugger& DebuggerState() const { return debugger; }
    // The debugger's engine, for a front end that drives it without the debugger screen (the debug
    // protocol's): its symbols, memory and registers changed while Debugging (ShowDebuggerChanges
    // after), its runs started while Debugging and handed to StartEngineRun.
    DebugEngine& Engine() { return debugger.Engine(); }
    std::uint32_t NowMilliseconds() { return clock.NowMilliseconds(); }
    // Cycles the machine ran since the simulator was made, in slices and in debugger steps.
    std::uint64_t CyclesRun() const { return cyclesRun; }

    // ---- Run states and the commands that change them ----------------------------------------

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
    // A program file the user chose in the window (dropped on it, or found with the RAM load
    // dialog's Browse button), loaded as LoadProgramOrTell does with the machine held; a raw
    // binary asks for its address first.
    void OpenProgramFile(const std::string& path);

    // A key-down not kept by the panel, with the modifiers as of its event: routed by RunState to
    // the emulated keyboard, the Pause rule or the debugger. `character` is the character the host's
    // keyboard layout made of the key (see TranslateKey), 0 for none.
    void KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers, std::uint8_t character = 0);
    // A typed character: the debugger's command line takes it while Debugging.
    void CharTyped(std::uint8_t character);
    // A whole debugger command line, as typed and submitted with Enter; only while Debugging
    // (scripts without a keyboard).
    void SubmitDebuggerLine(std::string_view line);
    // While Debugging, with a run just started in the engine (DebugEngine::StartSteps, StartGo):
    // Stepping, the run going on in stepper turns as a go or step command's does, until it ends and
    // the debugger screen comes back. Nothing otherwise.
    void StartEngineRun();
    // While Debugging: the debugger screen and the status panel show what was changed through the
    // engine.
    void ShowDebuggerChanges();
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

    // ClearRamAndReset, then the serial port closed and its line settings restored, and text still
    // waiting to be typed dropped: it belonged to the program that is gone.
    void ColdStart();
    // Shows a message under the simulator's caption.
    void ShowMessage(MessageIcon icon, const std::string& text);

private:
    // Transitions.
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
    // The screen after a program was loaded from the window.
    void ShowLoadedProgram();
    void EndPass();
    LoopWait RunningTurn();
    // The cycles the machine may still run before its cycle limit; UINT64_MAX without one.
    std::uint64_t CyclesLeft() const;
    // With exitOnStp, a processor stopped by STP ends the run (RunLimit::Stopped, the loop left);
    // true when it did.
    bool ProcessorStopped();

    // Drawing through the window bound to the pass, if any.
    WindowView* View() const { return pass && pass->window.view ? pass->window.view : nullptr; }
    void RefreshStatusPanel();
    void DrawTerminal(bool full);
    void DrawDebugger(const DebuggerResult& redraw);

    Clock& clock;
    MessageBoxes& messages;
    ProgramFolder folder;
    ProgramFolderFiles debuggerFiles{folder};

    Computer computer;
    RunScheduler scheduler;
    Debugger debugger;
    TypedInput typed;

    RunState runState = RunState::Title;
    std::uint32_t titleStart = 0;
    bool restartRequested = false;
    bool restartPosted = false;
    bool loopLeft = false;
    RunLimits limits;
    std::uint64_t cyclesRun = 0;
    RunLimit limitReached = RunLimit::None;

    SimulatorFiles files;
    SimulatorSound sound;
    std::optional<Pass> pass;
};

} // namespace corvel
