// The debugger's command line: the five-line command area with its history and messages, and the
// splitting of a line into a command word and arguments (the command table, command_table.h,
// matches the word). Plain text in, plain records out: nothing here touches the machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

// One token of a command line.
struct Argument {
    static constexpr std::size_t TextLimit = 11;
    // A symbol keeps the first 12 characters of its name (symbols.h): a name is looked up by as
    // many, so a label of 12 or more characters can be typed as the listing shows it, or whole.
    static constexpr std::size_t NameLimit = 12;
    std::string text;         // its first 11 characters
    std::string name;         // its first 12 characters, for looking up a symbol
    std::uint16_t value = 0;  // the hexadecimal number it starts with, 0 when none
    std::uint16_t length = 0; // the number after an L that follows the value ("1000L10"), else 0
};

// A command line split at the separators " ,-=".
struct SplitLine {
    static constexpr std::size_t MaxArguments = 39;
    Argument word;                                  // the command word; empty text when none
    std::array<Argument, MaxArguments> arguments{}; // in the order typed; the rest empty
    // The arguments typed, plus one empty argument when the line ends in separators after the
    // command word.
    int count = 0;
    // The line after the command word and the separators that follow it, as typed: the commands
    // beyond the table read their arguments from it themselves.
    std::string rest;

    // Argument `index` (0 is the first after the command word), an empty one past the end.
    const Argument& operator[](std::size_t index) const {
        static const Argument none;
        return index < arguments.size() ? arguments[index] : none;
    }
};

// Splits `line`. Text beyond the 39th argument is ignored (a typed line of 68 characters never
// has that many).
SplitLine SplitCommandLine(std::string_view line);

// The five lines at the foot of the debugger screen. Line 0 is the input line; lines 1 to 4 are
// earlier lines, line 4 the oldest. A line starting with a space is a message or banner, any
// other a command line. Kept for the whole run, across restarts.
class CommandArea {
public:
    static constexpr std::size_t LineCount = 5;
    // Typed characters an input line holds at most.
    static constexpr std::size_t InputLimit = 68;
    static constexpr std::string_view MessagePrefix = " !* ";
    // Characters a line holds: a message is cut to them.
    static constexpr std::size_t LineLimit = 80;

    // The banner of a fresh run; `versionText` as the configuration dialog shows it.
    explicit CommandArea(std::string_view versionText);

    const std::string& Line(std::size_t index) const { return lines[index]; }
    const std::array<std::string, LineCount>& Lines() const { return lines; }
    std::string& Input() { return lines[0]; }

    // Enter: an empty input line after a command line repeats that command; then every line moves
    // up one (the oldest is lost). Returns the line to run, which now stands in line 1; line 0 is
    // empty again.
    std::string Submit();
    // Shows " !* " and `text` in line 1 (cut to 80 characters), moving the earlier lines up.
    void ShowMessage(std::string_view text);
    // Shows `text` in line 1 as a command's answer (after one space), moving the earlier lines up.
    void ShowText(std::string_view text);

private:
    std::array<std::string, LineCount> lines;
};

} // namespace corvel
