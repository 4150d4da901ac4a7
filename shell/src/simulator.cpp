// The simulator: its start-up passes, the run's limits, and every change of the RunState with the
// commands that make them. This is the only file that assigns the RunState; each transition does
// what goes with it (pacing, the terminal, the status panel):
//
// clang-format off
//   from                 event                           to          also
//   any                  a start-up pass begins          Title       TitleStart = clock
//   Title                time-out (> 4500 ms)            Running     pacing, terminal in full, status
//   Title, Suspended     Run                             Running     as the time-out
//   Running              Run                             Running     cold start first
//   Debugging, Stepping  Run                             Running     the debugger left first
//   Running, Suspended   Pause                           the other   status, terminal in full
//   Stepping             Pause, Esc, Debug               Debugging   at the next stepper turn
//   Title                Debug                           Debugging   cold start first, unless a
//                                                                    program or state was loaded
//   Running, Suspended   Debug                           Debugging   the debugger screen
//   Debugging            Debug, or Esc in the debugger   Running     as Run
//   Running              a dialog, the restart question  Suspended   while it is open, then as before
//   Running              the benchmark report            Suspended   while it is open, then Running
//   Debugging            go, step, trace, an engine run  Stepping
//   Stepping             the stepping run ends           Debugging   debugger screen, status
// clang-format on
#include "corvel/shell/simulator.h"

#include "corvel/debugger/debug_info.h"
#include "corvel/debugger/symbols.h"

#include <algorithm>

namespace corvel {

Simulator::Simulator(const SimulatorHost& host, ProgramFolder programFolder, std::uint16_t hostRunningOnOs)
    : clock(host.clock), messages(host.messages), folder(std::move(programFolder)), computer(host.devices),
      scheduler(computer.machine, host.clock), debugger(computer, debuggerFiles),
      files(folder, hostRunningOnOs, host.messages, host.serialPortPaths, computer, scheduler, debugger,
            typed),
      sound(computer, scheduler, runState, host.messages) {
    scheduler.entries = &debugger.Engine().EntryList();
}

StartupPassResult Simulator::StartupPass() {
    if (pass) EndPass();
    restartRequested = false;
    loopLeft = false;
    limitReached = RunLimit::None;
    EnterTitle();

    StartupPassResult result = files.ReadSettingsFile();

    const std::string symbolPath = SymbolFilePath(files.FirmwarePath());
    if (const auto refused = debugger.Startup(symbolPath)) {
        // The file too large for a symbol file is named; the other two warnings stand as they are.
        ShowMessage(MessageIcon::Warning,
                    *refused == SymbolsTooLargeMessage ? symbolPath + ": " + *refused : *refused);
    }
    // The firmware's debug information places its source lines, and names it without a symbol file.
    if (const auto refused = debugger.Engine().LoadDebugInfo(DebugInfoFilePath(files.FirmwarePath()),
                                                             debugger.Symbols().Count() == 0))
        ShowMessage(MessageIcon::Warning, *refused);

    pass.emplace(computer.machine);
    files.PassBegins();
    result.firmware = LoadMemoryImage(computer.machine, files.FirmwarePath());
    if (!result.firmware.firmwareOpened) ShowMessage(MessageIcon::Error, FallbackFirmwareMessage);

    computer.terminal.TerminalInit();
    return result;
}

void Simulator::AttachWindow(const WindowBinding& binding) {
    if (pass) pass->window = binding;
}

void Simulator::DetachWindow(const WindowView& view) {
    // Views are compared by address, so a view that has already been replaced cannot detach its
    // successor.
    if (WindowAttached(view)) pass->window = WindowBinding{};
}

bool Simulator::WindowAttached(const WindowView& view) const {
    return pass && pass->window.view == &view;
}

// Also runs without a pass: resetting an empty `pass` has no effect, but the debugger and the
// serial port are still shut down.
void Simulator::EndPass() {
    debugger.Shutdown();
    computer.serial.SerialShutdown();
    pass.reset(); // the memory image is emptied and the window let go
    loopLeft = true;
}

void Simulator::SetLimits(const RunLimits& given) {
    limits = given;
    if (limits.pacingStepMilliseconds == 0) limits.pacingStepMilliseconds = 1;
    scheduler.stopBefore = limits.stopBefore;
    scheduler.unpaced = limits.unpaced;
    files.OverrideSpeed(limits.speed);
}

void Simulator::ColdStart() {
    typed.Clear();
    ClearRamAndReset(computer.machine);
    computer.serial.SerialReset();
}

// Uses the host's messages and not the window's dialogs, so StartupPass can report before `pass`
// exists.
void Simulator::ShowMessage(MessageIcon icon, const std::string& text) {
    messages.ShowMessage(icon, SimulatorCaption, text);
}

// ---- Run states -------------------------------------------------------------------------------

void Simulator::EnterTitle() {
    runState = RunState::Title;
    titleStart = clock.NowMilliseconds();
}

bool Simulator::CheckTitleTimeout() {
    if (runState != RunState::Title || !pass) return false;
    const auto sinceTitle = static_cast<std::int32_t>(clock.NowMilliseconds() - titleStart);
    // The absolute difference, so a clock that stepped back cannot hold the title for ever.
    const std::uint32_t distance =
        sinceTitle < 0 ? 0u - static_cast<std::uint32_t>(sinceTitle) : static_cast<std::uint32_t>(sinceTitle);
    if (distance <= TitleMilliseconds) return false;
    BeginRunning();
    return true;
}

void Simulator::EndTitle() {
    if (runState == RunState::Title && pass) BeginRunning();
}

void Simulator::BeginRunning() {
    runState = RunState::Running;
    scheduler.ResetPacing();
    DrawTerminal(true);
    RefreshStatusPanel();
}

// ---- The main loop's turn ---------------------------------------------------------------------

LoopWait Simulator::Turn() {
    if (restartPosted) {
        restartPosted = false;
        HandleRestartRequest();
    }
    if (loopLeft) return LoopWait::Now();
    if (runState == RunState::Title) CheckTitleTimeout();
    if (runState != RunState::Running && runState != RunState::Stepping)
        return LoopWait::Until(clock.NowMilliseconds() + IdleWakeMilliseconds);
    if (CyclesLeft() == 0) {
        limitReached = RunLimit::Cycles;
        LeaveLoop();
        return LoopWait::Now();
    }
    if (runState == RunState::Running) return RunningTurn();
    StepperTurn();
    return LoopWait::Now();
}

std::uint64_t Simulator::CyclesLeft() const {
    if (!limits.cycles) return UINT64_MAX;
    // The last instruction before the limit may run past it.
    return cyclesRun < *limits.cycles ? *limits.cycles - cyclesRun : 0;
}

LoopWait Simulator::RunningTurn() {
    typed.Feed(computer.keyboard.latch);
    std::uint64_t allowance = CyclesLeft();
    if (!typed.Empty()) allowance = std::min(allowance, TypingSliceCycles);
    const SliceResult slice = RunSlice(allowance);
    if (ProcessorStopped()) return LoopWait::Now();
    switch (slice.end) {
    case SliceEnd::AheadOfRealTime: {
        // Typed input waiting keeps steps of one millisecond, for a quick pace.
        const std::uint32_t step = typed.Empty() ? limits.pacingStepMilliseconds : 1;
        return LoopWait::Until(slice.resumeAtMilliseconds + (step - 1));
    }
    case SliceEnd::NoBudget: return LoopWait::Until(clock.NowMilliseconds() + IdleWakeMilliseconds);
    case SliceEnd::StopReached:
        if (scheduler.debugAt == computer.machine.state.PC) {
            scheduler.debugAt.reset();
            Debug();
        } else {
            limitReached = scheduler.stopBefore.address == computer.machine.state.PC ? RunLimit::StopAddress
                                                                                     : RunLimit::Brk;
            LeaveLoop();
        }
        break;
    case SliceEnd::EntryFired:
        // As the Debug command enters it; the debugger's command area says which entry fired.
        EnterDebugger();
        RefreshStatusPanel();
        break;
    case SliceEnd::BudgetSpent:
    case SliceEnd::AllowanceSpent: break;
    }
    return LoopWait::Now();
}

bool Simulator::ProcessorStopped() {
    if (!limits.exitOnStp || !computer.machine.state.stopped) return false;
    limitReached = RunLimit::Stopped;
    LeaveLoop();
    return true;
}

SliceResult Simulator::RunSlice(std::uint64_t cycleAllowance) {
    if (!pass) return SliceResult{SliceEnd::NoBudget, 0, 0, 0, std::nullopt};
    // The bell is in the signal only while a heard slice runs: an instruction run anywhere else
    // (a single step in the debugger) rings the host's beep.
    computer.speaker.bellInSignal = sound.Audible();
    const SliceResult result = scheduler.RunSlice(cycleAllowance);
    computer.speaker.bellInSignal = false;
    cyclesRun += result.cycles;
    sound.AfterTurn();
    if (result.benchmark) ShowBenchmarkReport(*result.benchmark);
    if (WindowView* view = View()) view->RefreshStatusPanel(true);
    if (computer.terminal.screenDirty) DrawTerminal(false);
    FlushCapture();
    computer.serial.SerialFlushWrites();
    computer.serial.SerialIdleCheck(result.cycles);
    return result;
}

void Simulator::FlushCapture() {
    // Once per slice, so a reader following the file sees the terminal as it goes.
    if (!computer.terminal.FlushCapture()) CaptureWriteFailed();
}

void Simulator::CloseCapture() {
    if (!computer.terminal.CloseCapture()) CaptureWriteFailed();
}

void Simulator::CaptureWriteFailed() {
    computer.terminal.CloseCapture();
    // The machine is held while the box is open, as for every box of the shell.
    HoldForDialog([this] { ShowMessage(MessageIcon::Error, CaptureWriteFailureMessage); });
}

void Simulator::ShowBenchmarkReport(const BenchmarkResult& benchmark) {
    // The machine stands still while the box is open: pacing starts again from its closing.
    HoldForDialog([this, &benchmark] {
        messages.ShowMessage(MessageIcon::Information, BenchmarkCaption, BenchmarkReportText(benchmark));
    });
}

void Simulator::StepperTurn() {
    if (!pass || runState != RunState::Stepping) return;
    // Keys typed or pasted reach the machine while a run goes on.
    typed.Feed(computer.keyboard.latch);
    const std::uint32_t start = clock.NowMilliseconds();
    for (std::uint32_t burst = 0; burst < StepperBurstsPerTurn; ++burst) {
        const DebuggerResult result = debugger.StepperTurn(StepperBurstSteps, CyclesLeft());
        cyclesRun += result.cycles;
        ApplyDebuggerResult(result);
        if (runState != RunState::Stepping || CyclesLeft() == 0 ||
            (limits.exitOnStp && computer.machine.state.stopped) ||
            clock.NowMilliseconds() - start >= StepperTurnMilliseconds)
            break;
    }
    FlushCapture();
    computer.serial.SerialFlushWrites();
    sound.AfterTurn();
    if (ProcessorStopped() || runState != RunState::Stepping) return;
    // The terminal follows the machine's output, the status panel its registers.
    if (debugger.OutputInView() && computer.terminal.screenDirty) DrawTerminal(false);
    if (WindowView* view = View()) view->RefreshStatusPanel(true);
}

// ---- The panel commands -----------------------------------------------------------------------

void Simulator::Run() {
    if (!pass) return;
    if (runState == RunState::Running) ColdStart();
    if (runState == RunState::Debugging || runState == RunState::Stepping) LeaveDebugger();
    BeginRunning();
}

void Simulator::PullIrq() {
    if (pass) computer.machine.state.irqLine = 0;
}

void Simulator::PullNmi() {
    if (pass) computer.machine.state.nmiLine = 0;
}

void Simulator::Reset() {
    if (!pass) return;
    computer.machine.ResetMachine();
    RefreshStatusPanel();
    scheduler.ResetPacing();
}

template <typename Dialog> void Simulator::HoldForDialog(Dialog&& dialog) {
    if (!pass) return;
    const RunState remembered = runState;
    if (remembered == RunState::Running) runState = RunState::Suspended;
    RefreshStatusPanel();
    dialog();
    runState = remembered;
    RefreshStatusPanel();
    scheduler.ResetPacing();
}

void Simulator::LoadRamDialog() {
    bool programLoaded = false;
    HoldForDialog([this, &programLoaded] {
        if (Dialogs* dialogs = pass->window.dialogs) programLoaded = files.RunRamLoadDialog(*dialogs);
    });
    if (programLoaded) ShowLoadedProgram();
}

void Simulator::OpenProgramFile(const std::string& path) {
    bool loaded = false;
    HoldForDialog([this, &path, &loaded] { loaded = files.LoadChosenProgram(path, pass->window.dialogs); });
    if (loaded) ShowLoadedProgram();
}

void Simulator::ShowLoadedProgram() {
    // The debugger's listing and panels show the new bytes; the terminal is the program's to change.
    if (runState == RunState::Debugging) DrawDebugger(DebuggerResult{{}, DebuggerRedraw::ScreenAndPanels});
}

void Simulator::SaveRamDialog() {
    HoldForDialog([this] {
        if (Dialogs* dialogs = pass->window.dialogs) files.RunRamSaveDialog(*dialogs);
    });
}

void Simulator::Setup() {
    bool restart = false;
    HoldForDialog([this, &restart] {
        Dialogs* dialogs = pass->window.dialogs;
        restart = dialogs && files.RunConfiguration(*dialogs);
    });
    if (restart) PostRestartRequest();
}

void Simulator::ToggleCapture() {
    if (!pass) return;
    Terminal& terminal = computer.terminal;
    if (terminal.CaptureState == Capture::Off) {
        // No suspension and no pacing restart: the machine catches up the time the dialog was open.
        terminal.CaptureState = Capture::On;
        Dialogs* dialogs = pass->window.dialogs;
        const auto answer = dialogs ? dialogs->RunCaptureDialog(terminal.CaptureFileName) : std::nullopt;
        const auto name = answer ? PlanCapture(*answer) : std::nullopt;
        if (!name || !files.OpenCapture(*name)) terminal.CaptureState = Capture::Off;
    } else {
        CloseCapture();
    }
    // The light shows the outcome at once, also while no slice runs to refresh it.
    RefreshStatusPanel();
}

void Simulator::Debug() {
    if (!pass) return;
    // A program named on the command line or dropped on the title survives the cold start.
    if (runState == RunState::Title && !files.MachinePrepared()) ColdStart();
    if (runState == RunState::Stepping)
        ApplyDebuggerResult(debugger.KeyDown(vk::Escape, {}));
    else if (runState == RunState::Debugging)
        Run();
    else
        EnterDebugger();
    RefreshStatusPanel();
}

void Simulator::SaveStateDialog() {
    HoldForDialog([this] {
        Dialogs* dialogs = pass->window.dialogs;
        const auto path = dialogs ? dialogs->RunStateFileDialog(true, folder.Path()) : std::nullopt;
        if (path) files.SaveStateFile(*path);
    });
}

void Simulator::RestoreStateDialog() {
    bool restored = false;
    HoldForDialog([this, &restored] {
        Dialogs* dialogs = pass->window.dialogs;
        const auto path = dialogs ? dialogs->RunStateFileDialog(false, folder.Path()) : std::nullopt;
        restored = path && files.RestoreStateFile(*path);
    });
    if (!restored) return;
    // The screen shows the machine as it was saved.
    if (runState == RunState::Debugging)
        DrawDebugger(DebuggerResult{{}, DebuggerRedraw::ScreenAndPanels});
    else if (runState != RunState::Title)
        DrawTerminal(true);
}

void Simulator::Help() {
    if (!pass) return;
    if (pass->window.help) pass->window.help->OpenHelp();
    pass->helpOpened = true;
}

void Simulator::Quit() {
    if (!pass) return;
    if (pass->helpOpened && pass->window.help) pass->window.help->CloseHelp();
    if (computer.terminal.CaptureState != Capture::Off) CloseCapture();
    EndPass();
}

void Simulator::WindowClosed() {
    if (!pass) return;
    if (pass->helpOpened && pass->window.help) pass->window.help->CloseHelp();
    // An open capture file stays open: after a restart the output goes on into it.
    EndPass();
}

void Simulator::EndRun() {
    if (pass) EndPass();
    loopLeft = true;
}

void Simulator::HandleRestartRequest() {
    if (!pass) return;
    const RunState remembered = runState;
    if (remembered != RunState::Title) {
        if (remembered == RunState::Running) runState = RunState::Suspended;
        RefreshStatusPanel();
        if (!messages.AskYesNo(ConfigurationCaption, RestartWarning)) {
            runState = remembered;
            RefreshStatusPanel();
            return;
        }
    }
    restartRequested = true;
    WindowClosed();
}

// ---- Keys and the debugger --------------------------------------------------------------------

void Simulator::KeyDown(int virtualKey, bool extended, const KeyModifiers& modifiers,
                        std::uint8_t character) {
    if (!pass) return;
    switch (RouteKey(runState, virtualKey)) {
    case KeyRoute::Dropped: break;
    case KeyRoute::CapsLock:
        // The keyboard keeps its own idea of the lock; it follows the key in every state.
        computer.keyboard.KeyDown(virtualKey, false, modifiers);
        break;
    case KeyRoute::Keyboard: computer.keyboard.KeyDown(virtualKey, extended, modifiers, character); break;
    case KeyRoute::Debugger: ApplyDebuggerResult(debugger.KeyDown(virtualKey, modifiers)); break;
    case KeyRoute::Pause:
        if (runState == RunState::Suspended) {
            runState = RunState::Running;
            scheduler.ResetPacing();
        } else if (runState == RunState::Running) {
            runState = RunState::Suspended;
        } else if (runState == RunState::Stepping) {
            ApplyDebuggerResult(debugger.KeyDown(vk::Escape, modifiers));
        }
        RefreshStatusPanel();
        // A stepping run keeps its screen until it ends at the next stepper turn.
        if (runState == RunState::Running || runState == RunState::Suspended) DrawTerminal(true);
        break;
    }
}

void Simulator::CharTyped(std::uint8_t character) {
    if (pass && runState == RunState::Debugging) ApplyDebuggerResult(debugger.CharTyped(character));
}

void Simulator::SubmitDebuggerLine(std::string_view line) {
    if (pass && runState == RunState::Debugging) ApplyDebuggerResult(debugger.Submit(line));
}

void Simulator::StartEngineRun() {
    if (pass && runState == RunState::Debugging && debugger.Stepping())
        ApplyDebuggerResult(DebuggerResult{DebuggerRequest::StartStepping});
}

void Simulator::ShowDebuggerChanges() {
    if (pass && runState == RunState::Debugging) ApplyDebuggerResult(debugger.MachineChanged());
}

void Simulator::EnterDebugger() {
    runState = RunState::Debugging;
    DrawDebugger(debugger.Enter());
}

void Simulator::LeaveDebugger() {
    debugger.Leave();
    // The machine goes on from where it stood: a breakpoint there lets the first instruction run.
    scheduler.passOnceAt = computer.machine.state.PC;
}

void Simulator::ApplyDebuggerResult(const DebuggerResult& result) {
    switch (result.request) {
    case DebuggerRequest::None: break;
    case DebuggerRequest::Leave:
        LeaveDebugger();
        BeginRunning();
        return;
    case DebuggerRequest::StartStepping: runState = RunState::Stepping; break;
    case DebuggerRequest::StopStepping: runState = RunState::Debugging; break;
    }
    DrawDebugger(result);
    // Commands change registers; the status panel shows them.
    if (result.request != DebuggerRequest::None || result.redraw == DebuggerRedraw::Screen ||
        result.redraw == DebuggerRedraw::ScreenAndPanels)
        RefreshStatusPanel();
}

// ---- What the window shows after a transition or a slice --------------------------------------

void Simulator::RefreshStatusPanel() {
    if (WindowView* view = View()) view->RefreshStatusPanel(false);
}

void Simulator::DrawTerminal(bool full) {
    if (WindowView* view = View())
        view->DrawTerminal(computer.terminal, full, runState == RunState::Stepping);
    computer.terminal.MarkPainted();
}

void Simulator::DrawDebugger(const DebuggerResult& redraw) {
    if (redraw.redraw == DebuggerRedraw::Nothing) return;
    if (redraw.redraw == DebuggerRedraw::Terminal) return DrawTerminal(true);
    WindowView* view = View();
    if (!view) return;
    if (redraw.redraw == DebuggerRedraw::TextView) {
        DrawTextView(view->ScreenArea(), debugger.LongResult());
        return view->ScreenAreaChanged();
    }
    const DebuggerScreen& model = debugger.Screen();
    if (redraw.redraw == DebuggerRedraw::CommandLines) {
        for (int line = redraw.commandLines - 1; line >= 0; --line)
            DrawCommandLine(view->ScreenArea(), model, static_cast<std::size_t>(line));
    } else {
        DrawDebuggerScreen(view->ScreenArea(), model, redraw.redraw == DebuggerRedraw::ScreenAndPanels);
    }
    view->ScreenAreaChanged();
}

} // namespace corvel
