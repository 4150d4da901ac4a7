// Symbol files as the debugger reads them: the firmware's own records ("E000 RESET", ascending) and
// the cc65 linker's label files ("al 00E000 .reset", any order). Whatever the text, a table is in
// ascending address order, its names are single words of 1-12 characters, a refused file leaves
// an empty table, every entry is found by the listing's bisection, a table written out as records
// reads back the same, and a merge of two tables holds both, in order. Half of the inputs are
// turned into a label file first, whose table is known beforehand: sorted, repeats and the
// linker's own names dropped.
#include "corvel/debugger/symbols.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace corvel;

bool SameEntries(const std::vector<Symbol>& a, const std::vector<Symbol>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Symbol& x, const Symbol& y) {
        return x.address == y.address && x.name == y.name;
    });
}

std::vector<Symbol> SortedByAddress(std::vector<Symbol> symbols) {
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    return symbols;
}

// The table as the firmware's own symbol file would hold it (address 0 as 10000: a record of 0 is
// skipped, one of 10000 gives a symbol at 0).
std::string AsRecords(const SymbolTable& table) {
    std::string text;
    for (const Symbol& symbol : table.Entries()) {
        char address[8];
        std::snprintf(address, sizeof address, "%04X ", symbol.address != 0 ? symbol.address : 0x10000);
        text += address + symbol.name + "\n";
    }
    return text;
}

void CheckTable(const SymbolFileResult& result) {
    const std::vector<Symbol>& entries = result.table.Entries();
    if (result.message) {
        fuzz::Check(*result.message == SymbolsNotSortedMessage || *result.message == SymbolsNoMemoryMessage,
                    "a refused file gives its message");
        fuzz::Check(entries.empty(), "a refused file gives no symbols");
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Symbol& symbol = entries[index];
        fuzz::Check(index == 0 || entries[index - 1].address <= symbol.address,
                    "the table is in address order");
        fuzz::Check(!symbol.name.empty() && symbol.name.size() <= Symbol::NameLimit,
                    "a name has 1-12 characters");
        fuzz::Check(std::none_of(symbol.name.begin(), symbol.name.end(),
                                 [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }),
                    "a name is one word");
        const Symbol* found = result.table.At(symbol.address);
        fuzz::Check(found != nullptr && found->address == symbol.address, "the bisection finds every entry");
        fuzz::Check(result.table.SymbolText(symbol.address, 3) == found->name,
                    "the listing names the address");
        const auto next = static_cast<std::uint16_t>(symbol.address + 1);
        const bool nextNamed = std::any_of(entries.begin(), entries.end(),
                                           [&](const Symbol& other) { return other.address == next; });
        if (index < 64) {
            fuzz::Check((result.table.At(next) != nullptr) == nextNamed, "the bisection finds only entries");
            // (a record of 10000 gives a symbol at 0, which no name can reach)
            fuzz::Check(symbol.address == 0 || result.table.FindSymbolValue(symbol.name) != 0,
                        "every name is found by name");
        }
    }
    const SymbolFileResult again = ReadSymbolText(AsRecords(result.table));
    fuzz::Check(!again.message && SameEntries(again.table.Entries(), entries),
                "a table written as records reads back the same");
}

// A label file made of the input, five bytes a line: the address (24 bits, as the linker writes
// it), then a name length and the name's letters from the next bytes. Returns the table it must
// give.
std::vector<Symbol> LabelFile(const std::uint8_t* data, std::size_t size, std::string& text) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    std::vector<Symbol> expected;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint32_t value = data[at] | data[at + 1] << 8 | (data[at + 2] & 0x01) << 16;
        const std::size_t length = 1 + data[at + 3] % 16;
        at += 4;
        std::string name;
        for (std::size_t k = 0; k < length && at < size; ++k, ++at)
            name += Letters[data[at] % (sizeof Letters - 1)];
        if (name.empty()) break;
        char line[16];
        std::snprintf(line, sizeof line, "al %06X .", value);
        text += line + name + (value & 0x20000 ? "\r\n" : "\n");
        const bool linkerOwn = name.size() > 4 && name.starts_with("__") && name.ends_with("__");
        const auto address = static_cast<std::uint16_t>(value);
        if (address == 0 || linkerOwn) continue;
        expected.push_back(Symbol{address, name.substr(0, Symbol::NameLimit)});
    }
    std::vector<Symbol> kept;
    for (Symbol& symbol : SortedByAddress(std::move(expected))) {
        const bool repeat = std::any_of(kept.begin(), kept.end(), [&](const Symbol& earlier) {
            return earlier.address == symbol.address && earlier.name == symbol.name;
        });
        if (!repeat) kept.push_back(std::move(symbol));
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the kind of text and where it is cut in two for the merge.
    if (size < 1) return 0;
    const bool asLabels = (data[0] & 1) != 0;
    const std::size_t cut = (data[0] >> 1) * (size - 1) / 127;
    ++data;
    --size;
    std::string text;
    if (asLabels) {
        const std::vector<Symbol> expected = LabelFile(data, size, text);
        const SymbolFileResult result = ReadSymbolText(text);
        fuzz::Check(!result.message && SameEntries(result.table.Entries(), expected),
                    "a label file gives its labels sorted, without repeats or the linker's names");
    } else {
        text.assign(fuzz::AsText(data, size));
    }
    const SymbolFileResult whole = ReadSymbolText(text);
    CheckTable(whole);

    const std::string_view all = text;
    const std::size_t middle = std::min(cut, all.size());
    SymbolFileResult first = ReadSymbolText(all.substr(0, middle));
    const SymbolFileResult second = ReadSymbolText(all.substr(middle));
    CheckTable(first);
    CheckTable(second);
    std::vector<Symbol> both = first.table.Entries();
    both.insert(both.end(), second.table.Entries().begin(), second.table.Entries().end());
    first.table.Merge(second.table);
    fuzz::Check(SameEntries(first.table.Entries(), SortedByAddress(std::move(both))),
                "a merge keeps both tables in address order, the first's names first at an address");
    first.message.reset(); // the first half's verdict, not the merged table's
    CheckTable(first);
    return 0;
}
