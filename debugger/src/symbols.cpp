// The symbol table and the reading of symbol files.
#include "corvel/debugger/symbols.h"

#include "corvel/core/text.h"
#include "file_text.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace corvel {

namespace {

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The reader's place in the text.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text[at]))
            ++at;
    }
    void SkipBlanks() {
        while (!AtEnd() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    void SkipLine() {
        while (!AtEnd() && text[at] != '\n')
            ++at;
    }
    std::string_view Word() {
        const std::size_t start = at;
        while (!AtEnd() && !IsSpace(text[at]))
            ++at;
        return text.substr(start, at - start);
    }
};

// One line of a cc65 label file, "al 00E000 .name". The linker adds names of its own for every
// segment and memory area (__CODE_RUN__, __MAIN_START__, ...); they would take the place of the
// program's labels at the same addresses, so they are marked to be left out.
struct LabelLine {
    Symbol symbol;
    bool linkerOwn = false;
};

// The label line at the cursor, up to its line end; the cursor moves past it when it is one.
std::optional<LabelLine> ReadLabelLine(Cursor& cursor) {
    Cursor line = cursor;
    if (line.text.substr(line.at, 2) != "al") return std::nullopt;
    line.at += 2;
    const std::size_t beforeBlanks = line.at;
    line.SkipBlanks();
    if (line.at == beforeBlanks) return std::nullopt;
    const std::size_t digitsStart = line.at;
    while (!line.AtEnd() && HexDigitValue(line.text[line.at]) >= 0)
        ++line.at;
    const std::string_view digits = line.text.substr(digitsStart, line.at - digitsStart);
    const std::size_t afterDigits = line.at;
    line.SkipBlanks();
    if (digits.empty() || line.at == afterDigits || line.AtEnd() || line.text[line.at] != '.')
        return std::nullopt;
    ++line.at;
    const std::string_view name = line.Word();
    line.SkipBlanks();
    if (name.empty() || (!line.AtEnd() && line.text[line.at] != '\n' && line.text[line.at] != '\r')) {
        return std::nullopt;
    }
    line.SkipLine();
    cursor = line;
    const auto value = static_cast<std::uint16_t>(ReadLeadingNumber(digits, 16).value);
    const bool linkerOwn =
        name.size() > 4 && name.substr(0, 2) == "__" && name.substr(name.size() - 2) == "__";
    return LabelLine{Symbol{value, std::string(name.substr(0, Symbol::NameLimit))}, linkerOwn};
}

// A label file's entries in address order, file order kept among equal addresses, with exact
// repeats dropped. Placed by a count of each address (linear, and stable), and the names met at the
// current address kept in a set, so that a file with thousands of names for one address still
// reads in time linear in its size.
std::vector<Symbol> SortLabels(std::vector<Symbol> symbols) {
    std::vector<std::size_t> next(0x10001, 0); // first place of each address
    for (const Symbol& symbol : symbols)
        ++next[symbol.address + 1u];
    for (std::size_t address = 1; address < next.size(); ++address)
        next[address] += next[address - 1];
    std::vector<Symbol> sorted(symbols.size());
    for (Symbol& symbol : symbols)
        sorted[next[symbol.address]++] = std::move(symbol);
    std::vector<Symbol> kept;
    kept.reserve(sorted.size()); // never moves: the set below looks at the names kept
    std::unordered_set<std::string_view> namesHere;
    for (Symbol& symbol : sorted) {
        if (!kept.empty() && kept.back().address != symbol.address) namesHere.clear();
        if (namesHere.contains(symbol.name)) continue;
        kept.push_back(std::move(symbol));
        namesHere.insert(kept.back().name);
    }
    return kept;
}

} // namespace

void SymbolTable::Merge(const SymbolTable& more) {
    const auto middle = static_cast<std::ptrdiff_t>(entries.size());
    entries.insert(entries.end(), more.entries.begin(), more.entries.end());
    std::inplace_merge(entries.begin(), entries.begin() + middle, entries.end(),
                       [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
}

std::uint16_t SymbolTable::FindSymbolValue(std::string_view text) const {
    // A name was stored as its first 12 characters: a longer one is found by as many.
    text = text.substr(0, Symbol::NameLimit);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (EqualsIgnoringCase(entry->name, text)) return entry->address;
    }
    return 0;
}

const Symbol* SymbolTable::At(std::uint16_t value) const {
    // The bisection is kept as the listing has always searched: among equal addresses it names
    // the entry it meets first.
    long lo = -1;
    long hi = static_cast<long>(entries.size());
    long mid = hi / 2;
    while (lo < mid && mid < hi) {
        const Symbol& entry = entries[static_cast<std::size_t>(mid)];
        if (value < entry.address) {
            hi = mid;
            mid = lo + (mid - lo) / 2;
        } else if (value > entry.address) {
            lo = mid;
            mid = mid + (hi + 1 - mid) / 2;
        } else {
            return &entry;
        }
    }
    return nullptr;
}

void SymbolTable::AppendSymbolText(std::string& out, std::uint16_t value, int kind) const {
    if (const Symbol* symbol = At(value)) {
        out += symbol->name;
        return;
    }
    if (kind != 2 && kind != 3) return;
    out += '$';
    // "$%02X": at least two digits; "$%04X": four.
    AppendHex(out, value, kind == 3 ? 4 : 2);
}

SymbolFileResult ReadSymbolText(std::string_view text) {
    SymbolFileResult result;
    try {
        std::vector<Symbol> symbols;
        bool labelFile = false;
        bool unsorted = false;
        Cursor cursor{text};
        while (true) {
            cursor.SkipSpace();
            if (cursor.AtEnd()) break;
            if (auto label = ReadLabelLine(cursor)) {
                labelFile = true;
                if (label->symbol.address != 0 && !label->linkerOwn)
                    symbols.push_back(std::move(label->symbol));
                continue;
            }
            // A record: a hexadecimal number, then a name of up to 13 characters as the next word
            // (a line end counts as white space), then the rest of the name's line is skipped.
            const LeadingNumber number = ReadLeadingNumber(text.substr(cursor.at), 16, true);
            if (number.digits == 0) {
                cursor.SkipLine();
                continue;
            }
            cursor.at += number.end;
            cursor.SkipSpace();
            if (cursor.AtEnd()) break;
            const std::string_view name = cursor.Word().substr(0, 13);
            cursor.SkipLine();
            if (number.Bits() == 0) continue; // skipped, and no part of the order check
            const auto address = static_cast<std::uint16_t>(number.Bits());
            if (!symbols.empty() && address < symbols.back().address && !labelFile) unsorted = true;
            symbols.push_back(Symbol{address, std::string(name.substr(0, Symbol::NameLimit))});
        }
        if (labelFile) {
            result.table = SymbolTable(SortLabels(std::move(symbols)));
        } else if (unsorted) {
            result.message = std::string(SymbolsNotSortedMessage);
        } else {
            result.table = SymbolTable(std::move(symbols));
        }
    } catch (const std::bad_alloc&) {
        result.table = SymbolTable();
        result.message = std::string(SymbolsNoMemoryMessage);
    }
    return result;
}

SymbolFileResult LoadSymbolFile(const std::string& path) {
    FileTextProblem problem = FileTextProblem::None;
    const std::optional<std::string> text = ReadFileText(path, SymbolFileLimit, problem);
    if (problem == FileTextProblem::TooLarge) {
        SymbolFileResult refused;
        refused.message = std::string(SymbolsTooLargeMessage);
        return refused;
    }
    if (!text) return {};
    return ReadSymbolText(*text);
}

std::string SymbolFilePath(std::string_view firmwarePath) {
    return WithExtension(firmwarePath, ".sym");
}

} // namespace corvel
