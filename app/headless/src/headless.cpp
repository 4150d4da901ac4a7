// The headless run: options, the start-up pass, and the events of the shared main loop: standard
// input typed into the keyboard, terminal output printed, and a wait (instead of spinning) whenever
// the machine is ahead of real time.
#include "corvel/headless/headless.h"

#include "corvel/host/hosted_simulator.h"
#include "corvel/shell/main_loop.h"
#include "corvel/shell/simulator.h"
#include "posix_host.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace corvel {

namespace {

constexpr const char* VersionText = "corvel 0.1.0\n";
// How much typed-ahead input is held before standard input is left unread.
constexpr std::size_t InputBufferLimit = 1 << 16;

bool ParseUnsigned(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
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
    const MachineState& state = simulator.Registers();
    std::string flags;
    for (int bit = 7; bit >= 0; --bit)
        flags += (state.P >> bit) & 1 ? "NVRBDIZC"[7 - bit] : '.';
    dump += "--- registers ---\nPC=" + Hex(state.PC, 4) + " A=" + Hex(state.A, 2) + " X=" + Hex(state.X, 2) +
            " Y=" + Hex(state.Y, 2) + " S=" + Hex(state.S, 4) + " P=" + Hex(state.P, 2) + " " + flags +
            " cycles=" + std::to_string(cycles) + "\n";
    return dump;
}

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
                   int outputDescriptor, std::optional<std::uint32_t> endMilliseconds)
        : simulator(run), clock(runClock), input(standardInput), output(outputDescriptor),
          runEnd(endMilliseconds) {
        simulator.SetTerminalOutput(
            [this](std::uint8_t byte) { pending.push_back(static_cast<char>(byte & 0x7F)); });
    }
    ~HeadlessEvents() override { simulator.SetTerminalOutput(nullptr); }
    HeadlessEvents(const HeadlessEvents&) = delete;
    HeadlessEvents& operator=(const HeadlessEvents&) = delete;

    void HandleEvents(const LoopWait& wait) override {
        WriteOutput();
        if (StopDue()) return simulator.EndRun();
        if (wait.wait)
            Sleep(runEnd && static_cast<std::int32_t>(wait.untilMilliseconds - *runEnd) > 0
                      ? *runEnd
                      : wait.untilMilliseconds);
        input.ReadReady();
        if (StopDue()) simulator.EndRun();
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
    bool OutputEndsLine() const { return outputEndsLine; }
    // The error number of the write that failed; 0 while every write went through.
    int OutputError() const { return outputError; }

private:
    bool StopDue() {
        return headless::StopSignals::StopRequested() || outputError != 0 ||
               (runEnd && static_cast<std::int32_t>(clock.NowMilliseconds() - *runEnd) >= 0);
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
    std::optional<std::uint32_t> runEnd;
    std::string pending;
    int outputError = 0;
    bool outputEndsLine = true;
};

} // namespace

std::string HeadlessUsage() {
    return "Usage: corvel --headless [options]\n"
           "Runs the simulated computer without a window: terminal output goes to standard output,\n"
           "standard input is typed on its keyboard (a line feed becomes Return).\n"
           "\n"
           "  --speed N        speed in tenths of a MHz (10 = 1 MHz, up to 250), or max for unpaced\n"
           "  --cycles N       stop after N CPU cycles\n"
           "  --seconds N      stop after N seconds of real time (fractions allowed)\n"
           "  --load FILE.RAM  load a RAM image file before the run starts\n"
           "  --rom FILE       use FILE as the firmware instead of the \"Boot ROM\" setting\n"
           "  --folder DIR     keep the settings and files in DIR\n"
           "  --dump-screen    print the screen and the registers at the end\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "The run ends at a limit or on SIGINT/SIGTERM (exit 0), not at the end of input; output a\n"
           "blocked reader has not taken when a signal comes is dropped. Ctrl+Z gives the terminal\n"
           "back while the run is stopped.\n"
           "Exit 2: wrong command line (a --folder that does not exist included). Exit 3: the\n"
           "firmware, RAM image or folder cannot be used (without a firmware file the run goes on\n"
           "with the fallback image only when --load gives it a program). Exit 4: the terminal\n"
           "output could not be written (a full disk, a closed pipe); the run ends there.\n"
           "\n" +
           std::string(ProgramFolderHelp);
}

HeadlessParse ParseHeadlessOptions(const std::vector<std::string>& arguments) {
    HeadlessParse parse;
    HeadlessOptions& options = parse.options;
    for (std::size_t i = 0; i < arguments.size() && parse.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> const std::string* {
            if (i + 1 < arguments.size()) return &arguments[++i];
            parse.error = argument + " needs a value";
            return nullptr;
        };
        if (argument == "--headless") {
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--dump-screen") {
            options.dumpScreen = true;
        } else if (argument == "--speed") {
            const std::string* text = value();
            if (!text) break;
            std::uint64_t speed = 0;
            // The last --speed wins, as every other option's last value does.
            if (*text == "max") {
                options.unpaced = true;
                options.speed.reset();
            } else if (ParseUnsigned(*text, speed) && speed >= 1 && speed <= FastestSpeed) {
                options.unpaced = false;
                options.speed = static_cast<std::uint32_t>(speed);
            } else
                parse.error = "--speed takes a number from 1 to 250 (tenths of a MHz) or max, not " + *text;
        } else if (argument == "--cycles") {
            const std::string* text = value();
            if (!text) break;
            std::uint64_t cycles = 0;
            if (ParseUnsigned(*text, cycles))
                options.cycleLimit = cycles;
            else
                parse.error = "--cycles takes a whole number, not " + *text;
        } else if (argument == "--seconds") {
            const std::string* text = value();
            if (!text) break;
            char* end = nullptr;
            const double seconds = std::strtod(text->c_str(), &end);
            if (!text->empty() && end == text->c_str() + text->size() && std::isfinite(seconds) &&
                seconds >= 0 && seconds < 4.0e6) {
                options.secondsLimit = seconds;
            } else {
                parse.error = "--seconds takes a number of seconds, not " + *text;
            }
        } else if (argument == "--load" || argument == "--rom" || argument == "--folder") {
            const std::string* text = value();
            if (!text) break;
            if (text->empty())
                parse.error = argument + " needs a name";
            else
                (argument == "--load"  ? options.loadFile
                 : argument == "--rom" ? options.romFile
                                       : options.folder) = *text;
        } else {
            parse.error = "unknown option " + argument;
        }
    }
    return parse;
}

HeadlessReport RunHeadless(const HeadlessOptions& options, const HeadlessStreams& streams) {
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
    NullSpeaker speaker;
    HostedSimulator hosted(messages, keys, speaker, *folder);
    Simulator& simulator = hosted.simulator;
    MonotonicClock& clock = hosted.clock;

    if (options.romFile) {
        const std::string firmware = simulator.Folder().ResolveCommandLine(*options.romFile);
        std::error_code error;
        if (!std::filesystem::is_regular_file(firmware, error)) {
            return fail("The firmware file " + *options.romFile + " cannot be opened.");
        }
        simulator.SetFirmwareOverride(firmware);
    }

    const StartupPassResult pass = simulator.StartupPass();
    // Without firmware the fallback image only runs what --load puts at 0x0300.
    if (!pass.firmware.firmwareOpened && !options.loadFile) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    if (options.loadFile) {
        const RamFileResult loaded =
            simulator.LoadRamImage(simulator.Folder().ResolveCommandLine(*options.loadFile));
        if (loaded.outcome == RamFileOutcome::OpenFailed)
            return fail(std::string(RamFileFailureMessage) + " (" + *options.loadFile + ")");
        if (loaded.outcome == RamFileOutcome::TooShort)
            return fail("The RAM image " + *options.loadFile + " is shorter than its 4-byte header.");
        if (loaded.outcome == RamFileOutcome::Nothing) {
            return fail("The RAM image " + *options.loadFile + " holds no block below 0xA000.");
        }
    }
    simulator.OverrideSpeed(options.speed, options.unpaced);
    simulator.LimitCycles(options.cycleLimit);
    simulator.SetPacingStep(options.pacingStepMilliseconds);
    report.targetCyclesPerMillisecond = simulator.CyclesPerMillisecond();

    headless::StopSignals stopSignals;
    headless::RawTerminalInput rawInput(streams.input);
    StandardInput input(streams.input, simulator);

    // No title without a window: the machine starts at once.
    simulator.EndTitle();
    const std::uint32_t runStart = clock.NowMilliseconds();
    std::optional<std::uint32_t> runEnd;
    if (options.secondsLimit)
        runEnd = runStart + static_cast<std::uint32_t>(std::llround(*options.secondsLimit * 1000));
    HeadlessEvents events(simulator, clock, input, streams.output, runEnd);
    MainLoop(simulator, events);
    simulator.EndRun();
    events.WriteOutput();
    report.cycles = simulator.CyclesRun();
    report.runMilliseconds = clock.NowMilliseconds() - runStart;

    if (options.dumpScreen)
        events.Write(std::string(events.OutputEndsLine() ? "" : "\n") + ScreenDump(simulator, report.cycles));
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
    const HeadlessParse parse = ParseHeadlessOptions(arguments);
    if (!parse.error.empty()) {
        std::fprintf(stderr, "corvel: %s\n%s", parse.error.c_str(), HeadlessUsage().c_str());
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
            std::fprintf(stderr, "corvel: %s\n", problem->c_str());
            return HeadlessExitUsage;
        }
    }
    return RunHeadless(parse.options, HeadlessStreams{}).exitCode;
}

} // namespace corvel
