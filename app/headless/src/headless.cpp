// The headless run: options, the start-up pass, and the run loop that feeds standard input to the
// keyboard latch, prints terminal output, and waits (instead of spinning) whenever the machine is
// ahead of real time.
#include "corvel/headless/headless.h"

#include "corvel/shell/simulator.h"
#include "corvel/shell/typed_input.h"
#include "corvel/host/monotonic_clock.h"
#include "posix_host.h"

#ifdef CORVEL_HEADLESS_HOST_PORTS
#include "corvel/host/linux_parallel_port.h"
#include "corvel/host/qt_serial_port.h"

#include <QCoreApplication>
#else
#include "corvel/host/absent_ports.h"
#endif

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace corvel {

namespace {

constexpr const char* VersionText = "corvel 0.1.0\n";
// How much typed-ahead input is held before standard input is left unread.
constexpr std::size_t InputBufferLimit = 1 << 16;
// The longest slice while typed input waits to be taken.
constexpr std::uint64_t InputSliceCycles = 2000;
// The longest wait when nothing is due: the machine does not advance (speed 0).
constexpr std::uint32_t IdleWaitMilliseconds = 333;

bool ParseUnsigned(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

void WriteAll(int descriptor, std::string_view bytes, bool& failed) {
    while (!bytes.empty() && !failed) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) failed = true;
        else bytes.remove_prefix(static_cast<std::size_t>(count));
    }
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
        std::string_view text = simulator.computer.terminal.RowText(row);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        dump.append(text).append("\n");
    }
    const MachineState& state = simulator.computer.machine.state;
    std::string flags;
    for (int bit = 7; bit >= 0; --bit) flags += (state.P >> bit) & 1 ? "NVRBDIZC"[7 - bit] : '.';
    dump += "--- registers ---\nPC=" + Hex(state.PC, 4) + " A=" + Hex(state.A, 2) + " X=" + Hex(state.X, 2) +
            " Y=" + Hex(state.Y, 2) + " S=" + Hex(state.S, 4) + " P=" + Hex(state.P, 2) + " " + flags +
            " cycles=" + std::to_string(cycles) + "\n";
    return dump;
}

// Standard input read ahead without waiting, on its way to the keyboard as typed characters.
class StandardInput {
public:
    explicit StandardInput(int inputDescriptor) : descriptor(inputDescriptor), ended(inputDescriptor < 0) {}

    // True while more input may be read (not at its end, the typed queue not full).
    bool WantsInput() const { return !ended && typed.Size() < InputBufferLimit; }
    int Descriptor() const { return descriptor; }

    // Reads what standard input has ready, without waiting, into `typed`.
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
            typed.Append(std::string_view(bytes, static_cast<std::size_t>(count)));
        }
    }

    // The characters read and not yet taken by the firmware.
    TypedInput typed;

private:
    int descriptor;
    bool ended;
};

// Waits until the clock reads `untilMilliseconds`, input arrives or a signal comes.
void Wait(MonotonicClock& clock, std::uint32_t untilMilliseconds, const StandardInput& input) {
    const std::int64_t nanoseconds = clock.NanosecondsUntil(untilMilliseconds);
    if (nanoseconds <= 0) return;
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    pollfd ready{input.Descriptor(), POLLIN, 0};
    const bool watchInput = input.WantsInput();
    ::ppoll(watchInput ? &ready : nullptr, watchInput ? 1 : 0, &timeout, nullptr);
}

#ifdef CORVEL_HEADLESS_HOST_PORTS
// QSerialPort watches its device with socket notifiers, which need an application object on the
// thread; nothing runs its event loop (the port is polled). Made only when none exists yet.
class QtApplicationForHostPorts {
public:
    QtApplicationForHostPorts() {
        if (QCoreApplication::instance() != nullptr) return;
        // QCoreApplication adopts the user's locale; the run's output keeps the one it had.
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        application.emplace(argumentCount, arguments);
        std::setlocale(LC_ALL, locale.c_str());
    }

private:
    // QCoreApplication keeps references to both for its lifetime.
    int argumentCount = 1;
    char programName[7] = "corvel";
    char* arguments[2] = {programName, nullptr};
    std::optional<QCoreApplication> application;
};
#endif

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
           "The run ends at a limit or on SIGINT/SIGTERM (exit 0), not at the end of input.\n"
           "Exit 2: wrong command line. Exit 3: the firmware, RAM image or folder cannot be used\n"
           "(without a firmware file the run goes on with the fallback image only when --load gives\n"
           "it a program).\n";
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
            if (*text == "max") options.unpaced = true;
            else if (ParseUnsigned(*text, speed) && speed >= 1 && speed <= 250) options.speed = static_cast<std::uint32_t>(speed);
            else parse.error = "--speed takes a number from 1 to 250 (tenths of a MHz) or max, not " + *text;
        } else if (argument == "--cycles") {
            const std::string* text = value();
            if (!text) break;
            std::uint64_t cycles = 0;
            if (ParseUnsigned(*text, cycles)) options.cycleLimit = cycles;
            else parse.error = "--cycles takes a whole number, not " + *text;
        } else if (argument == "--seconds") {
            const std::string* text = value();
            if (!text) break;
            char* end = nullptr;
            const double seconds = std::strtod(text->c_str(), &end);
            if (!text->empty() && end == text->c_str() + text->size() && std::isfinite(seconds) && seconds >= 0 &&
                seconds < 4.0e6) {
                options.secondsLimit = seconds;
            } else {
                parse.error = "--seconds takes a number of seconds, not " + *text;
            }
        } else if (argument == "--load" || argument == "--rom" || argument == "--folder") {
            const std::string* text = value();
            if (!text) break;
            if (text->empty()) parse.error = argument + " needs a name";
            else (argument == "--load" ? options.loadFile : argument == "--rom" ? options.romFile : options.folder) = *text;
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

    const ProgramFolderChoice folderChoice = ChooseProgramFolder(
        CurrentProgramFolderSources(options.folder ? std::optional<std::filesystem::path>(*options.folder) : std::nullopt));
    if (folderChoice.error) return fail(*folderChoice.error);
    if (folderChoice.notice) messages.ShowMessage(MessageIcon::Information, SimulatorCaption, *folderChoice.notice);

    MonotonicClock clock;
    NoKeyState keys;
    NullSpeaker speaker;
    SerialPortPaths serialPortPaths;
#ifdef CORVEL_HEADLESS_HOST_PORTS
    const QtApplicationForHostPorts qtApplication;
    QtHostSerialPort serialPort(serialPortPaths);
    LinuxParallelPort parallelPort;
#else
    AbsentSerialPort serialPort;
    AbsentParallelPort parallelPort;
#endif
    Simulator simulator(
        SimulatorHost{clock, messages, HostInterfaces{keys, speaker, serialPort, parallelPort}, &serialPortPaths},
        ProgramFolder(folderChoice.folder), HostRunningOnOs());

    if (options.romFile) {
        simulator.firmwareOverride = simulator.Folder().ResolveCommandLine(*options.romFile);
        std::error_code error;
        if (!std::filesystem::is_regular_file(*simulator.firmwareOverride, error)) {
            return fail("The firmware file " + *options.romFile + " cannot be opened.");
        }
    }

    const StartupPassResult pass = simulator.StartupPass();
    // Without firmware the fallback image only runs what --load puts at 0x0300.
    if (!pass.firmware.firmwareOpened && !options.loadFile) {
        report.exitCode = HeadlessExitFileError;
        return report;
    }
    if (options.loadFile) {
        const RamFileResult loaded = LoadRamFile(
            simulator.computer.machine, simulator.Folder().ResolveCommandLine(*options.loadFile), std::nullopt, 0);
        if (loaded.outcome == RamFileOutcome::OpenFailed) return fail(std::string(RamFileFailureMessage) + " (" + *options.loadFile + ")");
        if (loaded.outcome == RamFileOutcome::Nothing) {
            return fail("The RAM image " + *options.loadFile + " holds no block below 0xA000.");
        }
    }
    if (options.speed) simulator.scheduler.EmulationSpeed = *options.speed;
    simulator.scheduler.unpaced = options.unpaced;
    report.targetCyclesPerMillisecond =
        options.unpaced ? 0 : simulator.scheduler.EmulationSpeed * RunScheduler::CyclesPerMillisecondPerSpeedUnit;

    std::string output;
    bool outputFailed = false;
    bool outputEndsLine = true;
    simulator.computer.terminal.outputSink = [&](std::uint8_t byte) { output.push_back(static_cast<char>(byte & 0x7F)); };

    headless::StopSignals stopSignals;
    headless::RawTerminalInput rawInput(streams.input);
    StandardInput input(streams.input);

    simulator.BeginRunning();
    const std::uint32_t runStart = clock.NowMilliseconds();
    const bool timeLimited = options.secondsLimit.has_value();
    const std::uint32_t runEnd =
        runStart + static_cast<std::uint32_t>(timeLimited ? std::llround(*options.secondsLimit * 1000) : 0);
    const auto timeIsUp = [&] { return timeLimited && static_cast<std::int32_t>(clock.NowMilliseconds() - runEnd) >= 0; };

    while (!headless::StopSignals::StopRequested() && !outputFailed) {
        input.ReadReady();
        input.typed.Feed(simulator.computer.keyboard.latch);
        if (options.cycleLimit && report.cycles >= *options.cycleLimit) break;
        if (timeIsUp()) break;

        // While typed input waits, slices stay short so the next character follows soon after the
        // firmware takes one, even unpaced.
        std::uint64_t allowance = options.cycleLimit ? *options.cycleLimit - report.cycles : UINT64_MAX;
        if (!input.typed.Empty()) allowance = std::min<std::uint64_t>(allowance, InputSliceCycles);
        const SliceResult slice = simulator.RunSlice(allowance);
        report.cycles += slice.cycles;
        if (!output.empty()) {
            outputEndsLine = output.back() == '\n';
            WriteAll(streams.output, output, outputFailed);
            output.clear();
        }
        if (slice.end == SliceEnd::AheadOfRealTime || slice.end == SliceEnd::NoBudget) {
            const std::uint32_t step = !input.typed.Empty() ? 1 : std::max<std::uint32_t>(1, options.pacingStepMilliseconds);
            std::uint32_t until = slice.end == SliceEnd::AheadOfRealTime ? slice.resumeAtMilliseconds + (step - 1)
                                                                         : clock.NowMilliseconds() + IdleWaitMilliseconds;
            if (timeLimited && static_cast<std::int32_t>(until - runEnd) > 0) until = runEnd;
            Wait(clock, until, input);
        }
    }
    report.runMilliseconds = clock.NowMilliseconds() - runStart;
    simulator.computer.serial.SerialShutdown();

    if (options.dumpScreen) {
        WriteAll(streams.output, std::string(outputEndsLine ? "" : "\n") + ScreenDump(simulator, report.cycles), outputFailed);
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
    return RunHeadless(parse.options, HeadlessStreams{}).exitCode;
}

} // namespace corvel
