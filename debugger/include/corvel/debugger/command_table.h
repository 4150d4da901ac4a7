// The debugger's command table: one row per command (its name, its handler, its syntax and one
// line of help), and the matching of an abbreviated command word against the names. The rows are
// in the ascending byte order of their names, which matching relies on; the table's definition
// (command_table.cpp) checks the order when it is compiled.
//
// Adding a command is one row in the table and its handler in the file of its job, declared in
// src/commands.h beside the others of that file; commands that differ only in what they change
// (the flag commands, BC/BD/BE) share a handler, which reads the name of the row that chose it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvel {

struct CommandCall;
struct CommandContext;
struct DebuggerResult;

// What runs a command: the debugger as its commands see it (the engine, the machine, the screen's
// state) and the command line that chose the row (src/commands.h).
using CommandHandler = DebuggerResult (*)(CommandContext& debugger, const CommandCall& call);

struct CommandRow {
    std::string_view name;
    // None for a name that has a place in the table but no command: choosing it is illegal.
    CommandHandler handler;
    std::string_view syntax;
    std::string_view help;
};

// Every row, in the ascending byte order of the names.
std::span<const CommandRow> CommandTable();

enum class CommandMatch : std::uint8_t { Found, Ambiguous, Illegal };

struct MatchResult {
    CommandMatch match = CommandMatch::Illegal;
    const CommandRow* row = nullptr; // with Found
};

// The command `word` names: a name equal to it, or else the only name it is a prefix of. A row
// without a handler counts as illegal.
MatchResult MatchCommand(std::string_view word);

} // namespace corvel
