// The file commands: a label file loaded and its names merged into the symbols (LL), and a range
// of the memory image saved to a raw file (SM). Both name a file of the program folder as typed,
// in capitals, and find it in any letter case; a name with a folder in it is refused.
#include "commands.h"
#include "corvel/core/text.h"

namespace corvel {

namespace {

// The problem with a typed file name; none when it names a file of the program folder.
std::optional<std::string> FileNameProblem(std::string_view command, std::string_view name) {
    if (name.empty()) return std::string(command) + " needs a file name";
    if (name.find('/') != std::string_view::npos || name == "." || name == ".." ||
        name.find("..") != std::string_view::npos)
        return "A file name may not hold a folder: " + Excerpt(name);
    return std::nullopt;
}

} // namespace

DebuggerResult LoadLabels(CommandContext& debugger, const CommandCall& call) {
    std::string_view rest = call.line.rest;
    const std::string typed(TakeWord(rest));
    if (const auto problem = FileNameProblem("LL", typed)) return debugger.Message(*problem);
    if (!rest.empty()) return debugger.Message("LL takes one file name; left over: " + Excerpt(rest));
    const std::string name = debugger.files.FindName(typed);
    std::string why;
    const std::optional<std::string> text = debugger.files.ReadWhole(name, SymbolFileLimit, why);
    if (!text) {
        if (why.starts_with("larger")) return debugger.Message(SymbolsTooLargeMessage);
        return debugger.Message(Excerpt(name) + " cannot be read: " + why);
    }
    const SymbolFileResult loaded = ReadSymbolText(*text);
    if (loaded.message) return debugger.Message(*loaded.message);
    if (loaded.table.Count() == 0) return debugger.Message("No labels in " + Excerpt(name));
    debugger.engine.AddSymbols(loaded.table);
    debugger.commandArea.ShowMessage(CountText(loaded.table.Count(), "label", "labels") + " loaded from " +
                                     Excerpt(name));
    // The listing shows the new names.
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult SaveMemory(CommandContext& debugger, const CommandCall& call) {
    std::string_view rest = call.line.rest;
    const std::string typed(TakeWord(rest));
    if (const auto problem = FileNameProblem("SM", typed)) return debugger.Message(*problem);
    const std::string_view rangeWord = TakeWord(rest);
    if (rangeWord.empty()) return debugger.Message("SM needs a file name and a range: SM file addr[Llength]");
    if (!rest.empty())
        return debugger.Message("SM takes a file name and a range; left over: " + Excerpt(rest));
    std::string problem;
    const auto range = ReadRange(rangeWord, debugger.engine.Symbols(), problem);
    if (!range) return debugger.Message(problem);
    std::string bytes(range->length, '\0');
    for (std::uint32_t offset = 0; offset < range->length; ++offset)
        bytes[offset] =
            static_cast<char>(debugger.machine.memory[static_cast<std::uint16_t>(range->start + offset)]);
    const std::string name = debugger.files.FindName(typed);
    if (!debugger.files.WriteWhole(name, bytes))
        return debugger.Message(Excerpt(name) + " could not be written; nothing was saved");
    return debugger.Message("Saved " + CountText(range->length, "byte", "bytes") + ", " + RangeText(*range) +
                            ", to " + Excerpt(name));
}

} // namespace corvel
