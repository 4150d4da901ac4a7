// The command line: splitting and the command area.
#include "corvel/debugger/command_line.h"

#include "corvel/core/text.h"

namespace corvel {

namespace {

constexpr std::string_view Separators = " ,-=";

bool IsSeparator(char c) {
    return Separators.find(c) != std::string_view::npos;
}

// A number as the arguments read it: an optional plus sign, an optional 0x, hexadecimal digits;
// modulo 0x10000 (a number beyond 32 bits reads as 0xFFFF). `used` is how far it reached.
std::uint16_t ReadArgumentNumber(std::string_view text, std::size_t& used) {
    const LeadingNumber number = ReadLeadingNumber(text, 16, true);
    used = number.digits == 0 ? 0 : number.end;
    return static_cast<std::uint16_t>(number.value);
}

Argument ReadArgument(std::string_view token) {
    Argument argument;
    argument.text = std::string(token.substr(0, Argument::TextLimit));
    argument.name = std::string(token.substr(0, Argument::NameLimit));
    std::size_t used = 0;
    const std::uint16_t value = ReadArgumentNumber(token, used);
    if (used == token.size()) {
        argument.value = value;
    } else if (token[used] == 'L') {
        argument.value = value;
        std::size_t lengthUsed = 0;
        const std::uint16_t length = ReadArgumentNumber(token.substr(used + 1), lengthUsed);
        if (used + 1 + lengthUsed == token.size()) argument.length = length;
    }
    return argument;
}

} // namespace

SplitLine SplitCommandLine(std::string_view line) {
    SplitLine split;
    std::size_t at = 0;
    int tokens = 0;
    while (true) {
        while (at < line.size() && IsSeparator(line[at]))
            ++at;
        if (at == line.size()) break;
        const std::size_t start = at;
        while (at < line.size() && !IsSeparator(line[at]))
            ++at;
        const std::string_view token = line.substr(start, at - start);
        if (tokens == 0) {
            split.word = ReadArgument(token);
            std::size_t restStart = at;
            while (restStart < line.size() && IsSeparator(line[restStart]))
                ++restStart;
            split.rest = std::string(line.substr(restStart));
        } else if (static_cast<std::size_t>(tokens) <= SplitLine::MaxArguments) {
            split.arguments[static_cast<std::size_t>(tokens - 1)] = ReadArgument(token);
        }
        ++tokens;
    }
    int count = tokens > 0 ? tokens - 1 : 0;
    // Separators after the command word at the end of the line stand for one more, empty argument.
    if (tokens > 0 && IsSeparator(line.back())) ++count;
    split.count =
        count < static_cast<int>(SplitLine::MaxArguments) ? count : static_cast<int>(SplitLine::MaxArguments);
    return split;
}

CommandArea::CommandArea(std::string_view versionText) : lines{"", " ", " ", " Corvel Debugger", " "} {
    lines[2].append(versionText);
}

std::string CommandArea::Submit() {
    // After a message nothing is repeated: the empty line itself is run.
    if (lines[0].empty() && !lines[1].empty() && lines[1][0] != ' ') lines[0] = lines[1];
    for (std::size_t line = LineCount - 1; line > 0; --line)
        lines[line] = lines[line - 1];
    lines[0].clear();
    return lines[1];
}

void CommandArea::ShowMessage(std::string_view text) {
    ShowText(std::string(MessagePrefix.substr(1)).append(text));
}

void CommandArea::ShowText(std::string_view text) {
    for (std::size_t line = LineCount - 1; line > 1; --line)
        lines[line] = lines[line - 1];
    // A line holds 80 characters.
    lines[1].assign(1, ' ').append(text.substr(0, LineLimit - 1));
}

} // namespace corvel
