// The debugger's engine: what the debugger knows and does about the machine, apart from how it is
// shown. The debugger screen with its command table (debugger.h) is one view of it; the headless
// scripts reach it through that table, and the debug-protocol front end calls it directly. It
// never changes the run state: a caller starts a run, gives it turns, and learns from each turn
// whether the run ended and why; the shell owns the run states.
//
// What lives where:
//   - Run control (debug_engine.cpp): runs of single steps, counted (T), to a stop address (G) or
//     to the next source line (TL, NL: StartLineStep), in the turns the shell gives; each ends by
//     its count, its address, its line, a breakpoint or a pause (Esc) and says which (StopReason).
//     Step over (N) and step out (U) are further kinds of run (step_over.cpp), started beside
//     StartSteps and StartGo, with their stop tests in StopHere.
//   - The call stack (call_stack.h) and the history of executed instructions (history.h), both
//     kept from the records the stepping runs leave (core's StepHistory); free runs keep neither.
//   - The cycle counts (step_over.cpp): the total, the last run's and a stopwatch's.
//   - Breakpoints and watches (breakpoints.h): the five breakpoint ranges and the five watched
//     addresses. A run marks the enabled ranges and its stop address in the machine's StopTable,
//     which the CPU's watched run looks up before every instruction; entries that fire at full
//     speed, any number of them, will be marked there too, and a free run that stops on one will
//     ask StopHere whether the stop holds.
//   - Conditions: StopHere is where a stop's condition is to be asked, only when its address is
//     hit; the five slots have none.
//   - Symbols (symbols.h): the firmware's symbol file and the labels of loaded programs, one table
//     per start-up pass; beside them the source map (source_map.h) of the firmware's and the
//     programs' debug information (debug_info.h), which also gives their labels where no label
//     file does. The runs by source lines ask it which line each address belongs to.
//   - What steps leave behind (trace_and_profile.cpp): the trace file's lines and the opcode
//     profile.
#pragma once

#include "corvel/core/file_handle.h"
#include "corvel/debugger/breakpoints.h"
#include "corvel/debugger/call_stack.h"
#include "corvel/debugger/history.h"
#include "corvel/debugger/listing.h"
#include "corvel/debugger/source_map.h"
#include "corvel/debugger/symbols.h"
#include "corvel/debugger/watch_list.h"
#include "corvel/devices/computer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvel {

// The files of the program folder the debugger writes and reads: the trace, the profile, the
// dump, saved ranges and label files.
class DebuggerFiles {
public:
    virtual ~DebuggerFiles() = default;
    // The name a typed file name finds in the folder: the name itself when a file has it, else the
    // first in byte order of the files whose names match it without regard to letter case, else
    // the name itself (a file to be made). A name with a folder in it is never looked up.
    virtual std::string FindName(const std::string& typed) { return typed; }
    // The content of the ordinary file `name`, at most `limit` bytes; none, with `why` set, when it
    // is no ordinary file, cannot be read or is larger.
    virtual std::optional<std::string> ReadWhole(const std::string& name, std::uintmax_t limit,
                                                 std::string& why) {
        (void)name;
        (void)limit;
        why = "no such file";
        return std::nullopt;
    }
    // Replaces the file `name` with `bytes`, whole or not at all: a failure leaves an older file as
    // it was. False when it could not be written.
    virtual bool WriteWhole(const std::string& name, std::string_view bytes) = 0;
    // The file `name` opened for writing, replacing an older one; none when it cannot be opened.
    virtual FileHandle Create(const std::string& name) = 0;
};

// Why a run ended.
enum class StopReason : std::uint8_t {
    Steps,       // its count of steps was run (T, Space, N), or U's subroutine returned
    StopAddress, // PC reached the run's stop address (G addr)
    Breakpoint,  // PC, or an operand address of the instruction at PC, lies in an enabled breakpoint
    Pause,       // Pause was called (Esc, the Pause key, the Debug command)
    SourceLine,  // PC reached the next source line (TL, NL)
    Entry,       // a BP, WR or WW entry fired (DebugEngine::LastFired says which)
};

// What a turn of a run did.
struct RunTurnResult {
    std::uint64_t cycles = 0;       // machine cycles its steps took
    std::optional<StopReason> stop; // set when the run ended in this turn
};

class DebugEngine final : public BranchTest {
public:
    static constexpr const char* TraceFileName = "Trace.txt";
    static constexpr const char* ProfileFileName = "Profile.txt";

    // An engine for `computer`, writing its files through `files`; both must outlive it.
    DebugEngine(Computer& computer, DebuggerFiles& files);
    DebugEngine(const DebugEngine&) = delete;
    DebugEngine& operator=(const DebugEngine&) = delete;
    ~DebugEngine() override;

    // ---- Passes, entering and leaving

    // A start-up pass begins: any run ended, breakpoints and watches emptied, the source map
    // emptied, the symbol file at `symbolPath` read. Returns the warning to show when the file was
    // refused.
    std::optional<std::string> Startup(const std::string& symbolPath);
    // The pass ends: the symbols and the source map are let go. Call after Leave.
    void Shutdown() {
        symbols.Release();
        sources.Clear();
    }
    // The machine is halted for debugging: a run in progress ends. Before the first step the
    // previous PC is the one of the first entry.
    void Enter();
    // The machine runs again: a run in progress ends, the profile is written when steps were
    // counted since it last was, and the trace file is closed.
    void Leave();

    // ---- Run control

    // Starts a run of `count` steps (none: it ends at its first turn). The first step runs even
    // on a breakpoint.
    void StartSteps(std::uint16_t count);
    // Starts a run without a count, to `stopAddress` when given, a breakpoint or a pause. Its first
    // step runs even on a breakpoint or at the stop address.
    void StartGo(std::optional<std::uint16_t> stopAddress);
    // Starts a run of `count` steps over (N): a step is one instruction, but one that enters a
    // frame (a JSR, a BRK, an interrupt taken after it) runs on until the frame returns to where it
    // was entered, at the stack depth it was entered with; a breakpoint inside stops it as a go run.
    void StartOver(std::uint16_t count);
    // Starts a run out of the current frame (U): until an RTS or RTI leaves it, S rising to where
    // it stood before the frame was entered. With no frame known (at the top, or after a free run)
    // the frame is the stack as it stands: the first RTS or RTI that takes S above it ends the run.
    void StartOut();
    // How a run by source lines treats the calls it meets.
    enum class LineStep : std::uint8_t {
        Into, // TL: a line reached inside a called routine counts
        Over, // NL: code run inside a JSR, a BRK or an interrupt taken meanwhile does not count
    };
    // Starts a run to the next source line: it ends before the first instruction whose code
    // belongs to a line of the source map other than the one of PC (from code that belongs to no
    // line, to any line), with Over only outside the calls made since it started, at the stack
    // depth it started at or a shallower one. Code without a source line between is run through.
    // A breakpoint or a pause ends it as it ends the others; its first step runs even on a
    // breakpoint.
    void StartLineStep(LineStep how);
    // Ends the run at its next turn, without a further step; nothing when no run goes on.
    void Pause();
    // A turn of the run: up to `maxSteps` steps while it goes on and their cycles stay below
    // `cycleAllowance`. A traced or profiled run steps one instruction at a time; any other runs
    // its steps in the CPU's guarded watched run, which stops where StopHere would. Nothing happens
    // when no run goes on.
    RunTurnResult RunTurn(std::uint32_t maxSteps, std::uint64_t cycleAllowance);
    // True from the start of a run to the turn that ends it.
    bool Running() const { return running; }
    // Whether a run stops before the instruction at PC, and why: PC at the run's stop address, a
    // step over back at its return address and depth, a step out just returned out of its frame,
    // or a breakpoint hit by PC or by the operand addresses of the instruction there.
    std::optional<StopReason> StopHere() const;
    // The address of the instruction the last step ran (of the first entry before any step).
    std::uint16_t PreviousPc() const { return previousPC; }
    // Why the last run of this pass ended; none before one has.
    std::optional<StopReason> LastStop() const { return lastStop; }

    // ---- What the stepping runs followed (call_stack.h, history.h)

    // The frames the stepping runs entered and have not left, outermost first. Emptied when the
    // machine ran outside them (a free run since the last step) and at a start-up pass.
    const std::vector<CallFrame>& CallFrames() const { return callStack.Frames(); }
    const InstructionHistory& History() const { return history; }

    // ---- Cycles (step_over.cpp)

    struct CycleCounts {
        std::uint64_t total = 0;     // every cycle the machine has run
        std::uint64_t lastRun = 0;   // since the machine last started running from a halt: a run
                                     // of steps or a free run, up to now
        std::uint64_t stopwatch = 0; // since the stopwatch was started (a start-up pass, or R)
    };
    CycleCounts Cycles() const;
    void RestartStopwatch();

    // ---- The machine changed while it stands halted (between turns, no run going on)

    enum class Register : std::uint8_t { A, X, Y, S, P, PC };
    // Sets one register as R does: A, X, Y and P take the low byte of `value`, S its low byte in
    // page 1, PC all of it.
    void SetRegister(Register which, std::uint16_t value);
    // Stores `bytes` from `address` upward straight into the memory image, as EM does: no device
    // handler runs, and the firmware range and the image under the device page take them too.
    // Bytes that would lie past 0xFFFF are left out; returns how many were stored.
    std::size_t WriteMemory(std::uint16_t address, std::span<const std::uint8_t> bytes);

    // ---- Breakpoints and watches, emptied at every start-up pass

    Breakpoints& BreakpointSlots() { return breakpoints; }
    const Breakpoints& BreakpointSlots() const { return breakpoints; }
    Watches& WatchSlots() { return watches; }
    const Watches& WatchSlots() const { return watches; }

    // ---- BP, WR and WW entries, firing wherever the machine runs, emptied at every start-up pass

    // Makes an entry (its condition read now, names looked up in the symbols): its number, or the
    // condition's fault with its position in the condition text.
    EntryAdded AddEntry(const EntryRequest& request) { return entries.Add(request, symbols); }
    // Removes entry `number`; false when there is none.
    bool RemoveEntry(int number) { return entries.Remove(number); }
    // Every entry with its condition and hit count.
    const std::vector<WatchEntry>& Entries() const { return entries.Entries(); }
    // The entry that stopped the machine last (a stepping run ended by StopReason::Entry, or a
    // free run the shell stopped), with a watch's address and value.
    const std::optional<EntryFired>& LastFired() const { return entries.LastFired(); }
    // The list itself, for the free run's scheduler and the debugger's commands.
    WatchList& EntryList() { return entries; }
    const WatchList& EntryList() const { return entries; }

    // ---- Symbols, one table per start-up pass

    const SymbolTable& Symbols() const { return symbols; }
    // The labels of a program loaded in this pass join the firmware's symbols until the pass ends.
    void AddSymbols(const SymbolTable& more) { symbols.Merge(more); }

    // ---- Source positions, one map per start-up pass

    const SourceMap& Sources() const { return sources; }
    // Reads the debug information file at `path` (ld65 --dbgfile): its source lines join the map
    // and, with `withLabels`, its labels join the symbols, until the pass ends. Returns the warning
    // to show when the file was refused (nothing of it is used then); none when it was read or is
    // not there.
    std::optional<std::string> LoadDebugInfo(const std::string& path, bool withLabels);

    // ---- The trace and the profile (trace_and_profile.cpp)

    // Closes the trace file, then opens the file `name` as the new one: from the next step on, a
    // line for every step until the debugger is left. A file that cannot be opened traces nothing.
    void OpenTrace(const std::string& name);
    // Counting starts afresh for the profile written when the debugger is left.
    void StartProfile();
    // The steps run of each opcode since the profile was last written.
    const std::array<std::uint32_t, 256>& ProfileCounts() const { return profileCounts; }

    // ---- The listing's look at a branch

    // Runs the branch at PC for its answer, with no interrupt entry after it, and puts the machine
    // back as it was. The look counts as a debugger step: the profile and the last step's cycles
    // keep what it counted.
    bool BranchTaken(std::uint16_t target) override;
    // The same look, leaving the counts as they were (for a last look at the end of a pass).
    BranchTest& QuietBranchTest() { return quietBranches; }

private:
    class QuietBranches final : public BranchTest {
    public:
        explicit QuietBranches(DebugEngine& looking) : engine(looking) {}
        bool BranchTaken(std::uint16_t target) override;

    private:
        DebugEngine& engine;
    };

    enum class RunKind : std::uint8_t { Steps, Go, Over, Out };
    // Where a step over's frame returns to, and the stack depth it returns with.
    struct OverReturn {
        std::uint16_t address = 0;
        std::uint16_t depth = 0;
    };

    void StartRun();
    // No run goes on, and none of a run's settings are left.
    void DropRun();
    // After a step of a run over calls: a JSR, a BRK or an interrupt entry opens a call, which the
    // stack's return to the depth before it closes.
    void FollowCalls(std::uint8_t opcode, std::uint16_t stackBefore);
    // One instruction taken alone, with its history records.
    void RecordedStep();
    // The records the last steps left: into the history and the call stack.
    void TakeRecords();
    // The steps between turns ran outside the engine: the history marks the gap, the frames are
    // gone.
    void NoteUnrecordedRun();
    // The machine's stop table holds the enabled breakpoints (code and data) and the run's stop
    // address, for the steps the CPU runs in a batch.
    void FillStops();
    // One instruction, counted in the profile; false when a device handler failed in it.
    bool GuardedStep();
    // Whether an entry fired at the end of a batch or a step: a watched access, or with
    // `codeHit` a breakpoint at PC. A breakpoint whose condition is false there is passed by
    // taking the next step alone.
    bool EntryFires(bool codeHit);
    void WriteTraceLine();
    void WriteProfile();

    Machine& machine;
    DebuggerFiles& files;

    SymbolTable symbols;
    SourceMap sources;
    Breakpoints breakpoints;
    Watches watches;
    WatchList entries;
    std::uint64_t entriesMarked = 0; // the entries' version the stop table holds

    bool running = false;
    RunKind runKind = RunKind::Steps;
    std::optional<OverReturn> overReturn;  // a step over inside the frame it entered
    std::optional<std::uint16_t> outDepth; // a step out: the S its frame returns with
    std::int64_t stepsRemaining = 0;       // -1: without limit
    std::optional<std::uint16_t> runToAddress;
    std::optional<LineStep> lineStep;           // a run by source lines
    std::optional<SourceLine> lineStepFrom;     // the line it leaves; none from code without one
    std::optional<std::uint16_t> openCallFloor; // with Over: S before the open call, while one is open
    std::optional<StopReason> runEnd;           // why the run ends, once known
    std::optional<StopReason> lastStop;
    bool firstStepOfRun = false;
    bool stopsFilled = false;
    std::uint16_t previousPC = 0;
    bool previousPcKnown = false; // a step was made or the debugger entered
    std::uint32_t lastCycles = 0;

    std::unique_ptr<StepHistory> stepRecords = std::make_unique<StepHistory>();
    InstructionHistory history;
    CallStack callStack;
    std::uint64_t cyclesRecorded = UINT64_MAX; // the machine's count after the engine's last step
    std::uint64_t runStart = 0;
    std::uint64_t stopwatchStart = 0;

    std::array<std::uint32_t, 256> profileCounts{};
    bool profilingOn = false;
    bool countedSinceWrite = false;
    FileHandle traceFile;
    std::string traceLine;
    QuietBranches quietBranches{*this};
};

} // namespace corvel
