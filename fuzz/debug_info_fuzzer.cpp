// ld65's debug information as the debugger reads it, and the source map and labels made of it.
// Whatever the text: a refused file gives no information and an error naming a line the text has;
// an accepted one names only records it holds; its source map places each address on a line whose
// code holds it and finds that line again by the file's name; its labels are sorted names of 1-12
// characters. Half of the inputs are made into a well-formed file first, whose records are known
// beforehand: it must be read as made, and, with one line made to name a file it lacks, refused at
// that line.
#include "corvel/debugger/debug_info.h"
#include "corvel/debugger/source_map.h"
#include "fuzz_support.h"

#include <algorithm>
#include <string>

namespace {

using namespace corvel;

std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool ListHeld(const DebugInfo& info, const DebugIdList& list, std::size_t count) {
    if (std::size_t{list.first} + list.count > info.idLists.size()) return false;
    const auto ids = info.Ids(list);
    return std::all_of(ids.begin(), ids.end(), [&](std::uint32_t id) { return id < count; });
}

bool HeldOrNone(std::uint32_t id, std::size_t count) {
    return id == NoDebugId || id < count;
}

// `readsNoFile`: the information names no file that exists anywhere.
void CheckInfo(const DebugInfo& info, bool readsNoFile) {
    for (const DebugInfo::Module& module : info.modules)
        fuzz::Check(module.file < info.files.size() && HeldOrNone(module.library, info.libraries.size()),
                    "a module names records the file holds");
    for (const DebugInfo::Span& span : info.spans)
        fuzz::Check(span.segment < info.segments.size() && HeldOrNone(span.type, info.types.size()),
                    "a span names records the file holds");
    for (const DebugInfo::Line& line : info.lines)
        fuzz::Check(line.file < info.files.size() && ListHeld(info, line.spans, info.spans.size()),
                    "a line names records the file holds");
    for (const DebugInfo::Scope& scope : info.scopes)
        fuzz::Check(scope.module < info.modules.size() && HeldOrNone(scope.parent, info.scopes.size()) &&
                        HeldOrNone(scope.symbol, info.symbols.size()) &&
                        ListHeld(info, scope.spans, info.spans.size()),
                    "a scope names records the file holds");
    for (const DebugInfo::Symbol& symbol : info.symbols)
        fuzz::Check(HeldOrNone(symbol.scope, info.scopes.size()) &&
                        HeldOrNone(symbol.parent, info.symbols.size()) &&
                        HeldOrNone(symbol.segment, info.segments.size()),
                    "a symbol names records the file holds");
    for (const DebugInfo::CSymbol& symbol : info.cSymbols)
        fuzz::Check(symbol.scope < info.scopes.size() && HeldOrNone(symbol.symbol, info.symbols.size()) &&
                        HeldOrNone(symbol.type, info.types.size()),
                    "a C symbol names records the file holds");

    SourceMap map;
    map.Add(info, "/nonexistent/fuzz.dbg");
    for (std::uint32_t address = 0; address < 0x10000; address += 61) {
        const std::optional<SourceLine> line = map.LineAt(static_cast<std::uint16_t>(address));
        if (!line) continue;
        const std::vector<AddressRange> code = map.LineAddresses(map.FileName(line->file), line->line);
        fuzz::Check(std::any_of(code.begin(), code.end(),
                                [&](const AddressRange& range) {
                                    return address >= range.start && address - range.start < range.size;
                                }),
                    "the line an address belongs to is found again by its file's name");
        const std::optional<std::string> text = map.LineText(*line);
        fuzz::Check(!readsNoFile || !text, "no source file is read from a folder that does not exist");
    }
    const SymbolTable labels = DebugInfoLabels(info);
    for (std::size_t index = 0; index < labels.Entries().size(); ++index) {
        const Symbol& label = labels.Entries()[index];
        fuzz::Check(!label.name.empty() && label.name.size() <= Symbol::NameLimit,
                    "a label has 1-12 characters");
        fuzz::Check(label.address != 0, "no label names address 0");
        fuzz::Check(index == 0 || labels.Entries()[index - 1].address <= label.address, "labels are sorted");
    }
}

void CheckText(std::string_view text) {
    const DebugInfoRead read = ReadDebugInfoText(text);
    if (read.info) {
        fuzz::Check(read.error.empty(), "an accepted file gives no error");
        CheckInfo(*read.info, false);
        return;
    }
    fuzz::Check(read.error.starts_with("line "), "a refused file names its line");
    const std::size_t line = std::stoul(read.error.substr(5));
    fuzz::Check(line >= 1 && line <= LineCount(text), "the line at fault is one the text has");
}

// A well-formed file made of the input: files, a segment, spans and lines naming them, and labels.
struct Made {
    std::string text;
    std::size_t files = 0;
    std::size_t spans = 0;
    std::size_t lines = 0;
    std::size_t firstLineRecord = 0; // the text's line number of the first line record
};

Made MakeFile(const std::uint8_t* data, std::size_t size) {
    Made made;
    std::size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : 0u; };
    made.files = 1 + next() % 4;
    made.spans = 1 + next() % 16;
    made.lines = 1 + next() % 16;
    const unsigned segmentStart = next() << 8 | next();
    made.text = "version\tmajor=2,minor=" + std::to_string(next() % 3) + "\n";
    for (std::size_t file = 0; file < made.files; ++file)
        made.text += "file\tid=" + std::to_string(file) + ",name=\"dir" + std::to_string(file % 2) + "/f" +
                     std::to_string(file) + ".s\",size=1,mtime=0x1,mod=0\n";
    made.text += "mod\tid=0,name=\"m.o\",file=0\n";
    made.text += "seg\tid=0,name=\"CODE\",start=" + std::to_string(segmentStart) + ",size=0x400,type=ro\n";
    for (std::size_t span = 0; span < made.spans; ++span)
        made.text += "span\tid=" + std::to_string(span) + ",seg=0,start=" + std::to_string(next() * 4) +
                     ",size=" + std::to_string(next() % 12) + "\n";
    made.firstLineRecord = LineCount(made.text);
    for (std::size_t line = 0; line < made.lines; ++line) {
        made.text += "line\tid=" + std::to_string(line) + ",file=" + std::to_string(next() % made.files) +
                     ",line=" + std::to_string(1 + next()) + ",type=" + std::to_string(next() % 3) +
                     ",span=" + std::to_string(next() % made.spans);
        if (next() & 1) made.text += "+" + std::to_string(next() % made.spans);
        made.text += "\n";
    }
    made.text += "scope\tid=0,name=\"\",mod=0\nscope\tid=1,name=\"proc\",mod=0,type=scope,parent=0,sym=0\n";
    made.text +=
        "sym\tid=0,name=\"proc\",scope=0,val=" + std::to_string(next() << 8 | next()) + ",type=lab\n";
    made.text += "sym\tid=1,name=\"@x\",parent=0,val=" + std::to_string(next() << 8 | next()) + ",type=lab\n";
    made.text +=
        "sym\tid=2,name=\"inner\",scope=1,val=" + std::to_string(next() << 8 | next()) + ",type=lab\n";
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool made = (data[0] & 1) != 0;
    ++data;
    --size;
    if (!made) {
        CheckText(fuzz::AsText(data, size));
        return 0;
    }
    const Made file = MakeFile(data, size);
    const DebugInfoRead read = ReadDebugInfoText(file.text);
    fuzz::Check(read.info.has_value(), "a well-formed file is read");
    fuzz::Check(read.info->files.size() == file.files && read.info->spans.size() == file.spans &&
                    read.info->lines.size() == file.lines && read.info->symbols.size() == 3,
                "a well-formed file gives the records it holds");
    CheckInfo(*read.info, true);

    // One line record made to name a file the text lacks: refused at that line.
    const std::size_t broken = size > 0 ? data[size - 1] % file.lines : 0;
    std::string text = file.text;
    std::size_t at = 0;
    for (std::size_t line = 1; line < file.firstLineRecord + broken; ++line)
        at = text.find('\n', at) + 1;
    const std::size_t fileKey = text.find(",file=", at) + 6;
    text.replace(fileKey, text.find(',', fileKey) - fileKey, std::to_string(file.files + 7));
    const DebugInfoRead refused = ReadDebugInfoText(text);
    fuzz::Check(!refused.info &&
                    refused.error.starts_with("line " + std::to_string(file.firstLineRecord + broken) +
                                              ": the line record names file "),
                "a line naming a file the text lacks is refused at that line");
    return 0;
}
