// Source positions of the code in memory, from the debug information of the firmware and of the
// programs loaded (debug_info.h): the source line an address's code came from with the line's
// text, and the addresses of a line's code. The debugger's engine keeps one map per start-up pass,
// beside the symbols; its commands, the headless runner's FILE:LINE addresses and a debug-protocol
// front end all ask it.
//
// An address held by the code of several lines (a C line, the line of the assembler file the
// compiler made of it, the body of a macro) belongs to the C line first, then to the assembler
// line, then to the macro's line, and among lines of one kind to the one whose span is the
// smallest. A program added later takes the addresses its code holds from what was there before;
// the same debug information file added again replaces its earlier self.
#pragma once

#include "corvel/debugger/debug_info.h"
#include "corvel/debugger/symbols.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// A line of a source file the map knows.
struct SourceLine {
    std::uint32_t file = 0; // SourceMap::FileName gives its name
    std::uint32_t line = 0; // counted from 1
    friend bool operator==(const SourceLine&, const SourceLine&) = default;
};

// Addresses from `start`, `size` of them, all below 0x10000.
struct AddressRange {
    std::uint16_t start = 0;
    std::uint32_t size = 0;
    friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

class SourceMap {
public:
    // The largest source file whose lines are shown.
    static constexpr std::uintmax_t SourceFileLimit = 16 << 20;

    SourceMap();

    // Adds `info`, read from the file at `debugPath`: a source file it names without a folder, or
    // with a relative one, is looked up beside that file (and one that is not found where it is
    // named, by its name alone beside it).
    void Add(const DebugInfo& info, const std::string& debugPath);
    // Forgets everything.
    void Clear();
    bool Empty() const { return sources.empty(); }

    // The source line whose code holds `address`; none where no debug information places code.
    std::optional<SourceLine> LineAt(std::uint16_t address) const;
    // The file's name as the debug information gives it.
    const std::string& FileName(std::uint32_t file) const { return files[file].name; }
    // The text of `line` without its line end, read from its file on the first look; none when the
    // file cannot be read (or is larger than SourceFileLimit) or is shorter.
    std::optional<std::string> LineText(const SourceLine& line) const;
    // The addresses of the code of line `line` of the file `file`, lowest first: the file as the
    // debug information names it, else by the last parts of its name ("main.c" for "src/main.c"),
    // else either way with letters in any case. Empty when no line of that number has code there,
    // or when the name fits files of different names.
    std::vector<AddressRange> LineAddresses(std::string_view file, std::uint32_t line) const;
    // The first line from `line` on, of the file named as LineAddresses takes it, that has code;
    // none when no line from there on has.
    std::optional<std::uint32_t> LineWithCode(std::string_view file, std::uint32_t line) const;

    // The name of the innermost named scope (a C function, a ca65 .proc) whose code holds
    // `address`, as the debug information gives it ("_main"); none outside them.
    std::optional<std::string_view> ScopeAt(std::uint16_t address) const;

    // How many files the map knows: the numbers below it name them.
    std::uint32_t FileCount() const { return static_cast<std::uint32_t>(files.size()); }
    // Where the file's text is read from: its name when that is absolute, else its name beside
    // the debug information file, else its name alone there; the first of them when none exists.
    std::string FilePath(std::uint32_t file) const;

private:
    struct File {
        std::string name;   // as the debug information gives it
        std::string folder; // of the debug information file, ending in '/' (or empty)
        mutable bool read = false;
        mutable bool readable = false;
        mutable std::vector<std::string> lines;
    };
    // A line's span of code, from the debug information added `source`-th.
    struct Range {
        std::uint32_t start;
        std::uint32_t end; // past the last address
        std::uint32_t file;
        std::uint32_t line;
        std::uint32_t source;
        std::uint8_t rank; // which line wins an address: higher first
    };
    struct Source {
        std::string debugPath;
        bool replaced = false;
    };
    // A named scope's span of code.
    struct ScopeRange {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t source;
        std::string name;
    };

    std::uint32_t FileIndex(const std::string& name, const std::string& folder);
    // Gives every address the best range of the latest information that holds it.
    void Paint();
    void ReadFile(const File& file) const;
    static std::vector<std::string> Candidates(const File& file);
    std::vector<std::uint32_t> MatchingFiles(std::string_view file) const;

    std::vector<File> files;
    std::vector<Range> ranges;
    std::vector<ScopeRange> scopes;
    std::vector<Source> sources;
    // For each address, 1 + the index of the range it belongs to; 0 for none.
    std::vector<std::uint32_t> owner;
};

// The labels of `info` for the symbol table, as a label file of the program would give them: every
// label with an address in 0x0001-0xFFFF, a local one named after what it belongs to (a cheap local
// "@loop" of "count" as "count@loop", a label of the scope "greet" as "greet.loop"), a name longer
// than Symbol::NameLimit cut in its first part so that its own name stays whole.
SymbolTable DebugInfoLabels(const DebugInfo& info);

} // namespace corvel
