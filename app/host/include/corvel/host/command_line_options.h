// The command line of the front ends, in one table: each option's name, the name of its value
// (none for a flag), the front ends that take it, its help and what it sets. The window, the
// headless run and the debug adapter read their arguments with it and print their --help from it.
//
// Adding an option is one row in the table of command_line_options.cpp and the field it sets in
// CommandLineOptions, which the front end then acts on. For instance a headless --quiet:
//   bool quiet = false;  // the field, in CommandLineOptions
//   {"--quiet", "", Headless, "print nothing the machine writes", Flag<&Options::quiet>},  // the row
#pragma once

#include "corvel/shell/run_limits.h"
#include "corvel/shell/start_options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// A block of memory to write out at the end: FILE[@ADDR:LEN].
struct MemoryDump {
    std::string path;
    std::uint16_t address = 0;
    std::uint32_t length = 0x10000;
};

// What a command line asks of either front end.
struct CommandLineOptions {
    // Both front ends.
    bool help = false;                  // --help, -h
    bool version = false;               // --version
    std::optional<std::string> folder;  // --folder DIR, the program folder
    std::optional<std::string> romFile; // --rom FILE, instead of the "Boot ROM" setting
    StartOptions start;                 // --state, --load, --run, --wav

    // The window.
    std::optional<int> scale; // --scale N: the window drawn N times its size
    bool noSound = false;     // --no-sound: the sound device is left alone

    // The run without a window.
    // --speed N or max, --cycles N, --exit-on-brk (limits.stopBefore.brk) and --exit-on-stp
    // (limits.exitOnStp); --until's address is found once the labels are read. The pacing step has
    // no option: benchmarks set it.
    RunLimits limits;
    std::optional<double> secondsLimit;     // --seconds N (real time)
    std::optional<AddressArgument> until;   // --until ADDR or NAME: the run ends when PC gets there
    std::optional<MemoryDump> dumpMemory;   // --dump-memory FILE[@ADDR:LEN]
    bool dumpRegisters = false;             // --dump-registers: one line at the end
    bool dumpScreen = false;                // --dump-screen: screen and registers at exit
    bool dumpDebugger = false;              // --dump-debugger: the debugger screen as text
    std::optional<AddressArgument> debugAt; // --debug-at ADDR or NAME: the debugger entered there
    // --debug-commands FILE ("-" for standard input): debugger command lines run in order.
    std::optional<std::string> debugCommands;

    // The debug adapter.
    bool dap = false;                     // --dap: the protocol on standard input and output
    std::optional<std::uint16_t> dapPort; // --dap-port PORT: the protocol on a loopback TCP port
    bool dapWindow = false;               // --window: every launch shows the window
};

// The front ends an option belongs to: Both is the window and the headless run, All adds the
// debug adapter.
enum class FrontEnd : std::uint8_t { Window = 1, Headless = 2, Both = 3, Dap = 4, All = 7 };

constexpr bool Includes(FrontEnd rowFrontEnds, FrontEnd frontEnd) {
    return (static_cast<unsigned>(rowFrontEnds) & static_cast<unsigned>(frontEnd)) != 0;
}

// One row of the table.
struct CommandLineOption {
    std::string_view name;  // "--cycles"
    std::string_view value; // the value's name in the help ("N"); empty for a flag
    FrontEnd frontEnds;
    // What --help says of it; empty for an option that is taken but not listed (an alias).
    std::string_view help;
    // Sets what the option `name` asks for from its `value` (empty for a flag); a value it cannot
    // take sets `error`.
    void (*set)(CommandLineOptions& options, std::string_view name, const std::string& value,
                std::string& error);
};

// Every option, in the order --help lists them.
std::span<const CommandLineOption> CommandLineOptionTable();

// The row of `frontEnd`'s option `name`; null when it has none.
const CommandLineOption* FindCommandLineOption(FrontEnd frontEnd, std::string_view name);

struct CommandLineParse {
    CommandLineOptions options;
    std::string error; // empty when the command line was understood
};

// Reads `frontEnd`'s command line (without the program name), up to the first mistake.
CommandLineParse ParseCommandLine(FrontEnd frontEnd, const std::vector<std::string>& arguments);

// `frontEnd`'s options as --help lists them: each on its line with its value, its help beside it.
std::string OptionHelp(FrontEnd frontEnd);
// `frontEnd`'s options as a synopsis, "[--folder DIR] [--rom FILE] ...", its lines after the first
// indented by `indent` columns, which the first line's start (`firstColumn`) already used.
std::string OptionSynopsis(FrontEnd frontEnd, std::size_t firstColumn, std::size_t indent);

} // namespace corvel
