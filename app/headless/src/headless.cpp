// The headless run: options, the start-up pass, and the events of the shared main loop: standard
// input typed into the keyboard, terminal output printed, and a wait (instead of spinning) whenever
// the machine is ahead of real time.
#include "corvel/headless/headless.h"

#include "corvel/core/text.h"
#include "corvel/devices/keys.h"
#include "corvel/host/hosted_simulator.h"
#include "corvel/shell/main_loop.h"
#include "corvel/shell/simulator.h"
#include "posix_host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

namespace {

constexpr const char* VersionText = "corvel " CORVEL_VERSION_TEXT "\n";
// What follows the message about a wrong command line.
constexpr const char* HelpHint = "Run corvel --headless --help for the options.\n";
// How much typed-ahead input is held before standard input is left unread.
constexpr std::size_t InputBufferLimit = 1 << 16;

// The registers on one line: "PC=E0A2 A=0D X=00 Y=02 S=01FB P=20 ..R..... cycles=998002".
std::string RegisterLine(const Simulator& simulator, std::uint64_t cycles) {
    const MachineState& state = simulator.Registers();
    std::string flags;
    AppendFlags(flags, state.P);
    return "PC=" + Hex(state.PC, 4) + " A=" + Hex(state.A, 2) + " X=" + Hex(state.X, 2) +
           " Y=" + Hex(state.Y, 2) + " S=" + Hex(state.S, 4) + " P=" + Hex(state.P, 2) + " " + flags +
           " cycles=" + std::to_string(cycles) + "\n";
}

// The 24 rows (trailing blanks dropped) and the registers, for scripts and tests.
std::string ScreenDump(const Simulator& simulator, std::uint64_t cycles) {
    std::string dump = "--- screen ---\n";
    for (int row = 0; row < Terminal::VisibleRows; ++row) {
        std::string_view text = simulator.TerminalScreen().RowText(row);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        dump.append(text).append("\n");
    }
    return dump + "--- registers ---\n" + RegisterLine(simulator, cycles);
}

// The debugger screen as text between its marker lines.
std::string DebuggerDump(const DebuggerScreen& screen) {
    return "--- debugger ---\n" + DebuggerScreenText(screen) + "--- end ---\n";
}

// Debugger command lines, read one at a time from a file, a FIFO or standard input when the
// debugger is ready for the next, so an interactive user sees each command's effect before typing
// the next. The input line holds 68 characters; a line is kept to RawLineLimit bytes, which is more
// than typing it could put there, and the rest of it is read and left out, so input without line
// ends costs no more memory, and no more time than its reading.
class CommandLines {
public:
    static constexpr std::size_t RawLineLimit = 4096;
    // Bytes read in one call without a line end before the call returns (Busy), so that a stream
    // of bytes without line ends still lets the run look at its stop signals.
    static constexpr std::size_t ReadLimit = 1 << 16;

    // Lines from `descriptor` (-1 for none), closed at the end when `owned`.
    CommandLines(int inputDescriptor, bool owned) : descriptor(inputDescriptor), ownsDescriptor(owned) {}
    ~CommandLines() {
        if (ownsDescriptor && descriptor >= 0) ::close(descriptor);
    }
    CommandLines(const CommandLines&) = delete;
    CommandLines& operator=(const CommandLines&) = delete;

    // The next line without its line end, its first RawLineLimit bytes. None at the end of the
    // input, and also, with the input not yet ended: when `timeoutMilliseconds` passed (-1 waits
    // for ever), a signal came, or ReadLimit bytes came without a line end (Busy()).
    std::optional<std::string> Next(int timeoutMilliseconds) {
        busy = false;
        std::size_t readNow = 0;
        while (true) {
            if (auto complete = TakeLine()) return complete;
            if (Ended()) {
                if (line.empty() && !lineCut) return std::nullopt;
                return Finish(); // the last line, without its line end
            }
            if (readNow >= ReadLimit) {
                busy = true;
                return std::nullopt;
            }
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, timeoutMilliseconds) <= 0) return std::nullopt;
            char bytes[4096];
            const ssize_t count = ::read(descriptor, bytes, sizeof bytes);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
            if (count < 0) readError = errno;
            if (count <= 0) {
                ended = true;
                continue;
            }
            unread.assign(bytes, static_cast<std::size_t>(count));
            unreadAt = 0;
            readNow += static_cast<std::size_t>(count);
        }
    }
    bool Ended() const { return ended || descriptor < 0; }
    // The last Next returned without a line only because bytes kept coming without a line end.
    bool Busy() const { return busy; }
    // The number of the line Next returned last, counted from 1.
    std::size_t LineNumber() const { return lineNumber; }
    // The error number of a read that failed, which ended the input; 0 when none did.
    int ReadError() const { return readError; }
    // The line Next returned last was longer than RawLineLimit bytes.
    bool LastCut() const { return lastCut; }

private:
    // Moves bytes from `unread` into the line being read; the line once its end has come.
    std::optional<std::string> TakeLine() {
        const std::size_t end = unread.find('\n', unreadAt);
        const std::string_view part = std::string_view(unread).substr(unreadAt, end - unreadAt);
        const std::size_t room = RawLineLimit - std::min(RawLineLimit, line.size());
        line.append(part.substr(0, room));
        lineCut = lineCut || part.size() > room;
        if (end == std::string::npos) {
            unread.clear();
            unreadAt = 0;
            return std::nullopt;
        }
        unreadAt = end + 1;
        return Finish();
    }
    std::string Finish() {
        std::string complete = std::move(line);
        line.clear();
        lastCut = lineCut;
        lineCut = false;
        if (!complete.empty() && complete.back() == '\r') complete.pop_back();
        ++lineNumber;
        return complete;
    }

    int descriptor;
    bool ownsDescriptor;
    std::string unread; // read; looked at up to unreadAt
    std::size_t unreadAt = 0;
    std::string line; // the line being read, at most RawLineLimit bytes of it
    bool lineCut = false;
    bool lastCut = false;
    bool ended = false;
    bool busy = false;
    int readError = 0;
    std::size_t lineNumber = 0;
};

// Opens the debugger command file at `path` for reading without waiting: an ordinary file, or a FIFO
// (another program may feed the lines; the run waits for them in its loop, where signals are
// heard, not in the open). Anything else (a folder, a device) is refused with `why`; -1 then.
int OpenCommandFile(const std::string& path, std::string& why) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = errno == ENOENT ? "no such file" : std::strerror(errno);
        return -1;
    }
    const auto usable = [](const struct stat& file) {
        return S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode);
    };
    why = S_ISDIR(status.st_mode) ? "it is a folder" : "it is neither an ordinary file nor a FIFO";
    if (!usable(status)) return -1;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (::fstat(descriptor, &status) != 0 || !usable(status)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A debugger script: its command lines, where they come from, and whether the screen is printed
// after the last.
struct DebugScript {
    DebugScript(int descriptor, bool owned, bool dump, std::string source)
        : lines(descriptor, owned), dumpScreen(dump), name(std::move(source)) {}
    CommandLines lines;
    bool dumpScreen;
    std::string name; // the file as the command line named it, or "standard input"
    bool finished = false;
};

// Standard input read ahead without waiting, on its way to the keyboard as typed characters.
class StandardInput {
public:
    StandardInput(int inputDescriptor, Simulator& typist)
        : descriptor(inputDescriptor), simulator(typist), ended(inputDescriptor < 0) {}

    // True while more input may be read (not at its end, the typing queue not full).
    bool WantsInput() const { return !ended && simulator.TypingPending() < InputBufferLimit; }
    int Descriptor() const { return descriptor; }

    // Types what standard input has ready, without waiting.
    void ReadReady() {
        while (WantsInput()) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) return;
            if (ready.revents & POLLNVAL) {
                ended = true; // no standard input at all
                return;
            }
            if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
            char bytes[4096];
            const ssize_t count = ::read(descriptor, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) return;
            if (count <= 0) {
                ended = true; // the end of input does not end the run
                return;
            }
            simulator.Type(std::string_view(bytes, static_cast<std::size_t>(count)));
        }
    }

private:
    int descriptor;
    Simulator& simulator;
    bool ended;
};

// The headless run's events: standard input typed into the machine, terminal output written out
// after each turn, and the run's limits and stop signals; between turns it sleeps until the turn's
// wake time, input or a signal.
class HeadlessEvents final : public EventPump {
public:
    HeadlessEvents(Simulator& run, MonotonicClock& runClock, StandardInput& standardInput,
                   const HeadlessStreams& streams, std::optional<std::uint32_t> endMilliseconds,
                   DebugScript* debugScript)
        : simulator(run), clock(runClock), input(standardInput), output(streams.output),
          errors(streams.errors), runEnd(endMilliseconds), script(debugScript) {
        simulator.SetTerminalOutput(
            [this](std::uint8_t byte) { pending.push_back(static_cast<char>(byte & 0x7F)); });
    }
    ~HeadlessEvents() override { simulator.SetTerminalOutput(nullptr); }
    HeadlessEvents(const HeadlessEvents&) = delete;
    HeadlessEvents& operator=(const HeadlessEvents&) = delete;

    void HandleEvents(const LoopWait& wait) override {
        WriteOutput();
        WriteLongResult();
        if (StopDue()) return simulator.LeaveLoop();
        // A command line given to the debugger is the event of this turn: no waiting after it.
        if (AdvanceScript()) return WriteLongResult();
        if (StopDue()) return simulator.LeaveLoop();
        if (wait.wait)
            Sleep(runEnd && static_cast<std::int32_t>(wait.untilMilliseconds - *runEnd) > 0
                      ? *runEnd
                      : wait.untilMilliseconds);
        input.ReadReady();
        if (StopDue()) simulator.LeaveLoop();
    }

    // Writes what the machine printed since the last look.
    void WriteOutput() {
        if (pending.empty()) return;
        outputEndsLine = pending.back() == '\n';
        Write(pending);
        pending.clear();
    }
    // Writes `bytes` to the output, unless it already failed.
    void Write(std::string_view bytes) {
        if (outputError == 0) headless::WriteAll(output, bytes, &outputError);
    }
    // The error number of the write that failed; 0 while every write went through.
    int OutputError() const { return outputError; }
    // True when the loop was left because the --seconds time was up.
    bool TimeUp() const { return timeUp; }

    // Prints `text` after the machine's output so far, on a line of its own.
    void WriteReport(const std::string& text) {
        WriteOutput();
        Write((outputEndsLine ? "" : "\n") + text);
        outputEndsLine = true;
    }

private:
    // A long result the debugger opened since the last look, printed whole: a text front end has no
    // pages to move through.
    void WriteLongResult() {
        const TextView& view = simulator.DebuggerLongResult();
        if (!view.Shown() || view.Serial() == longResultsWritten) return;
        longResultsWritten = view.Serial();
        WriteReport(TextViewDump(view));
    }

    // While the debugger waits for a command: the script's next line, or, after the last, the
    // screen printed and the debugger left as with Esc. True when something was done.
    bool AdvanceScript() {
        if (!script || simulator.State() != RunState::Debugging) return false;
        // An entry that fires after the last line finds nothing more to do: the run goes on.
        if (script->finished) {
            simulator.KeyDown(vk::Escape, false, KeyModifiers{});
            return true;
        }
        int timeout = -1;
        if (runEnd) timeout = std::max(0, static_cast<std::int32_t>(*runEnd - clock.NowMilliseconds()));
        if (auto line = script->lines.Next(timeout)) {
            bool cut = false;
            Debugger::TypedLine(*line, &cut);
            if (cut || script->lines.LastCut()) {
                headless::WriteAll(errors, "corvel: line " + std::to_string(script->lines.LineNumber()) +
                                               " of " + script->name +
                                               " is longer than the 68 characters the debugger's input line "
                                               "holds; the rest of it is left out, as when typed\n");
            }
            simulator.SubmitDebuggerLine(*line);
            return true;
        }
        // Bytes without a line end keep coming: the next turn reads on, after a look at the signals.
        if (script->lines.Busy()) return true;
        if (!script->lines.Ended()) return false; // the time is up, or a signal came
        script->finished = true;
        if (script->dumpScreen) WriteReport(DebuggerDump(simulator.DebuggerView()));
        simulator.KeyDown(vk::Escape, false, KeyModifiers{});
        return true;
    }

    bool StopDue() {
        if (headless::StopSignals::StopRequested() || outputError != 0) return true;
        timeUp = runEnd && static_cast<std::int32_t>(clock.NowMilliseconds() - *runEnd) >= 0;
        return timeUp;
    }

    // Sleeps until the clock reads `untilMilliseconds`, input arrives or a signal comes.
    void Sleep(std::uint32_t untilMilliseconds) {
        const std::int64_t nanoseconds = clock.NanosecondsUntil(untilMilliseconds);
        if (nanoseconds <= 0) return;
        const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                               static_cast<long>(nanoseconds % 1000000000)};
        pollfd ready{input.Descriptor(), POLLIN, 0};
        const bool watchInput = input.WantsInput();
        ::ppoll(watchInput ? &ready : nullptr, watchInput ? 1 : 0, &timeout, nullptr);
    }

    Simulator& simulator;
    MonotonicClock& clock;
    StandardInput& input;
    int output;
    int errors;
    std::optional<std::uint32_t> runEnd;
    DebugScript* script;
    std::string pending;
    int outputError = 0;
    bool outputEndsLine = true;
    bool timeUp = false;
    std::uint32_t longResultsWritten = 0;
};

// Tells that a wrong command line was given, with a pointer to the options.
void UsageError(int errors, const std::string& text) {
    headless::WriteAll(errors, "corvel: " + text + "\n" + HelpHint);
}

// After a run that ended by itself with command lines of `script` not yet submitted, names the next
// on `errors`; true when there was one.
bool ReportUnfinishedScript(DebugScript& script, const std::string& why, int errors) {
    if (script.finished) return false;
    const std::optional<std::string> next = script.lines.Next(0);
    if (!next) return false;
    headless::WriteAll(errors, "corvel: the run ended " + why + " before debugger command line " +
                                   std::to_string(script.lines.LineNumber()) + " was submitted: " + *next +
                                   "\n");
    return true;
}

} // namespace

std::string HeadlessUsage() {
    return "Usage: corvel --headless [options]\n"
           "Runs the simulated computer without a window: terminal output goes to standard output,\n"
           "standard input is typed on its keyboard (a line feed becomes Return).\n"
           "\n" +
           OptionHelp(FrontEnd::Headless) +
           "\n"
           "ADDR is a hexadecimal address (0x or $ may come first) or a label: a name of the\n"
           "firmware's symbol file or of the --load program's label file (PROG.lbl or PROG.sym; the\n"
           "debug information PROG.dbg without one), in any letter case, its first 12 characters\n"
           "counting, as in the debugger. A name that reads as a hexadecimal number is the number\n"
           "(add is 0ADD); one that is no label is a wrong command line. FILE:LINE (main.c:12) is\n"
           "where the code of that source line begins, by the debug information ld65 wrote with\n"
           "--dbgfile beside the program (PROG.dbg) or the firmware (corvel.dbg); FILE may leave out\n"
           "the folders the program was built in.\n"
           "\n"
           "The run ends at a limit or on SIGINT/SIGTERM, not at the end of input; output a blocked\n"
           "reader has not taken when a signal comes is dropped. Ctrl+Z gives the terminal back while\n"
           "the run is stopped.\n"
           "Exit 0: it ended at its limit, at --until, or on a signal. Exit 2: wrong command line (a\n"
           "--folder that does not exist included). Exit 3: the firmware, a program, a state, the\n"
           "folder, a command file, a dump file or the sound file cannot be used (without a firmware\n"
           "file the run goes on with the fallback image only when --load or --state gives it a\n"
           "program). Exit 4: the terminal output could not be written (a full disk, a closed pipe);\n"
           "the run ends there. Exit 5: --until was given and the run ended before PC reached it.\n"
           "Exit 6: --exit-on-brk and the run came to a BRK. Exit 7 (instead of 5 or 6): the run\n"
           "ended by itself before every --debug-commands line was submitted (a G that never came\n"
           "back); standard error names the next line.\n"
           "With --exit-on-stp a run that ends at an STP exits with the value of A (the cc65 kit's\n"
           "exit(n) and a return from main leave n there), and one that reaches --cycles or\n"
           "--seconds first exits 124 with a line on standard error. A test program's own statuses\n"
           "should stay below 124; 2, 3 and 4 may also mean that the simulator could not start or\n"
           "finish the run (standard error then says why), and 5, 6 and 7 replace the program's\n"
           "status as above when --until, --exit-on-brk or --debug-commands is given.\n"
           "\n" +
           std::string(ProgramFolderHelp);
}

HeadlessReport RunHeadless(const CommandLineOptions& options, const HeadlessStreams& streams) {
    HeadlessReport report;
    headless::StreamMessageBoxes messages(streams.errors);
    const auto fail = [&](const std::string& text) {
        messages.ShowMessage(MessageIcon::Error, SimulatorCaption, text);
        report.exitCode = HeadlessExitFileError;
        return report;
    };

    const auto folder = ChooseFolder(
        messages, options.folder ? std::optional<std::filesystem::path>(*options.folder) : std::nullopt);
    if (!folder) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    NoKeyState keys;
    NoBell bell;
    HostedSimulator hosted(messages, keys, bell, *folder);
    Simulator& simulator = hosted.simulator;
    SimulatorFiles& files = simulator.Files();
    MonotonicClock& clock = hosted.clock;
    // A serial bridge's news (a pseudo-terminal's path, a client come or gone) with the messages.
    hosted.ports.SetNoticeDescriptor(streams.errors);

    if (options.romFile) {
        const std::string firmware = files.Folder().ResolveCommandLine(*options.romFile);
        std::error_code error;
        if (!std::filesystem::is_regular_file(firmware, error)) {
            return fail("The firmware file " + *options.romFile + " cannot be opened.");
        }
        files.SetFirmwareOverride(firmware);
    }

    // A script reads its command lines from a file, or from standard input, which then types
    // nothing into the machine.
    std::optional<DebugScript> script;
    const bool commandsFromInput = options.debugCommands && *options.debugCommands == "-";
    if (options.debugCommands || options.debugAt) {
        int descriptor = commandsFromInput ? streams.input : -1;
        if (options.debugCommands && !commandsFromInput) {
            std::string why;
            descriptor = OpenCommandFile(files.Folder().ResolveCommandLine(*options.debugCommands), why);
            if (descriptor < 0)
                return fail("The debugger command file " + *options.debugCommands +
                            " cannot be opened: " + why + ".");
        }
        script.emplace(descriptor, !commandsFromInput, options.dumpDebugger,
                       commandsFromInput ? std::string("standard input") : *options.debugCommands);
    }

    const StartupPassResult pass = simulator.StartupPass();
    // Without firmware the fallback image only runs what --load puts at 0x0300, or a saved state.
    if (!pass.firmware.firmwareOpened && !options.start.loadFile && !options.start.stateFile) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    // Names are looked up once the firmware's symbols and the program's labels are read.
    const SimulatorFiles::StartResult started = files.ApplyStart(options.start);
    if (started == SimulatorFiles::StartResult::FileUnusable) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    const auto unknownName = [&](const char* option, const AddressArgument& given) {
        UsageError(streams.errors, UnknownAddressMessage(option, given));
        report.exitCode = HeadlessExitUsage;
        return report;
    };
    if (started == SimulatorFiles::StartResult::UnknownAddress)
        return unknownName("--run", *options.start.runAt);
    std::optional<std::uint16_t> until;
    std::optional<std::uint16_t> debugAt;
    if (options.until && !(until = files.AddressOf(*options.until)))
        return unknownName("--until", *options.until);
    if (options.debugAt && !(debugAt = files.AddressOf(*options.debugAt)))
        return unknownName("--debug-at", *options.debugAt);
    if (options.start.wavFile &&
        !simulator.Sound().Record(files.Folder().ResolveCommandLine(*options.start.wavFile))) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    RunLimits limits = options.limits;
    limits.stopBefore.address = until;
    simulator.SetLimits(limits);
    report.targetCyclesPerMillisecond = simulator.CyclesPerMillisecond();

    headless::StopSignals stopSignals;
    const int typedInput = commandsFromInput ? -1 : streams.input;
    headless::RawTerminalInput rawInput(typedInput);
    StandardInput input(typedInput, simulator);

    // No title without a window: the machine starts at once.
    simulator.EndTitle();
    if (debugAt)
        simulator.DebugAt(debugAt);
    else if (script)
        simulator.Debug();
    const std::uint32_t runStart = clock.NowMilliseconds();
    std::optional<std::uint32_t> runEnd;
    if (options.secondsLimit)
        runEnd = runStart + static_cast<std::uint32_t>(std::llround(*options.secondsLimit * 1000));
    HeadlessEvents events(simulator, clock, input, streams, runEnd, script ? &*script : nullptr);
    MainLoop(simulator, events);
    events.WriteOutput();
    report.cycles = simulator.CyclesRun();
    report.runMilliseconds = clock.NowMilliseconds() - runStart;
    const RunLimit limit = simulator.LimitReached();
    const char* why = limit == RunLimit::Cycles        ? "at its cycle limit (--cycles)"
                      : limit == RunLimit::StopAddress ? "at --until"
                      : limit == RunLimit::Brk         ? "at a BRK (--exit-on-brk)"
                      : limit == RunLimit::Stopped     ? "at an STP (--exit-on-stp)"
                      : events.TimeUp()                ? "at its time limit (--seconds)"
                                                       : nullptr;
    // A test program's status; a program that never stopped must not pass for one that ended well.
    if (limit == RunLimit::Stopped) report.exitCode = simulator.Registers().A;
    const bool limitFirst = limit == RunLimit::Cycles || (limit == RunLimit::None && events.TimeUp());
    if (options.limits.exitOnStp && limitFirst) {
        headless::WriteAll(streams.errors, std::string("corvel: the run ended ") + why +
                                               " before the processor stopped (--exit-on-stp)\n");
        report.exitCode = HeadlessExitNotStopped;
    }
    if (options.until && limit != RunLimit::StopAddress) report.exitCode = HeadlessExitUntilMissed;
    if (limit == RunLimit::Brk) report.exitCode = HeadlessExitBrk;
    // A script the run cut short must not pass for one that ran (a G that never came back).
    if (script && why && ReportUnfinishedScript(*script, why, streams.errors))
        report.exitCode = HeadlessExitScriptUnfinished;
    // A command file that could not be read to its end is one that cannot be used.
    if (script && script->lines.ReadError() != 0) {
        messages.ShowMessage(MessageIcon::Error, SimulatorCaption,
                             "The debugger command file " + script->name +
                                 " could not be read: " + std::strerror(script->lines.ReadError()) + ".");
        report.exitCode = HeadlessExitFileError;
    }

    // The memory is looked at before the pass lets it go.
    if (options.dumpMemory) {
        const MemoryDump& dump = *options.dumpMemory;
        const auto& memory = simulator.Hardware().machine.memory;
        std::string bytes;
        for (std::uint32_t i = 0; i < dump.length; ++i)
            bytes.push_back(static_cast<char>(memory[(dump.address + i) & 0xFFFF]));
        if (!WriteFileWhole(files.Folder().ResolveCommandLine(dump.path), bytes)) {
            messages.ShowMessage(MessageIcon::Error, SimulatorCaption,
                                 "The memory dump " + dump.path + " cannot be written.");
            report.exitCode = HeadlessExitFileError;
        }
    }
    if (!simulator.Sound().StopRecording()) report.exitCode = HeadlessExitFileError;
    simulator.EndRun();
    if (options.dumpScreen) events.WriteReport(ScreenDump(simulator, report.cycles));
    if (options.dumpRegisters && !options.dumpScreen)
        events.WriteReport(RegisterLine(simulator, report.cycles));
    // The debugger screen as the run left the machine.
    if (options.dumpDebugger) events.WriteReport(DebuggerDump(simulator.DebuggerView()));
    if (events.OutputError() != 0) {
        // A script must be able to tell that what the machine printed did not all arrive.
        headless::WriteAll(streams.errors, std::string("corvel: the terminal output could not be written: ") +
                                               std::strerror(events.OutputError()) + "\n");
        report.exitCode = HeadlessExitOutputError;
    }
    return report;
}

int HeadlessMain(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLineParse parse = ParseCommandLine(FrontEnd::Headless, arguments);
    if (!parse.error.empty()) {
        UsageError(STDERR_FILENO, parse.error);
        return HeadlessExitUsage;
    }
    if (parse.options.help) {
        std::fputs(HeadlessUsage().c_str(), stdout);
        return HeadlessExitOk;
    }
    if (parse.options.version) {
        std::fputs(VersionText, stdout);
        return HeadlessExitOk;
    }
    if (parse.options.folder) {
        if (const auto problem = ChosenFolderProblem(*parse.options.folder)) {
            UsageError(STDERR_FILENO, *problem);
            return HeadlessExitUsage;
        }
    }
    return RunHeadless(parse.options, HeadlessStreams{}).exitCode;
}

} // namespace corvel
