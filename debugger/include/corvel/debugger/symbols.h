// The symbol table: names for addresses, read from the firmware's symbol file and the label files
// of programs loaded in the pass. One table belongs to one start-up pass; a restart reads the file
// of the firmware then chosen.
//
// The file holds records of a hexadecimal address and a name ("E000 RESET"), one a line, in
// ascending order of address. The label files the cc65 linker writes with -Ln ("al 00E000
// .reset") are read too, line by line; they are in no particular order and may repeat a label, so
// they are sorted by address and exact repeats dropped, and the linker's own names (__NAME__) are
// left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

inline constexpr std::string_view SymbolsNotSortedMessage =
    "The symbol file is not sorted correctly.  Symbols will not be loaded.";
inline constexpr std::string_view SymbolsNoMemoryMessage =
    "There is not enough memory available to load the symbol file.";
// The largest symbol or label file read (ld65 writes about 20 bytes a line): a larger one is
// refused before it is read.
inline constexpr std::uintmax_t SymbolFileLimit = 64 << 20;
inline constexpr std::string_view SymbolsTooLargeMessage =
    "The symbol file is larger than 64 MB, the most a symbol or label file can be.  Symbols will not be "
    "loaded.";

struct Symbol {
    static constexpr std::size_t NameLimit = 12;
    std::uint16_t address = 0;
    std::string name; // at most 12 characters
};

class SymbolTable {
public:
    SymbolTable() = default;
    // Entries in ascending order of address (equal addresses allowed).
    explicit SymbolTable(std::vector<Symbol> sorted) : entries(std::move(sorted)) {}

    std::size_t Count() const { return entries.size(); }
    const std::vector<Symbol>& Entries() const { return entries; }
    void Release() { entries = {}; }
    // Adds the entries of `more` in address order; at an address both name, the names already
    // here come first in the listing and `more`'s win a search by name.
    void Merge(const SymbolTable& more);

    // The address of the symbol whose name equals the first 12 characters of `text` (ASCII letters
    // compared without regard to case), the last in the file winning; 0 when there is none.
    std::uint16_t FindSymbolValue(std::string_view text) const;
    // The name of a symbol at exactly `value`, or else by `kind`: 2 gives "$%02X", 3 gives "$%04X",
    // any other kind the empty text. Appended to `out`.
    void AppendSymbolText(std::string& out, std::uint16_t value, int kind) const;
    std::string SymbolText(std::uint16_t value, int kind) const {
        std::string text;
        AppendSymbolText(text, value, kind);
        return text;
    }
    // The symbol at exactly `value`, found by the bisection the listing uses; null when none.
    const Symbol* At(std::uint16_t value) const;

private:
    std::vector<Symbol> entries;
};

struct SymbolFileResult {
    SymbolTable table;
    // A warning for the user when the file was refused; the table is then empty.
    std::optional<std::string> message;
};

// Reads the text of a symbol file.
SymbolFileResult ReadSymbolText(std::string_view text);
// Reads the symbol file at `path`; a file that cannot be opened gives no symbols and no message,
// one larger than SymbolFileLimit none and SymbolsTooLargeMessage.
SymbolFileResult LoadSymbolFile(const std::string& path);
// The symbol file of the firmware file `firmwarePath`: its extension replaced by ".sym" (added when
// the file name has none).
std::string SymbolFilePath(std::string_view firmwarePath);

} // namespace corvel
