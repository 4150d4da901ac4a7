// The source map: the spans of every line with code as address ranges, an owner for each of the
// 65,536 addresses painted from them (the lowest-ranked first, so the best line is left on top),
// and the source files read when a line's text is first asked for.
#include "corvel/debugger/source_map.h"

#include "corvel/core/text.h"
#include "file_text.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace corvel {

namespace {

// One past the last 16-bit address. Range ends can equal it, which is why they are kept in 32
// bits.
constexpr std::uint32_t AddressSpace = 0x10000;

// Which line wins an address held by several: a C line over the assembler line made from it, an
// assembler line over the body of the macro it calls.
std::uint8_t Rank(DebugInfo::LineKind kind) {
    // Paint lays higher ranks over lower ones, so only the order of these numbers matters. A kind
    // outside the cases gets 0 and loses to them all.
    switch (kind) {
    case DebugInfo::LineKind::External: return 3;
    case DebugInfo::LineKind::Assembler: return 2;
    case DebugInfo::LineKind::Macro: return 1;
    }
    return 0;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True when `name` is `wanted`, or ends in "/" and `wanted`; ASCII letters in any case when
// `anyCase`.
bool NameFits(std::string_view name, std::string_view wanted, bool suffix, bool anyCase) {
    if (!suffix) return anyCase ? EqualsIgnoringCase(name, wanted) : name == wanted;
    // The character before the tail must be a slash: "main.c" fits "src/main.c" but not
    // "src/domain.c". The size test comes first because the index would otherwise wrap below zero.
    if (name.size() <= wanted.size() || name[name.size() - wanted.size() - 1] != '/') return false;
    const std::string_view tail = name.substr(name.size() - wanted.size());
    return anyCase ? EqualsIgnoringCase(tail, wanted) : tail == wanted;
}

// The addresses a span fills, first and past the last, cut at the end of the address space; none
// for an empty span or one beyond it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SpanAddresses(const DebugInfo& info,
                                                                     const DebugInfo::Span& span) {
    // Added in 64 bits so that a large start can't wrap round to a low address. A segment at
    // 0xFF00 with a span at 0xF0 of size 0x20 gives 0xFFF0 to 0x10000, cut from 0x10010.
    const std::uint64_t start = std::uint64_t{info.segments[span.segment].start} + span.start;
    if (span.size == 0 || start >= AddressSpace) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(start),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(start + span.size, AddressSpace))};
}

} // namespace

// An entry of `owner` is a position in `ranges` plus one; 0 means that no line holds the address.
SourceMap::SourceMap() : owner(AddressSpace, 0) {}

// These tables refer to each other by index, so they are emptied together. `owner` keeps its full
// size, since LineAt indexes it without a check.
void SourceMap::Clear() {
    files.clear();
    ranges.clear();
    scopes.clear();
    sources.clear();
    std::fill(owner.begin(), owner.end(), 0);
}

// A file is known by its name and folder together, so the same name from two folders makes two
// entries. Entries are only appended until Clear, which keeps the indexes stored in ranges valid.
std::uint32_t SourceMap::FileIndex(const std::string& name, const std::string& folder) {
    for (std::uint32_t index = 0; index < files.size(); ++index) {
        if (files[index].name == name && files[index].folder == folder) return index;
    }
    File& file = files.emplace_back();
    file.name = name;
    file.folder = folder;
    return static_cast<std::uint32_t>(files.size() - 1);
}

// Adding a path a second time replaces what it gave before. The old ranges and scopes go first,
// then the new ones are collected under a new source number, and the owners are painted afresh.
void SourceMap::Add(const DebugInfo& info, const std::string& debugPath) {
    // Replaced sources are marked, not erased: ranges and scopes hold positions in this list, and
    // erasing an entry would shift the later ones.
    for (std::uint32_t index = 0; index < sources.size(); ++index) {
        if (sources[index].debugPath == debugPath) sources[index].replaced = true;
    }
    std::erase_if(ranges, [this](const Range& range) { return sources[range.source].replaced; });
    std::erase_if(scopes, [this](const ScopeRange& scope) { return sources[scope.source].replaced; });
    // The newest information gets the highest number, which is what lets Paint and ScopeAt prefer
    // it.
    const auto source = static_cast<std::uint32_t>(sources.size());
    sources.push_back(Source{debugPath, false});
    const std::size_t slash = debugPath.find_last_of('/');
    // The folder keeps its final slash so that names can be appended directly: "out/game.dbg"
    // gives "out/", and a path without a slash gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : debugPath.substr(0, slash + 1);

    // Maps this information's file numbers to positions in `files`, filled on first use.
    // FileIndex, a linear search, thus runs once per file, and a file whose lines fill no address
    // is never entered.
    std::vector<std::uint32_t> fileIndex(info.files.size(), NoDebugId);
    for (const DebugInfo::Line& line : info.lines) {
        for (const std::uint32_t spanId : info.Ids(line.spans)) {
            const auto addresses = SpanAddresses(info, info.spans[spanId]);
            if (!addresses) continue;
            if (fileIndex[line.file] == NoDebugId)
                fileIndex[line.file] = FileIndex(info.files[line.file].name, folder);
            ranges.push_back(Range{addresses->first, addresses->second, fileIndex[line.file], line.line,
                                   source, Rank(line.kind)});
        }
    }
    for (const DebugInfo::Scope& scope : info.scopes) {
        // Only named scopes of this one kind are kept, so ScopeAt always has a name to return.
        if (scope.kind != DebugInfo::ScopeKind::Scope || scope.name.empty()) continue;
        for (const std::uint32_t spanId : info.Ids(scope.spans)) {
            if (const auto addresses = SpanAddresses(info, info.spans[spanId]))
                scopes.push_back(ScopeRange{addresses->first, addresses->second, source, scope.name});
        }
    }
    // Has to come last: the erasing above moved ranges to new positions, so the old entries of
    // `owner` no longer point at the right ones.
    Paint();
}

std::optional<std::string_view> SourceMap::ScopeAt(std::uint16_t address) const {
    // The latest information first, then the smallest scope: the innermost.
    const ScopeRange* best = nullptr;
    for (const ScopeRange& scope : scopes) {
        // `end` is one past the last address, so a scope from 0x8000 to 0x8010 doesn't hold
        // 0x8010.
        if (address < scope.start || address >= scope.end) continue;
        if (!best || scope.source > best->source ||
            (scope.source == best->source && scope.end - scope.start < best->end - best->start))
            best = &scope;
    }
    if (!best) return std::nullopt;
    return best->name;
}

// Rebuilds every owner from `ranges`, so it must run after each change to that list.
void SourceMap::Paint() {
    std::fill(owner.begin(), owner.end(), 0);
    // Positions are sorted and not the ranges themselves, because `owner` stores positions in
    // `ranges` as it stands.
    std::vector<std::uint32_t> order(ranges.size());
    std::iota(order.begin(), order.end(), 0u);
    // Later information over earlier, a better kind of line over a worse, a small span over a large.
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Range& x = ranges[a];
        const Range& y = ranges[b];
        if (x.source != y.source) return x.source < y.source;
        if (x.rank != y.rank) return x.rank < y.rank;
        // Larger spans sort first and are painted over by smaller ones. The sort is stable, so
        // between equals the range added later ends on top.
        return x.end - x.start > y.end - y.start;
    });
    for (const std::uint32_t index : order) {
        const Range& range = ranges[index];
        std::fill(owner.begin() + range.start, owner.begin() + range.end, index + 1);
    }
}

// One table lookup, with the 1 that Paint added taken off again.
std::optional<SourceLine> SourceMap::LineAt(std::uint16_t address) const {
    const std::uint32_t index = owner[address];
    if (index == 0) return std::nullopt;
    const Range& range = ranges[index - 1];
    return SourceLine{range.file, range.line};
}

// Lists where a source file may be, best first. With folder "out/" and name "src/main.c" that is
// "out/src/main.c", then "out/main.c". The list is never empty, which FilePath relies on.
std::vector<std::string> SourceMap::Candidates(const File& file) {
    std::vector<std::string> candidates;
    if (!file.name.empty() && file.name[0] == '/')
        candidates.push_back(file.name);
    else
        candidates.push_back(file.folder + file.name);
    candidates.push_back(file.folder + std::string(BaseName(file.name)));
    return candidates;
}

// `file` must be a valid index. When no candidate is a regular file the first is returned anyway,
// so a result doesn't prove that the file exists.
std::string SourceMap::FilePath(std::uint32_t file) const {
    const std::vector<std::string> candidates = Candidates(files[file]);
    for (const std::string& path : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return candidates.front();
}

void SourceMap::ReadFile(const File& file) const {
    // Set before the attempt, so a file that can't be read is tried once and not again for every
    // line asked for.
    file.read = true;
    for (const std::string& path : Candidates(file)) {
        FileTextProblem problem = FileTextProblem::None;
        const std::optional<std::string> text = ReadFileText(path, SourceFileLimit, problem);
        if (!text) continue;
        std::string_view rest = *text;
        while (!rest.empty()) {
            // The last line may lack a newline: find then gives npos, and the minimum takes what
            // is left.
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            file.lines.emplace_back(line);
            // Skips the newline too, without passing the end. "a\r\nb" gives "a" and "b", and a
            // newline at the very end adds no empty line.
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        file.readable = true;
        return;
    }
}

std::optional<std::string> SourceMap::LineText(const SourceLine& line) const {
    if (line.file >= files.size()) return std::nullopt;
    const File& file = files[line.file];
    if (!file.read) ReadFile(file);
    // Lines count from 1, so 0 is refused before the subtraction below, as is a number past the
    // end of the text.
    if (!file.readable || line.line == 0 || line.line > file.lines.size()) return std::nullopt;
    return file.lines[line.line - 1];
}

// Tries four ways from strict to loose: whole name, then path ending, with exact case; then both
// again in any case. The first way that finds something decides, so an exact match hides looser
// ones.
std::vector<std::uint32_t> SourceMap::MatchingFiles(std::string_view wanted) const {
    for (const bool anyCase : {false, true}) {
        for (const bool suffix : {false, true}) {
            std::vector<std::uint32_t> matches;
            for (std::uint32_t index = 0; index < files.size(); ++index) {
                if (NameFits(files[index].name, wanted, suffix, anyCase)) matches.push_back(index);
            }
            if (matches.empty()) continue;
            // The same name in several programs' information is one file; different names are
            // different files, which a name that fits both cannot choose between.
            const bool oneName = std::all_of(matches.begin(), matches.end(), [&](std::uint32_t index) {
                return files[index].name == files[matches.front()].name;
            });
            // An ambiguous name gives an empty list and no looser try: "main.c" with both
            // "a/main.c" and "b/main.c" known finds neither.
            return oneName ? matches : std::vector<std::uint32_t>();
        }
    }
    return {};
}

// Works from `ranges` and not from `owner`, so a line's addresses are all returned even where
// another line is painted over it.
std::vector<AddressRange> SourceMap::LineAddresses(std::string_view file, std::uint32_t line) const {
    const std::vector<std::uint32_t> matches = MatchingFiles(file);
    std::vector<Range> found;
    for (const Range& range : ranges) {
        if (range.line == line && std::find(matches.begin(), matches.end(), range.file) != matches.end())
            found.push_back(range);
    }
    // The merge below compares each range only with the end reached so far, which is enough once
    // they are in order of start.
    std::sort(found.begin(), found.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<AddressRange> addresses;
    std::uint32_t end = 0;
    for (const Range& range : found) {
        if (!addresses.empty() && range.start <= end) { // overlapping or adjacent: one range
            // The larger end is kept because a range may lie wholly inside the one before. 0x8000
            // to 0x8003 followed by 0x8003 to 0x8005 becomes one range at 0x8000 of size 5.
            end = std::max(end, range.end);
            addresses.back().size = end - addresses.back().start;
            continue;
        }
        addresses.push_back(AddressRange{static_cast<std::uint16_t>(range.start), range.end - range.start});
        end = range.end;
    }
    return addresses;
}

std::optional<std::uint32_t> SourceMap::LineWithCode(std::string_view file, std::uint32_t line) const {
    const std::vector<std::uint32_t> matches = MatchingFiles(file);
    std::optional<std::uint32_t> found;
    for (const Range& range : ranges) {
        if (range.line >= line && (!found || range.line < *found) &&
            std::find(matches.begin(), matches.end(), range.file) != matches.end())
            found = range.line;
    }
    return found;
}

namespace {

// `prefix`, `separator` and `name` joined, cut to Symbol::NameLimit characters in the prefix; a
// name that leaves no room for the prefix stands alone.
std::string ShortName(std::string_view prefix, std::string_view separator, std::string_view name) {
    constexpr std::size_t Limit = Symbol::NameLimit;
    // With no room for even one character of the prefix, the separator is dropped as well. Under a
    // limit of 12, "longscope", "." and "start" would give "longsc.start".
    if (separator.size() + name.size() >= Limit) return std::string(name.substr(0, Limit));
    return std::string(prefix.substr(0, Limit - separator.size() - name.size()))
        .append(separator)
        .append(name);
}

} // namespace

SymbolTable DebugInfoLabels(const DebugInfo& info) {
    std::vector<Symbol> labels;
    for (const DebugInfo::Symbol& symbol : info.symbols) {
        // Values of 0 are left out, as are those beyond 16 bits; the latter would be cut to a
        // wrong address by the cast further down.
        if (symbol.kind != DebugInfo::SymbolKind::Label || !symbol.hasValue || symbol.value == 0 ||
            symbol.value >= AddressSpace)
            continue;
        std::string name;
        // The parent is checked before the scope, so "@loop" under "start" becomes "start@loop"
        // with no scope name in front.
        if (symbol.parent != NoDebugId) {
            // A cheap local label, "@loop", belongs to the label before it.
            name = ShortName(info.symbols[symbol.parent].name, "", symbol.name);
        } else if (symbol.scope != NoDebugId &&
                   info.scopes[symbol.scope].kind == DebugInfo::ScopeKind::Scope &&
                   !info.scopes[symbol.scope].name.empty()) {
            name = ShortName(info.scopes[symbol.scope].name, ".", symbol.name);
        } else {
            name = symbol.name.substr(0, Symbol::NameLimit);
        }
        if (name.empty()) continue;
        labels.push_back(Symbol{static_cast<std::uint16_t>(symbol.value), std::move(name)});
    }
    // Brings labels of one address together, which the search for repeats needs, and keeps those
    // with equal addresses in the order the debug information gave them.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    std::vector<Symbol> kept;
    for (Symbol& label : labels) {
        bool repeat = false;
        // Walks back only over kept labels of the same address. Names are compared after
        // shortening, so two long names cut to the same text count as one, while the same name at
        // another address stays.
        for (auto earlier = kept.rbegin(); earlier != kept.rend() && earlier->address == label.address;
             ++earlier)
            repeat = repeat || earlier->name == label.name;
        if (!repeat) kept.push_back(std::move(label));
    }
    return SymbolTable(std::move(kept));
}

} // namespace corvel
