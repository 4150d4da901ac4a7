// The headless front end: the simulator's start-up pass and run loop without a window. Terminal
// output goes to standard output, standard input is typed into the keyboard latch one character
// at a time, and the run ends at a cycle or time limit, on SIGINT/SIGTERM or when the output cannot
// be written.
#pragma once

#include "corvel/host/command_line_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// Exit codes of the headless run.
inline constexpr int HeadlessExitOk = 0;          // ran to its limit or to --until, or a signal stopped it
inline constexpr int HeadlessExitUsage = 2;       // the command line was wrong
inline constexpr int HeadlessExitFileError = 3;   // firmware, program, folder, command or dump file unusable
inline constexpr int HeadlessExitOutputError = 4; // the terminal output could not be written
inline constexpr int HeadlessExitUntilMissed = 5; // --until was given, and the run ended elsewhere
inline constexpr int HeadlessExitBrk = 6;         // --exit-on-brk, and the machine came to a BRK
// The run ended (at its cycle or time limit, at --until or at a BRK) with --debug-commands lines
// not yet submitted; standard error names the next.
inline constexpr int HeadlessExitScriptUnfinished = 7;
// With --exit-on-stp the status is A when the processor stopped; this one when the run reached its
// cycle or time limit first (as `timeout` tells a command that ran out of time). A program's own
// statuses stay below it.
inline constexpr int HeadlessExitNotStopped = 124;

// The command line is read with the table both front ends share: ParseCommandLine(FrontEnd::Headless,
// ...) (corvel/host/command_line_options.h), "--headless" itself accepted and ignored.

// The text --help prints.
std::string HeadlessUsage();

// Where a headless run reads and writes.
struct HeadlessStreams {
    int input = 0;  // typed into the keyboard; -1 for none
    int output = 1; // terminal output and the screen dump
    int errors = 2; // messages
};

struct HeadlessReport {
    int exitCode = HeadlessExitOk;
    std::uint64_t cycles = 0;                     // cycles the machine ran
    std::uint32_t runMilliseconds = 0;            // real time from the start of running to the end
    std::uint32_t targetCyclesPerMillisecond = 0; // the pace asked for; 0 when unpaced
};

// Runs the simulator headless with `options`. Puts a terminal input into raw mode for the run and
// restores it on every way out.
HeadlessReport RunHeadless(const CommandLineOptions& options, const HeadlessStreams& streams);

// The whole headless program: parse, run, exit code.
int HeadlessMain(int argc, char** argv);

} // namespace corvel
