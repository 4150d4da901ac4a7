// The command-line table of both front ends, its reading and its help text.
#include "corvel/host/command_line_options.h"

#include "corvel/core/text.h"
#include "corvel/dialogs/settings.h"
#include "corvel/shell/program_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace corvel {

namespace {

// True only when the whole of `text` is one decimal number that fits 64 bits. from_chars takes no
// sign, leading space or 0x prefix, and reports overflow as an error. "12x" converts 12 but stops
// before the end, so it is refused too; `value` counts only when the result is true.
bool ParseUnsigned(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// ---- What the options set ---------------------------------------------------------------------

using Setter = void (*)(CommandLineOptions&, std::string_view, const std::string&, std::string&);

// The field is a template argument, so each instance is a plain function of the Setter type and
// its address can stand in the constexpr table. No capture or per-row data is needed.
template <bool CommandLineOptions::*Field>
void Flag(CommandLineOptions& options, std::string_view, const std::string&, std::string&) {
    options.*Field = true;
}

// A file or folder name, which must not be empty.
template <std::optional<std::string> CommandLineOptions::*Field>
void Name(CommandLineOptions& options, std::string_view name, const std::string& value, std::string& error) {
    // An empty value does get here: ParseCommandLine only checks that another argument follows, so
    // `--rom ""` reaches this test.
    if (value.empty())
        error = std::string(name) + " needs a name";
    else
        options.*Field = value;
}

// Shares the Setter shape with Name, but leaves the reading and the wording of a bad address to
// AddressArgument::Read, which gets the option's name for that purpose.
template <std::optional<AddressArgument> CommandLineOptions::*Field>
void Address(CommandLineOptions& options, std::string_view name, const std::string& value,
             std::string& error) {
    options.*Field = AddressArgument::Read(name, value, error);
}

// Gives a row that changes no option something to call, since ParseCommandLine calls the setter of
// whichever row it finds without testing it for null.
void Ignore(CommandLineOptions&, std::string_view, const std::string&, std::string&) {}

// A start option's value, which must not be empty.
bool StartValue(std::string_view name, const std::string& value, std::string& error) {
    if (value.empty()) error = std::string(name) + " needs a value";
    // The result tells the caller whether to store the value; on false the error is already set,
    // so the caller just leaves its field alone.
    return !value.empty();
}

void TakeState(CommandLineOptions& options, std::string_view name, const std::string& value,
               std::string& error) {
    if (StartValue(name, value, error)) options.start.stateFile = value;
}

// ParseProgramName splits the value into a path and an optional address. A missing path is told
// ahead of the parser's own error, so `--load ""` and a value with only an address each get a
// message about the name.
void TakeLoad(CommandLineOptions& options, std::string_view name, const std::string& value,
              std::string& error) {
    if (!StartValue(name, value, error)) return;
    const ProgramName program = ParseProgramName(value);
    if (program.path.empty())
        error = "--load needs a file name";
    else if (!program.error.empty())
        error = "--load: " + program.error;
    // Stored even when an error was set above; ParseCommandLine ends at that error, so the options
    // count only while the error is empty.
    options.start.loadFile = program.path;
    options.start.loadAddress = program.address;
}

// An empty value is turned down before the address is read, so it gets the "needs a value" message
// and runAt keeps what it had.
void TakeRun(CommandLineOptions& options, std::string_view name, const std::string& value,
             std::string& error) {
    if (StartValue(name, value, error)) options.start.runAt = AddressArgument::Read(name, value, error);
}

void TakeWav(CommandLineOptions& options, std::string_view name, const std::string& value,
             std::string& error) {
    if (StartValue(name, value, error)) options.start.wavFile = value;
}

void TakeScale(CommandLineOptions& options, std::string_view, const std::string& value, std::string& error) {
    // Exactly one digit is accepted, so "04" and "2x" are refused. The message spells out the
    // scales, so it has to change together with MaxWindowScale.
    if (value.size() == 1 && value[0] >= '1' && value[0] <= '0' + MaxWindowScale)
        options.scale = value[0] - '0';
    else
        error = "--scale takes 1, 2, 3 or 4, not " + value;
}

void TakeSpeed(CommandLineOptions& options, std::string_view, const std::string& value, std::string& error) {
    // The last --speed wins, max or a number alike.
    RunLimits& limits = options.limits;
    // Both fields are rewritten each time, so nothing of an earlier --speed survives: "max" then
    // "20" ends with unpaced false and a speed of 20, and "20" then "max" with unpaced true and no
    // speed.
    limits.unpaced = value == "max";
    limits.speed.reset();
    std::uint64_t number = 0;
    // The range is checked on the 64-bit number, before the cast to 32 bits could cut a huge value
    // down to one that looks valid. 0 and 251 are both refused.
    if (!limits.unpaced && ParseUnsigned(value, number) && number >= 1 && number <= 250)
        limits.speed = static_cast<std::uint32_t>(number);
    else if (!limits.unpaced)
        error = "--speed takes a number from 1 to 250 (tenths of a MHz) or max, not " + value;
}

// Any value that fits 64 bits is taken, 0 included; a larger one fails in ParseUnsigned rather
// than wrapping round.
void TakeCycles(CommandLineOptions& options, std::string_view, const std::string& value, std::string& error) {
    std::uint64_t number = 0;
    if (ParseUnsigned(value, number))
        options.limits.cycles = number;
    else
        error = "--cycles takes a whole number, not " + value;
}

void TakeSeconds(CommandLineOptions& options, std::string_view, const std::string& value,
                 std::string& error) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // strtod stops at the first character it cannot use, so `end` must be at the end of the value:
    // "1.5" passes and "5s" does not. The empty test is needed because strtod leaves `end` at the
    // start, which is also the end of an empty string. strtod also reads "inf" and "nan", which
    // isfinite turns down. The upper limit itself is refused.
    if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(seconds) && seconds >= 0 &&
        seconds < 4.0e6)
        options.secondsLimit = seconds;
    else
        error = "--seconds takes a number of seconds, not " + value;
}

// Sets a flag inside the nested run limits, which Flag cannot reach: its template argument names a
// direct member of CommandLineOptions.
void ExitOnBrk(CommandLineOptions& options, std::string_view, const std::string&, std::string&) {
    options.limits.stopBefore.brk = true;
}

void ExitOnStp(CommandLineOptions& options, std::string_view, const std::string&, std::string&) {
    options.limits.exitOnStp = true;
}

void TakeDapPort(CommandLineOptions& options, std::string_view, const std::string& value,
                 std::string& error) {
    std::uint64_t number = 0;
    // Compared before the narrowing to 16 bits, where 65536 would turn into 0, the value that asks
    // for any free port.
    if (ParseUnsigned(value, number) && number <= 65535)
        options.dapPort = static_cast<std::uint16_t>(number);
    else
        error = "--dap-port takes a port number from 0 to 65535, not " + value;
}

// FILE[@ADDR:LEN]: the whole address space when no range is given.
void TakeMemoryDump(CommandLineOptions& options, std::string_view, const std::string& value,
                    std::string& error) {
    MemoryDump dump;
    dump.path = value;
    // The last @ and the last colon are used, so the file name itself may hold either when a range
    // follows it. "mem.bin@0200:100" has its @ at 7 and its colon at 12, giving the path
    // "mem.bin", the address "0200" and the length "100".
    const std::size_t at = value.rfind('@');
    const std::size_t colon = value.rfind(':');
    if (at == std::string::npos) {
        if (value.empty())
            error = "--dump-memory needs a file name";
        else
            options.dumpMemory = dump;
        return;
    }
    dump.path = value.substr(0, at);
    std::optional<std::uint16_t> address;
    std::optional<std::uint16_t> length;
    // A colon before the @ belongs to the file name. Without one after it, address and length stay
    // empty and the check below refuses the value.
    if (colon != std::string::npos && colon > at) {
        address = ParseAddress(std::string_view(value).substr(at + 1, colon - at - 1));
        length = ParseAddress(std::string_view(value).substr(colon + 1));
    }
    // A length of 0 is refused, and 16 bits cannot hold 10000 hexadecimal, so the whole 64 KB is
    // asked for by leaving the range out. Nothing is stored in the options on this path.
    if (!address || !length || length.value() == 0 || dump.path.empty()) {
        error =
            "--dump-memory takes FILE@ADDR:LEN with a hexadecimal address and a length of 1 to FFFF, not ";
        error += value;
        return;
    }
    dump.address = address.value();
    dump.length = length.value();
    options.dumpMemory = dump;
}

// ---- The table --------------------------------------------------------------------------------

constexpr FrontEnd Both = FrontEnd::Both;
constexpr FrontEnd Window = FrontEnd::Window;
constexpr FrontEnd Headless = FrontEnd::Headless;
constexpr FrontEnd Dap = FrontEnd::Dap;
constexpr FrontEnd All = FrontEnd::All;

using Options = CommandLineOptions;

// clang-format off
constexpr CommandLineOption Table[] = {
    {"--folder", "DIR", Both, "the program folder: settings, firmware, RAM images and capture files (see Files below)", Name<&Options::folder>},
    {"--rom", "FILE", Both, "use FILE as the firmware instead of the \"Boot ROM\" setting", Name<&Options::romFile>},
    {"--load", "FILE[@ADDR]", Both, "load a program at the start: a RAM image (.RAM), Intel HEX, a .prg with its 2-byte load address, or raw bytes at @ADDR", TakeLoad},
    {"--run", "ADDR", Both, "start the program at ADDR instead of the reset vector", TakeRun},
    {"--state", "FILE", Both, "restore the machine from a saved state at the start (in the window Ctrl+Shift+S saves one, Ctrl+Shift+L restores one)", TakeState},
    {"--wav", "FILE", Both, "record the speaker and the bell to FILE (WAV, 16-bit mono PCM, 44100 Hz) on the machine's clock at its set speed, also while the sound is muted or the run unpaced, so the same run always writes the same file (an ordinary file: a FIFO or a device is refused)", TakeWav},
    {"--scale", "N", Window, "draw the window N times its size (1 to 4), every pixel a square, instead of the zoom that Ctrl+Shift+plus and Ctrl+Shift+minus stored", TakeScale},
    {"--no-sound", "", Window, "leave the sound device alone: the speaker is silent, the bell is the desktop's beep", Flag<&Options::noSound>},
    {"--speed", "N", Headless, "speed in tenths of a MHz (10 = 1 MHz, up to 250), or max for unpaced", TakeSpeed},
    {"--cycles", "N", Headless, "stop after N CPU cycles", TakeCycles},
    {"--seconds", "N", Headless, "stop after N seconds of real time (fractions allowed)", TakeSeconds},
    {"--until", "ADDR", Headless, "end the run when PC reaches ADDR, before running what is there", Address<&Options::until>},
    {"--exit-on-brk", "", Headless, "end the run when the next instruction is a BRK", ExitOnBrk},
    {"--exit-on-stp", "", Headless, "end the run when the processor stops (STP), with A as the exit status; a run that reaches --cycles or --seconds first exits 124", ExitOnStp},
    {"--dump-screen", "", Headless, "print the screen and the registers at the end", Flag<&Options::dumpScreen>},
    {"--dump-registers", "", Headless, "print the registers at the end, on one line", Flag<&Options::dumpRegisters>},
    {"--dump-memory", "FILE[@ADDR:LEN]", Headless, "write memory at the end: LEN bytes from ADDR (both hexadecimal), or the whole 64 KB", TakeMemoryDump},
    {"--debug-commands", "FILE", Headless, "enter the debugger and submit each line of FILE (a file or a FIFO; - for standard input) as a command line, each once the run of steps the line before started has ended; then leave it as with Esc. A line is cut to the 68 characters of the input line.", Name<&Options::debugCommands>},
    {"--debug-at", "ADDR", Headless, "enter the debugger (and start the command lines) when PC first reaches ADDR, not at the start", Address<&Options::debugAt>},
    {"--dump-debugger", "", Headless, "print the debugger screen as text after the last command line and again at the end", Flag<&Options::dumpDebugger>},
    {"--dap", "", Dap, "speak the Debug Adapter Protocol on standard input and output", Flag<&Options::dap>},
    {"--dap-port", "PORT", Dap, "speak it on TCP port PORT of 127.0.0.1 and ::1 instead, to one client after another (0: any free port, told on standard error)", TakeDapPort},
    {"--window", "", Dap, "show the window for every launch: the terminal, the front panel and the keyboard are the user's while the editor debugs", Flag<&Options::dapWindow>},
    {"--help", "", All, "print this text and exit", Flag<&Options::help>},
    {"--version", "", All, "print the version and exit", Flag<&Options::version>},
    // Taken but not listed: the short help, and the names that choose the front end.
    {"-h", "", All, "", Flag<&Options::help>},
    {"--headless", "", Headless, "", Ignore},
    {"--window", "", Window, "", Ignore},
};
// clang-format on

// No front end has two rows of one name.
constexpr bool NamesUnique() {
    // Compares each pair of rows once. A name may appear twice when the rows' front ends do not
    // overlap, as --window does: one row for Dap, another for Window.
    for (std::size_t i = 0; i < std::size(Table); ++i) {
        for (std::size_t j = i + 1; j < std::size(Table); ++j) {
            if (Table[i].name == Table[j].name && Includes(Table[i].frontEnds, Table[j].frontEnds))
                return false;
        }
    }
    return true;
}
// Checked while compiling, so a clashing new row stops the build. FindCommandLineOption takes the
// first match and would otherwise hide the later row.
static_assert(NamesUnique(), "an option is named twice for one front end");

// ---- Help text --------------------------------------------------------------------------------

constexpr std::size_t HelpColumn = 19; // where an option's help starts
// Wrap breaks a line only when the next word would pass this width: at column 90 a word of 5 ends
// at 96 with its space and stays, one of 6 moves to the next line.
constexpr std::size_t HelpWidth = 96;  // the longest line

// `text` as lines of at most HelpWidth columns broken between words, the first continuing a line
// that has used `column` columns, the others indented by `indent`.
std::string Wrap(std::string_view text, std::size_t column, std::size_t indent) {
    std::string wrapped;
    bool lineStart = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // The last word has no space after it, so the count is held to the size; removing more
        // than the view holds is undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        // A word at the start of a line is never moved, so one longer than the width stands alone
        // and runs over instead of being split or looping.
        if (!lineStart && column + 1 + word.size() > HelpWidth) {
            wrapped += '\n';
            wrapped.append(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
        lineStart = false;
    }
    return wrapped;
}

// Gives "--run ADDR" for an option with a value and just "--help" for one without; the help and
// the synopsis both build on this form.
std::string Spelled(const CommandLineOption& option) {
    std::string spelled(option.name);
    if (!option.value.empty()) spelled.append(" ").append(option.value);
    return spelled;
}

} // namespace

// The span refers to the static table, so it stays valid for the whole run. It includes the rows
// with an empty help text, which a caller listing options has to skip itself.
std::span<const CommandLineOption> CommandLineOptionTable() {
    return Table;
}

// The same name can mean different rows to different front ends, so both are matched. The pointer
// is into the static table and needs no freeing; null means that this front end does not know the
// name.
const CommandLineOption* FindCommandLineOption(FrontEnd frontEnd, std::string_view name) {
    const auto row = std::find_if(std::begin(Table), std::end(Table), [&](const CommandLineOption& option) {
        return option.name == name && Includes(option.frontEnds, frontEnd);
    });
    return row == std::end(Table) ? nullptr : &*row;
}

CommandLineParse ParseCommandLine(FrontEnd frontEnd, const std::vector<std::string>& arguments) {
    CommandLineParse parse;
    // Stops at the first error, so that message is the one returned. Options set before it remain
    // in the result.
    for (std::size_t i = 0; i < arguments.size() && parse.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        const CommandLineOption* option = FindCommandLineOption(frontEnd, argument);
        if (!option) {
            parse.error = "unknown option " + argument;
        } else if (option->value.empty()) {
            // An empty value text in the row marks an option that takes none; its setter gets an
            // empty string and the next argument is read as an option.
            option->set(parse.options, option->name, std::string(), parse.error);
        } else if (i + 1 >= arguments.size()) {
            parse.error = argument + " needs a value";
        } else {
            // The increment consumes the value, so the loop goes on after it: with "--cycles",
            // "500" the index moves from 0 to 1 here and to 2 in the loop. The next argument is
            // taken whatever it looks like, even with a leading dash.
            option->set(parse.options, option->name, arguments[++i], parse.error);
        }
    }
    return parse;
}

std::string OptionHelp(FrontEnd frontEnd) {
    std::string help;
    for (const CommandLineOption& option : Table) {
        // An empty help text is what keeps -h, --headless and the Window row of --window out of
        // the list while they are still accepted.
        if (option.help.empty() || !Includes(option.frontEnds, frontEnd)) continue;
        const std::string spelled = Spelled(option);
        help.append("  ").append(spelled);
        // The 2 is the indent before the name. "--run ADDR" has 10 characters and gets 7 spaces to
        // reach column 19; "--load FILE[@ADDR]" has 18, so its help starts on a line of its own.
        // At least one space always parts name and help.
        if (spelled.size() + 2 < HelpColumn)
            help.append(HelpColumn - spelled.size() - 2, ' ');
        else
            help.append("\n").append(HelpColumn, ' ');
        help.append(Wrap(option.help, HelpColumn, HelpColumn)).append("\n");
    }
    return help;
}

std::string OptionSynopsis(FrontEnd frontEnd, std::size_t firstColumn, std::size_t indent) {
    std::string synopsis;
    for (const CommandLineOption& option : Table) {
        if (option.help.empty() || !Includes(option.frontEnds, frontEnd)) continue;
        if (!synopsis.empty()) synopsis += ' ';
        // Non-breaking within an option: its words are joined for the wrap, then parted again.
        std::string spelled(1, '[');
        spelled.append(Spelled(option)).append(1, ']');
        std::replace(spelled.begin(), spelled.end(), ' ', '\x01');
        synopsis += spelled;
    }
    // `firstColumn` is the width already used on the caller's line, so the first line breaks
    // earlier than the ones after it.
    std::string wrapped = Wrap(synopsis, firstColumn, indent);
    std::replace(wrapped.begin(), wrapped.end(), '\x01', ' ');
    return wrapped;
}

} // namespace corvel
