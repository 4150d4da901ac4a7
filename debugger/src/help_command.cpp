// The help command (?): every row of the command table with its syntax and its line of help, in
// the text view.
#include "commands.h"

namespace corvel {

namespace {

// The help begins in this column; a syntax that reaches it puts its help on the next line, and a
// help longer than the rest of the row goes on below, in the same column.
constexpr std::size_t HelpColumn = 30;
constexpr std::size_t HelpWidth = TextView::Columns - HelpColumn;

// `help` in lines of at most HelpWidth characters, broken at blanks.
std::vector<std::string_view> WrapHelp(std::string_view help) {
    std::vector<std::string_view> parts;
    while (help.size() > HelpWidth) {
        std::size_t cut = help.rfind(' ', HelpWidth);
        if (cut == std::string_view::npos || cut == 0) cut = HelpWidth;
        parts.push_back(help.substr(0, cut));
        help.remove_prefix(cut);
        while (!help.empty() && help[0] == ' ')
            help.remove_prefix(1);
    }
    parts.push_back(help);
    return parts;
}

} // namespace

std::vector<std::string> HelpLines() {
    std::vector<std::string> lines{
        "Commands: a word may be shortened while it names one command. Esc leaves.", ""};
    for (const CommandRow& row : CommandTable()) {
        if (!row.handler) continue;
        std::string line(row.syntax);
        if (line.size() + 1 > HelpColumn) {
            lines.push_back(std::move(line));
            line.clear();
        }
        for (const std::string_view part : WrapHelp(row.help)) {
            line.resize(HelpColumn, ' ');
            line += part;
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    return lines;
}

DebuggerResult ShowHelp(CommandContext& debugger, const CommandCall&) {
    return debugger.ShowLongResult(HelpLines());
}

} // namespace corvel
