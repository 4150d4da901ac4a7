// The debug information ld65 writes with --dbgfile: what the assembler and the compiler knew of a
// program (its source files, their lines and the spans of addresses each line's code fills, the
// segments, scopes, every label, local ones included, and the C symbols), as plain records.
//
// The file is text, one record a line: a record type, white space, then key=value pairs parted by
// commas. A value is a decimal or 0x-hexadecimal number (a minus sign before it for an offset), a
// list of numbers joined by '+', a string in double quotes (written without escapes) or a word.
//   version  major=2,minor=0
//   file     id=2,name="hello.c",size=218,mtime=0x6B39005B,mod=0
//   line     id=15,file=2,line=3,type=1,span=3+7
//   span     id=3,seg=0,start=0,size=3
//   seg      id=0,name="CODE",start=0x001023,size=0x0877,addrsize=absolute,type=rw
// The file must begin with its version; major version 2 is read, any minor version. Record types
// and keys this reader does not know are skipped, so newer files still read. Anything else wrong (a
// line that does not follow the form, a record without a key it needs, a value of the wrong kind,
// an id given twice or naming a record the file lacks) refuses the whole file with the number of
// the line at fault: nothing of a damaged file is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The largest debug information file read (ld65 writes about 60 bytes a record): a larger one is
// refused before it is read.
inline constexpr std::uintmax_t DebugInfoFileLimit = 64 << 20;

// What a record's id refers to when it refers to nothing (an optional key left out).
inline constexpr std::uint32_t NoDebugId = 0xFFFFFFFF;

// A run of ids kept in DebugInfo::idLists.
struct DebugIdList {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

class DebugInfo {
public:
    struct File {
        std::string name; // as the assembler or compiler was given it
        std::uint32_t size = 0;
        std::uint32_t modifiedTime = 0;
    };
    struct Library {
        std::string name;
    };
    struct Module {
        std::string name;
        std::uint32_t file = NoDebugId;    // its main source file
        std::uint32_t library = NoDebugId; // the library it was taken from, if any
    };
    struct Segment {
        std::string name;
        std::uint32_t start = 0; // its address
        std::uint32_t size = 0;
        bool writable = false;
        std::string outputName; // the file it was written to, empty when none
        std::uint32_t outputOffset = 0;
    };
    struct Span {
        std::uint32_t segment = NoDebugId;
        std::uint32_t start = 0; // from the segment's start
        std::uint32_t size = 0;
        std::uint32_t type = NoDebugId; // the C type of the data it holds, if known
    };
    // Where a line comes from: an assembler source line, a line of the file the assembler's input
    // was made from (a C source line, type=1), or a line of a macro's body (type=2).
    enum class LineKind : std::uint8_t { Assembler, External, Macro };
    struct Line {
        std::uint32_t file = NoDebugId;
        std::uint32_t line = 0; // counted from 1
        LineKind kind = LineKind::Assembler;
        std::uint32_t macroDepth = 0; // for a macro line: how deep in macros (count=)
        DebugIdList spans;            // the spans of its code and data
    };
    enum class ScopeKind : std::uint8_t { Global, File, Scope, Struct, Enum };
    struct Scope {
        std::string name; // empty for a module's outermost scope
        std::uint32_t module = NoDebugId;
        ScopeKind kind = ScopeKind::Global;
        std::uint32_t size = 0;
        std::uint32_t parent = NoDebugId;
        std::uint32_t symbol = NoDebugId; // the label that opens it (a .proc's name)
        DebugIdList spans;
    };
    enum class SymbolKind : std::uint8_t { Label, Equate, Import };
    struct Symbol {
        std::string name;
        SymbolKind kind = SymbolKind::Equate;
        bool hasValue = false;
        std::uint32_t value = 0;
        std::uint32_t size = 0;
        std::uint32_t scope = NoDebugId;   // the scope it is defined in
        std::uint32_t parent = NoDebugId;  // for a cheap local label (@name): the label it belongs to
        std::uint32_t segment = NoDebugId; // for a label: its segment
    };
    enum class StorageClass : std::uint8_t { Auto, Register, Static, Extern };
    struct CSymbol {
        std::string name;
        std::uint32_t scope = NoDebugId;
        StorageClass storage = StorageClass::Auto;
        std::uint32_t symbol = NoDebugId; // the assembler symbol of a static or external one
        std::int32_t offset = 0;          // an auto variable's place on the C stack
        std::uint32_t type = NoDebugId;
    };
    struct Type {
        std::string value; // hexadecimal, as ld65 writes it
    };

    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    // Each kind of record by its id; an id the file does not use leaves a record that nothing
    // refers to.
    std::vector<File> files;
    std::vector<Library> libraries;
    std::vector<Module> modules;
    std::vector<Segment> segments;
    std::vector<Span> spans;
    std::vector<Line> lines;
    std::vector<Scope> scopes;
    std::vector<Symbol> symbols;
    std::vector<CSymbol> cSymbols;
    std::vector<Type> types;
    // The id lists of the records (a line's spans, a scope's spans).
    std::vector<std::uint32_t> idLists;

    std::span<const std::uint32_t> Ids(const DebugIdList& list) const {
        return std::span<const std::uint32_t>(idLists).subspan(list.first, list.count);
    }
    // The address the span `span` begins at (its segment's start plus its own).
    std::uint32_t SpanAddress(const Span& span) const { return segments[span.segment].start + span.start; }
};

struct DebugInfoRead {
    std::optional<DebugInfo> info;
    // When the file was refused: "line N: what is wrong" (or why it could not be read at all).
    std::string error;
};

// Reads the text of a debug information file.
DebugInfoRead ReadDebugInfoText(std::string_view text);
// Reads the debug information file at `path`. One that does not exist gives neither information
// nor an error; one that cannot be read, or is larger than DebugInfoFileLimit, an error.
DebugInfoRead LoadDebugInfoFile(const std::string& path);
// The debug information file of the program or firmware file `path`: its extension replaced by
// ".dbg" (added when the file name has none).
std::string DebugInfoFilePath(std::string_view path);

} // namespace corvel
