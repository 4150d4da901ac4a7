// The reader of ld65's debug information files: one pass over the lines, each split into its
// record type and key=value pairs and kept in the order read; then each kind of record is put in
// the order of its ids, which must number them from 0 without a gap (as ld65 numbers them), so the
// reader never holds more than the file does; then every id a record names is checked.
#include "corvel/debugger/debug_info.h"

#include "corvel/core/text.h"
#include "file_text.h"

#include <algorithm>
#include <array>
#include <new>

namespace corvel {

namespace {

// Just the major version is compared with this; ReadVersion accepts whatever minor version the
// file gives and keeps it in the info.
constexpr std::uint32_t ReadMajorVersion = 2;

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Plain range comparisons limit words to ASCII whatever the locale, and a negative char simply
// fails them.
constexpr bool IsWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool IsWordPart(char c) {
    return IsWordStart(c) || IsDigit(c);
}

// The record types read, each with the index of its table of ids.
enum class Record : std::uint8_t { CSym, File, Lib, Line, Mod, Scope, Seg, Span, Sym, Type, Count };
// The order must be that of Record, since ReadLine casts a position in this array to a Record and
// the messages index it by one. A name left out would still compile and leave an empty entry at
// the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(Record::Count)> RecordNames = {
    "csym", "file", "lib", "line", "mod", "scope", "seg", "span", "sym", "type"};

// A value of a key=value pair.
struct Value {
    // Each reader of a key checks the kind, so a quoted "5" is refused where a number is wanted,
    // and a plain 5 where a string is.
    enum class Kind : std::uint8_t { Number, List, String, Word } kind = Kind::Number;
    // A view into the file's text, so String copies it before it goes into the info.
    std::string_view text;    // a string's characters, or the word
    std::uint32_t number = 0; // a number (its magnitude when negative)
    bool negative = false;
    // Kept as a position, not a pointer, because the vector may move its storage while the rest of
    // the line is read.
    std::uint32_t listFirst = 0; // a number or a list: its numbers in Reader::numbers
    std::uint32_t listCount = 0;
};

struct Pair {
    std::string_view key;
    Value value;
};

// Reads one text, once: Read moves the info out, and the line count, the ids given and the error
// are not reset for a second run.
class Reader {
public:
    explicit Reader(std::string_view fileText) : text(fileText) {}

    DebugInfoRead Read() {
        DebugInfoRead result;
        std::size_t at = 0;
        // With '<=' an empty text, or one that ends in a newline, gives one last empty line, which
        // ReadLine skips. For "a\n" the size is 2 and the second round starts at 2, where substr
        // is still allowed.
        while (at <= text.size() && error.empty()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            ++lineNumber;
            std::string_view line = text.substr(at, end - at);
            // Lines may end in CR LF; a CR left in place would be taken as part of the line and
            // refused as an unexpected character.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ReadLine(line);
            at = end + 1;
        }
        // No error and no version means that each line was blank, since ReadLine refuses whatever
        // else comes before the version.
        if (error.empty() && !versionSeen) Fail("the file is empty: it has no version record");
        // The order of the two steps matters: CheckReferences takes a record's index for its id
        // and looks up definedAt, and both hold only once PutInOrder has succeeded.
        if (error.empty()) PutInOrder();
        if (error.empty()) CheckReferences();
        // On an error the half-filled info is dropped, which is why the record readers need not
        // undo what they have appended.
        if (!error.empty()) {
            result.error = "line " + std::to_string(errorLine) + ": " + error;
            return result;
        }
        result.info = std::move(info);
        return result;
    }

private:
    // The first error is kept, as later ones may just follow from it. A line of 0 stands for the
    // line being read; checks made after the pass must give the record's own line, because
    // lineNumber then stays at the last one.
    void Fail(std::string what, std::uint32_t line = 0) {
        if (!error.empty()) return;
        error = std::move(what);
        errorLine = line != 0 ? line : lineNumber;
    }

    // ---- One line: its record type and pairs

    void ReadLine(std::string_view line) {
        std::size_t at = 0;
        SkipBlanks(line, at);
        if (at == line.size()) return; // an empty line
        const std::size_t typeStart = at;
        while (at < line.size() && IsWordPart(line[at]))
            ++at;
        const std::string_view type = line.substr(typeStart, at - typeStart);
        if (type.empty() || !IsWordStart(type[0])) return Fail("a record type was expected");
        // The word must end at a blank or at the line's end, so "file=1" is refused here and not
        // read as a file record.
        if (at < line.size() && line[at] != ' ' && line[at] != '\t')
            return Fail("a blank was expected after the record type " + std::string(type));
        if (!versionSeen && type != "version")
            return Fail("the file does not begin with its version (\"version major=2,minor=0\"): it is not "
                        "debug information of ld65");
        const auto known = std::find(RecordNames.begin(), RecordNames.end(), type);
        // A type not known here is skipped before its pairs are parsed, so values in a form
        // ReadValue does not take cause no error either.
        if (type != "version" && type != "info" && known == RecordNames.end()) return; // a newer record
        if (!ReadPairs(line, at)) return;
        if (type == "version") return ReadVersion();
        if (type == "info") return; // counts, to allocate by: the vectors grow as they must
        // The iterator is not the end here, because version and info have returned above, so the
        // cast gives a valid Record: "lib" at position 2 is Record::Lib.
        const auto record = static_cast<Record>(known - RecordNames.begin());
        // The id is stored before the record is appended by the reader chosen below. Each kind
        // thus has as many ids as items, in the same order, and Order pairs them by position.
        if (!TakeId(record)) return;
        switch (record) {
        case Record::CSym: return ReadCSym();
        case Record::File: return ReadFile();
        case Record::Lib: return ReadLib();
        case Record::Line: return ReadLineRecord();
        case Record::Mod: return ReadMod();
        case Record::Scope: return ReadScope();
        case Record::Seg: return ReadSeg();
        case Record::Span: return ReadSpan();
        case Record::Sym: return ReadSym();
        case Record::Type: return ReadType();
        // Not reached, since no name stands for Count; it is listed so that the switch covers the
        // whole enumeration.
        case Record::Count: return;
        }
    }

    static void SkipBlanks(std::string_view line, std::size_t& at) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
    }

    // Splits the rest of the line into pairs, with blanks allowed around '=' and ','. A line
    // without pairs succeeds with an empty list, and the reader of the record then reports the key
    // it misses.
    bool ReadPairs(std::string_view line, std::size_t at) {
        // Both are emptied together, as the values in pairs point into numbers by position; what a
        // record keeps must be copied out before the next line.
        pairs.clear();
        numbers.clear();
        SkipBlanks(line, at);
        while (at < line.size()) {
            const std::size_t keyStart = at;
            while (at < line.size() && IsWordPart(line[at]))
                ++at;
            const std::string_view key = line.substr(keyStart, at - keyStart);
            if (key.empty() || !IsWordStart(key[0])) {
                Fail("a key was expected");
                return false;
            }
            SkipBlanks(line, at);
            if (at >= line.size() || line[at] != '=') {
                Fail("'=' was expected after " + std::string(key));
                return false;
            }
            ++at;
            SkipBlanks(line, at);
            Pair pair{key, {}};
            if (!ReadValue(line, at, pair)) return false;
            pairs.push_back(pair);
            SkipBlanks(line, at);
            if (at == line.size()) break;
            if (line[at] != ',') {
                Fail("',' or the line's end was expected after the value of " + std::string(key));
                return false;
            }
            ++at;
            SkipBlanks(line, at);
        }
        return true;
    }

    // The first character decides the kind: a quote starts a string, a letter or '_' a word, and
    // the rest must be a number, which may have a '-' or be joined to others by '+'. On success
    // `at` is left just after the value.
    bool ReadValue(std::string_view line, std::size_t& at, Pair& pair) {
        Value& value = pair.value;
        // At the line's end, as in "id=", the zero character matches neither string nor word, and
        // ReadNumber then refuses the value for having no digits.
        const char first = at < line.size() ? line[at] : '\0';
        if (first == '"') {
            // A string runs to the next quote, with no escapes; commas and '=' inside it are plain
            // characters, which is why the line is not split at commas beforehand.
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                Fail("the string of " + std::string(pair.key) + " does not end");
                return false;
            }
            value.kind = Value::Kind::String;
            value.text = line.substr(at + 1, close - at - 1);
            at = close + 1;
            return true;
        }
        if (IsWordStart(first)) {
            const std::size_t start = at;
            while (at < line.size() && IsWordPart(line[at]))
                ++at;
            value.kind = Value::Kind::Word;
            value.text = line.substr(start, at - start);
            return true;
        }
        if (first == '-') {
            value.negative = true;
            ++at;
        }
        value.listFirst = static_cast<std::uint32_t>(numbers.size());
        while (true) {
            std::uint32_t number = 0;
            if (!ReadNumber(line, at, pair.key, number)) return false;
            numbers.push_back(number);
            // A negative number is not continued as a list: in "-3+4" the reading stops at '+',
            // and ReadPairs then refuses the line because it expects ','.
            if (value.negative || at >= line.size() || line[at] != '+') break;
            ++at;
        }
        value.listCount = static_cast<std::uint32_t>(numbers.size()) - value.listFirst;
        // For "3+7+9" as the first value with numbers, listFirst is 0, listCount 3 and number 3,
        // and the kind is List. A single number is also kept as a list of one, so IdList can copy
        // both kinds alike.
        value.number = numbers[value.listFirst];
        value.kind = value.listCount > 1 ? Value::Kind::List : Value::Kind::Number;
        return true;
    }

    bool ReadNumber(std::string_view line, std::size_t& at, std::string_view key, std::uint32_t& number) {
        unsigned base = 10;
        // Past the end substr gives a shorter view, so the prefix test needs no length check of
        // its own.
        if (line.substr(at, 2) == "0x" || line.substr(at, 2) == "0X") {
            base = 16;
            at += 2;
        }
        const std::size_t start = at;
        std::uint64_t value = 0;
        while (at < line.size()) {
            const int digit = HexDigitValue(line[at]);
            // The digit values cover hexadecimal, so in a decimal number 'a' counts 10, is not
            // below the base and ends the number.
            if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
            value = value * base + static_cast<unsigned>(digit);
            // Testing after each digit keeps the 64-bit value from overflowing: before the next
            // step it is at most 0xFFFFFFFF, and 16 times that plus 15 still fits.
            if (value > 0xFFFFFFFFu) {
                Fail("the number of " + std::string(key) + " is too large");
                return false;
            }
            ++at;
        }
        // Refuses a number without digits, such as "0x" alone, and one that runs into a word, such
        // as "12ab", which would otherwise be read as 12.
        if (at == start || (at < line.size() && IsWordPart(line[at]))) {
            Fail("the value of " + std::string(key) + " is no value this file may hold");
            return false;
        }
        number = static_cast<std::uint32_t>(value);
        return true;
    }

    // ---- The pairs of a record

    const Pair* Find(std::string_view key) const {
        // When a key is given twice, the first pair is the one used.
        for (const Pair& pair : pairs) {
            if (pair.key == key) return &pair;
        }
        return nullptr;
    }
    // Returns false, as WrongKind does, so that a bool reader can report the error and fail in one
    // return statement.
    bool Missing(std::string_view record, std::string_view key) {
        Fail("a " + std::string(record) + " record without " + std::string(key));
        return false;
    }
    bool WrongKind(std::string_view key, std::string_view kind) {
        Fail(std::string(key) + " takes " + std::string(kind));
        return false;
    }
    // A plain number `key` into `out`; false (after an error when `required`) when there is none.
    bool Number(std::string_view record, std::string_view key, bool required, std::uint32_t& out) {
        const Pair* pair = Find(key);
        // A missing optional key leaves `out` untouched, so the field keeps the default it was
        // made with. A key that is there with the wrong kind of value is an error even when
        // optional.
        if (!pair) return required ? Missing(record, key) : false;
        if (pair->value.kind != Value::Kind::Number || pair->value.negative)
            return WrongKind(key, "a number");
        out = pair->value.number;
        return true;
    }
    bool String(std::string_view record, std::string_view key, bool required, std::string& out) {
        const Pair* pair = Find(key);
        if (!pair) return required ? Missing(record, key) : false;
        if (pair->value.kind != Value::Kind::String) return WrongKind(key, "a string");
        // Copies the characters, so the info does not depend on the file's text staying in memory.
        out.assign(pair->value.text);
        return true;
    }
    // The word `key`; empty when there is none.
    std::string_view Word(std::string_view key) {
        const Pair* pair = Find(key);
        if (!pair) return {};
        // A value of the wrong kind also gives an empty word; the callers then store their
        // default, which does no harm because the error set here makes Read drop the info.
        if (pair->value.kind != Value::Kind::Word) {
            WrongKind(key, "a word");
            return {};
        }
        return pair->value.text;
    }
    // The ids `key` (one or a list) appended to the info's lists; none when there is no such key.
    DebugIdList IdList(std::string_view key) {
        DebugIdList list;
        const Pair* pair = Find(key);
        if (!pair) return list;
        if ((pair->value.kind != Value::Kind::Number && pair->value.kind != Value::Kind::List) ||
            pair->value.negative) {
            WrongKind(key, "a number or numbers joined by '+'");
            return list;
        }
        // The ids go to one vector shared by the records, and a record keeps just where its part
        // starts and how long it is. With 5 ids stored, "span=3+7" gives first 5 and count 2.
        // Order can then move records without touching the lists.
        list.first = static_cast<std::uint32_t>(info.idLists.size());
        list.count = pair->value.listCount;
        info.idLists.insert(info.idLists.end(), numbers.begin() + pair->value.listFirst,
                            numbers.begin() + pair->value.listFirst + pair->value.listCount);
        return list;
    }

    // The record's id, kept with the line it was given on.
    bool TakeId(Record record) {
        std::uint32_t id = 0;
        if (!Number(RecordNames[static_cast<std::size_t>(record)], "id", true, id)) return false;
        // Line numbers start at 1, which lets Order use 0 for an id not yet given.
        given[static_cast<std::size_t>(record)].push_back({id, lineNumber});
        return true;
    }

    void ReadVersion() {
        if (versionSeen) return Fail("a second version record");
        versionSeen = true;
        // Both numbers are read before the major one is compared, because the message names the
        // full version; a missing one has already set its own error.
        if (!Number("version", "major", true, info.majorVersion) ||
            !Number("version", "minor", true, info.minorVersion))
            return;
        if (info.majorVersion != ReadMajorVersion)
            Fail("the file is of version " + std::to_string(info.majorVersion) + "." +
                 std::to_string(info.minorVersion) + "; this program reads version " +
                 std::to_string(ReadMajorVersion) + " (any minor version)");
    }

    void ReadCSym() {
        // The reference stays valid through the function, as nothing else is appended to this
        // vector until the next record of the kind.
        DebugInfo::CSymbol& symbol = info.cSymbols.emplace_back();
        String("csym", "name", true, symbol.name);
        Number("csym", "scope", true, symbol.scope);
        Number("csym", "type", false, symbol.type);
        Number("csym", "sym", false, symbol.symbol);
        // A missing or unknown storage class becomes Auto, without an error.
        const std::string_view storage = Word("sc");
        symbol.storage = storage == "reg"      ? DebugInfo::StorageClass::Register
                         : storage == "static" ? DebugInfo::StorageClass::Static
                         : storage == "ext"    ? DebugInfo::StorageClass::Extern
                                               : DebugInfo::StorageClass::Auto;
        if (const Pair* offset = Find("offs")) {
            // The magnitude is limited to the largest std::int32_t, so neither the cast nor the
            // change of sign below can overflow. "offs=-4" arrives as number 4 with negative set
            // and is stored as -4.
            if (offset->value.kind != Value::Kind::Number || offset->value.number > 0x7FFFFFFF)
                return static_cast<void>(WrongKind("offs", "a number"));
            symbol.offset =
                static_cast<std::int32_t>(offset->value.number) * (offset->value.negative ? -1 : 1);
        }
    }

    void ReadFile() {
        DebugInfo::File& file = info.files.emplace_back();
        String("file", "name", true, file.name);
        Number("file", "size", false, file.size);
        Number("file", "mtime", false, file.modifiedTime);
    }

    void ReadLib() { String("lib", "name", true, info.libraries.emplace_back().name); }

    void ReadLineRecord() {
        DebugInfo::Line& line = info.lines.emplace_back();
        Number("line", "file", true, line.file);
        Number("line", "line", true, line.line);
        // Starts at 0 so that a line record without a type counts as an assembler line.
        std::uint32_t type = 0;
        Number("line", "type", false, type);
        line.kind = type == 1   ? DebugInfo::LineKind::External
                    : type == 2 ? DebugInfo::LineKind::Macro
                                : DebugInfo::LineKind::Assembler;
        if (type > 2) line.kind = DebugInfo::LineKind::Macro; // a newer kind: the least trusted
        Number("line", "count", false, line.macroDepth);
        // Appends to info.idLists, not to info.lines, so `line` remains valid here.
        line.spans = IdList("span");
    }

    void ReadMod() {
        DebugInfo::Module& module = info.modules.emplace_back();
        String("mod", "name", true, module.name);
        Number("mod", "file", true, module.file);
        Number("mod", "lib", false, module.library);
    }

    void ReadScope() {
        DebugInfo::Scope& scope = info.scopes.emplace_back();
        String("scope", "name", true, scope.name);
        Number("scope", "mod", true, scope.module);
        Number("scope", "size", false, scope.size);
        Number("scope", "parent", false, scope.parent);
        Number("scope", "sym", false, scope.symbol);
        // The key "type" takes a word in scope, seg and sym records, but a number in csym, line
        // and span records. A scope with no type, or one not known here, becomes Global.
        const std::string_view kind = Word("type");
        scope.kind = kind == "file"     ? DebugInfo::ScopeKind::File
                     : kind == "scope"  ? DebugInfo::ScopeKind::Scope
                     : kind == "struct" ? DebugInfo::ScopeKind::Struct
                     : kind == "enum"   ? DebugInfo::ScopeKind::Enum
                                        : DebugInfo::ScopeKind::Global;
        scope.spans = IdList("span");
    }

    void ReadSeg() {
        DebugInfo::Segment& segment = info.segments.emplace_back();
        String("seg", "name", true, segment.name);
        Number("seg", "start", true, segment.start);
        Number("seg", "size", true, segment.size);
        // Any other word, or no type at all, leaves the segment not writable.
        segment.writable = Word("type") == "rw";
        String("seg", "oname", false, segment.outputName);
        Number("seg", "ooffs", false, segment.outputOffset);
    }

    void ReadSpan() {
        DebugInfo::Span& span = info.spans.emplace_back();
        Number("span", "seg", true, span.segment);
        Number("span", "start", true, span.start);
        Number("span", "size", true, span.size);
        Number("span", "type", false, span.type);
    }

    void ReadSym() {
        DebugInfo::Symbol& symbol = info.symbols.emplace_back();
        String("sym", "name", true, symbol.name);
        const std::string_view kind = Word("type");
        // A symbol that is neither "lab" nor "imp", or has no type, is taken as an equate.
        symbol.kind = kind == "lab"   ? DebugInfo::SymbolKind::Label
                      : kind == "imp" ? DebugInfo::SymbolKind::Import
                                      : DebugInfo::SymbolKind::Equate;
        // The result of Number tells a symbol whose value is 0 from one that has no value.
        symbol.hasValue = Number("sym", "val", false, symbol.value);
        Number("sym", "size", false, symbol.size);
        Number("sym", "scope", false, symbol.scope);
        Number("sym", "parent", false, symbol.parent);
        Number("sym", "seg", false, symbol.segment);
    }

    void ReadType() { String("type", "val", true, info.types.emplace_back().value); }

    // ---- The order of the ids

    // Puts `items`, read in the order of `ids`, in the order of their ids, which must be 0 to
    // n - 1; the line of each id is kept.
    template <typename Item> void Order(Record record, std::vector<Item>& items) {
        const std::size_t kind = static_cast<std::size_t>(record);
        const std::vector<GivenId>& ids = given[kind];
        std::vector<std::uint32_t>& lines = definedAt[kind];
        // One entry for each id, with 0 for not given yet; it serves both to find duplicates and,
        // later, to name the line of a record at fault.
        lines.assign(ids.size(), 0);
        bool inOrder = true;
        for (std::size_t index = 0; index < ids.size(); ++index) {
            const GivenId& id = ids[index];
            const std::string name(RecordNames[kind]);
            // Must come before `lines` is indexed by the id. With n ids that are all below n and
            // all different, each of 0 to n - 1 is given exactly once, so the two checks also
            // prove that there is no gap. Ids 0, 1 and 3 fail here, as 3 is not below 3.
            if (id.id >= ids.size()) {
                return Fail("the " + name + " id " + std::to_string(id.id) + " leaves a gap: the file's " +
                                std::to_string(ids.size()) + " " + name + " records are numbered from 0",
                            id.line);
            }
            if (lines[id.id] != 0) {
                return Fail("the " + name + " id " + std::to_string(id.id) + " was given before, on line " +
                                std::to_string(lines[id.id]),
                            id.line);
            }
            lines[id.id] = id.line;
            inOrder = inOrder && id.id == index;
        }
        // Records already in the order of their ids need no second vector, which saves both the
        // moves and the memory.
        if (inOrder) return;
        std::vector<Item> ordered(items.size());
        // Items and ids share their positions, so for ids read as 2, 0, 1 the first item goes to
        // place 2, the second to 0 and the third to 1.
        for (std::size_t index = 0; index < ids.size(); ++index)
            ordered[ids[index].id] = std::move(items[index]);
        items = std::move(ordered);
    }

    // Each kind is tried even after one has failed, and Fail keeps the first error. The error told
    // is thus the first in the order of these calls, which need not be the one on the earliest
    // line.
    void PutInOrder() {
        Order(Record::CSym, info.cSymbols);
        Order(Record::File, info.files);
        Order(Record::Lib, info.libraries);
        Order(Record::Line, info.lines);
        Order(Record::Mod, info.modules);
        Order(Record::Scope, info.scopes);
        Order(Record::Seg, info.segments);
        Order(Record::Span, info.spans);
        Order(Record::Sym, info.symbols);
        Order(Record::Type, info.types);
    }

    // ---- The ids the records name

    // True when `record`'s `id` names one the file holds; a record that names none is an error at
    // the line of the record `from` (`fromId`).
    bool Holds(Record from, std::uint32_t fromId, std::string_view key, Record record, std::uint32_t id) {
        // After Order the ids of a kind are exactly 0 to its size minus 1, so comparing with the
        // size is the whole test; an empty table holds no id.
        if (id < definedAt[static_cast<std::size_t>(record)].size()) return true;
        Fail("the " + std::string(RecordNames[static_cast<std::size_t>(from)]) + " record names " +
                 std::string(key) + " " + std::to_string(id) + ", which the file does not hold",
             definedAt[static_cast<std::size_t>(from)][fromId]);
        return false;
    }
    void HoldsOptional(Record from, std::uint32_t fromId, std::string_view key, Record record,
                       std::uint32_t id) {
        // A field equal to NoDebugId names no record, so there is nothing to look up.
        if (id != NoDebugId) Holds(from, fromId, key, record, id);
    }
    void HoldsAll(Record from, std::uint32_t fromId, std::string_view key, Record record,
                  const DebugIdList& list) {
        for (const std::uint32_t id : info.Ids(list)) {
            // Stops at the first id not held, since a later one could not replace the error.
            if (!Holds(from, fromId, key, record, id)) return;
        }
    }

    // Every id a record names; the first record at fault is told (Fail keeps the first error).
    void CheckReferences() {
        // The index serves as the record's id, which PutInOrder has made true. File, lib, seg and
        // type records name no other record and so have no loop here.
        for (std::uint32_t id = 0; id < info.modules.size(); ++id) {
            Holds(Record::Mod, id, "file", Record::File, info.modules[id].file);
            HoldsOptional(Record::Mod, id, "lib", Record::Lib, info.modules[id].library);
        }
        for (std::uint32_t id = 0; id < info.spans.size(); ++id) {
            Holds(Record::Span, id, "seg", Record::Seg, info.spans[id].segment);
            HoldsOptional(Record::Span, id, "type", Record::Type, info.spans[id].type);
        }
        for (std::uint32_t id = 0; id < info.lines.size(); ++id) {
            Holds(Record::Line, id, "file", Record::File, info.lines[id].file);
            HoldsAll(Record::Line, id, "span", Record::Span, info.lines[id].spans);
        }
        for (std::uint32_t id = 0; id < info.scopes.size(); ++id) {
            const DebugInfo::Scope& scope = info.scopes[id];
            Holds(Record::Scope, id, "mod", Record::Mod, scope.module);
            HoldsOptional(Record::Scope, id, "parent", Record::Scope, scope.parent);
            HoldsOptional(Record::Scope, id, "sym", Record::Sym, scope.symbol);
            HoldsAll(Record::Scope, id, "span", Record::Span, scope.spans);
        }
        for (std::uint32_t id = 0; id < info.symbols.size(); ++id) {
            const DebugInfo::Symbol& symbol = info.symbols[id];
            HoldsOptional(Record::Sym, id, "scope", Record::Scope, symbol.scope);
            HoldsOptional(Record::Sym, id, "parent", Record::Sym, symbol.parent);
            HoldsOptional(Record::Sym, id, "seg", Record::Seg, symbol.segment);
        }
        for (std::uint32_t id = 0; id < info.cSymbols.size(); ++id) {
            const DebugInfo::CSymbol& symbol = info.cSymbols[id];
            Holds(Record::CSym, id, "scope", Record::Scope, symbol.scope);
            HoldsOptional(Record::CSym, id, "sym", Record::Sym, symbol.symbol);
            HoldsOptional(Record::CSym, id, "type", Record::Type, symbol.type);
        }
    }

    // An id as a record gave it, and the record's line.
    struct GivenId {
        std::uint32_t id;
        std::uint32_t line;
    };

    // Not owned: the caller keeps the text alive while the Reader works, and the pairs hold views
    // into it.
    std::string_view text;
    std::uint32_t lineNumber = 0;
    bool versionSeen = false;
    // Empty means no error so far; the loop and the later steps of Read test it to decide whether
    // to go on.
    std::string error;
    std::uint32_t errorLine = 0;
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> numbers;
    // For each kind of record, its ids in the order read, and then the line of each id.
    std::array<std::vector<GivenId>, static_cast<std::size_t>(Record::Count)> given;
    // Filled by Order, so it is empty during the pass over the lines and must not be used by the
    // record readers.
    std::array<std::vector<std::uint32_t>, static_cast<std::size_t>(Record::Count)> definedAt;
    DebugInfo info;
};

} // namespace

DebugInfoRead ReadDebugInfoText(std::string_view text) {
    try {
        // The Reader lives just for this expression; its result owns its strings, so nothing in it
        // points back to the Reader or, through the info, to the text.
        return Reader(text).Read();
    } catch (const std::bad_alloc&) {
        DebugInfoRead refused;
        refused.error = "there is not enough memory to read it";
        return refused;
    }
}

DebugInfoRead LoadDebugInfoFile(const std::string& path) {
    FileTextProblem problem = FileTextProblem::None;
    const std::optional<std::string> text = ReadFileText(path, DebugInfoFileLimit, problem);
    DebugInfoRead refused;
    switch (problem) {
    case FileTextProblem::None: break;
    // A missing file is returned with no error put in, unlike the other refusals, so that it is
    // not reported as a bad file.
    case FileTextProblem::Missing: return refused;
    case FileTextProblem::TooLarge:
        // The size is written out in words, so this message has to be changed along with
        // DebugInfoFileLimit.
        refused.error = "it is larger than 64 MB, the most a debug information file can be";
        return refused;
    case FileTextProblem::Unreadable: refused.error = "it could not be read"; return refused;
    }
    // Reached just when no problem was reported, which the dereference relies on. The string lives
    // until the function returns, so the view passed on stays valid during the reading.
    return ReadDebugInfoText(*text);
}

std::string DebugInfoFilePath(std::string_view path) {
    return WithExtension(path, ".dbg");
}

} // namespace corvel
