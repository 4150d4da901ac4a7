// The source commands: where the code at an address came from, by the debug information of the
// firmware and of the programs loaded (the engine's source map), and the steps by source lines
// (TL, NL), runs of the engine that end at the next line.
#include "commands.h"
#include "corvel/core/text.h"

namespace corvel {

namespace {

// `text` as one line of the command area: its indentation left out, tabs as spaces to the next
// multiple of eight columns, other control characters as '?'.
std::string Shown(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    std::string shown;
    for (const char c : text) {
        if (c == '\t') {
            do
                shown += ' ';
            while (shown.size() % 8 != 0);
        } else {
            shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        }
    }
    return shown;
}

} // namespace

std::optional<std::string> SourceLineText(const SourceMap& sources, std::uint16_t address) {
    const std::optional<SourceLine> source = sources.LineAt(address);
    if (!source) return std::nullopt;
    // The file by its own name, as FILE:LINE takes it, without the folders it was built in.
    std::string_view file = sources.FileName(source->file);
    file.remove_prefix(file.find_last_of('/') + 1); // npos + 1 is 0
    std::string text = Hex(address, 4) + " " + std::string(file) + ":" + std::to_string(source->line) + "  ";
    const std::optional<std::string> lineText = sources.LineText(*source);
    text += lineText ? Shown(*lineText) : "(the source file cannot be read)";
    return text;
}

DebuggerResult ShowSourceLine(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    std::optional<std::uint16_t> address = debugger.machine.state.PC;
    if (line.count > 0) address = debugger.ResolveAddress(line[0]);
    if (!address) return debugger.Message("No such address: " + line[0].text);
    const std::optional<std::string> text = SourceLineText(debugger.engine.Sources(), *address);
    if (!text) return debugger.Message("No source line holds the code at " + Hex(*address, 4));
    debugger.commandArea.ShowText(*text);
    return {};
}

DebuggerResult StepLine(CommandContext& debugger, const CommandCall& call) {
    // The run's steps begin at the next stepper turn, as G's do; its end shows the line reached.
    debugger.engine.StartLineStep(call.row.name == "NL" ? DebugEngine::LineStep::Over
                                                        : DebugEngine::LineStep::Into);
    return DebuggerResult{DebuggerRequest::StartStepping};
}

} // namespace corvel
