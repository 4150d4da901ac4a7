// Cells, words and text of a mouse selection on the terminal screen.
#include "corvel/devices/terminal_selection.h"

#include "corvel/devices/surface.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace corvel {

namespace {

// The row a pixel stands in, the nearest row for a point above or below the area.
int RowAt(int y) {
    return std::clamp(y, 0, ScreenAreaHeight - 1) / TextCellHeight;
}

// The character shown in a cell: a blank past the row's text.
char CharacterAt(const Terminal& terminal, int cell) {
    const std::string_view text = terminal.RowText(cell / Terminal::Columns);
    const auto column = static_cast<std::size_t>(cell % Terminal::Columns);
    return column < text.size() ? text[column] : ' ';
}

// WordAround grows Blank and Word cells into runs and takes an Other cell alone.
enum class CharacterClass { Blank, Word, Other };

CharacterClass ClassOf(char character) {
    if (character == ' ') return CharacterClass::Blank;
    // std::isalnum is undefined for a negative value, which a plain char above 0x7F can be.
    const auto byte = static_cast<unsigned char>(character);
    if (std::isalnum(byte) || std::string_view("_$#%.").find(character) != std::string_view::npos)
        return CharacterClass::Word;
    return CharacterClass::Other;
}

// The smallest span covering both, with the gap between them included. An empty span is not
// skipped: its ends count too.
CellSpan Union(const CellSpan& a, const CellSpan& b) {
    return CellSpan{std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

} // namespace

// With 80 columns, a span from 70 to 170 gives 70-80 in row 0, 0-80 in row 1 and 0-10 in row 2. A
// row outside the span gets two equal ends, which TerminalDrawRows takes as nothing selected.
std::pair<int, int> CellSpan::ColumnsOf(int row) const {
    const int rowStart = row * Terminal::Columns;
    const int first = std::clamp(begin - rowStart, 0, Terminal::Columns);
    const int last = std::clamp(end - rowStart, 0, Terminal::Columns);
    return {first, std::max(first, last)};
}

std::uint32_t CellSpan::Rows() const {
    if (Empty()) return 0;
    const int first = begin / Terminal::Columns;
    // The end is exclusive, so a span that stops exactly at a row's start does not mark that row.
    const int last = (end - 1) / Terminal::Columns;
    std::uint32_t rows = 0;
    for (int row = first; row <= last; ++row)
        rows |= 1u << row;
    return rows;
}

int CellBoundaryAt(int x, int y) {
    if (y < 0) return 0;
    if (y >= ScreenAreaHeight) return ScreenCells;
    // Halfway across a cell the nearest boundary changes: pixels 0-3 of a cell lie before it.
    const int column = (std::clamp(x, 0, ScreenAreaWidth) + TextCellWidth / 2) / TextCellWidth;
    // x may reach the full width, so the column can be the boundary after a row's last cell, which
    // has the same number as the next row's start.
    return RowAt(y) * Terminal::Columns + column;
}

int CellAt(int x, int y) {
    return RowAt(y) * Terminal::Columns + std::clamp(x, 0, ScreenAreaWidth - 1) / TextCellWidth;
}

CellSpan WordAround(const Terminal& terminal, int cell) {
    const CharacterClass kind = ClassOf(CharacterAt(terminal, cell));
    if (kind == CharacterClass::Other) return CellSpan{cell, cell + 1};
    // The run stays within its row. In "LDA #$0A" a cell at column 5 grows to the span 4 to 8,
    // because # and $ count as word characters.
    const int rowStart = cell - cell % Terminal::Columns;
    CellSpan word{cell, cell + 1};
    while (word.begin > rowStart && ClassOf(CharacterAt(terminal, word.begin - 1)) == kind)
        --word.begin;
    while (word.end < rowStart + Terminal::Columns && ClassOf(CharacterAt(terminal, word.end)) == kind)
        ++word.end;
    return word;
}

std::string SelectedText(const Terminal& terminal, const CellSpan& cells) {
    std::string text;
    if (cells.Empty()) return text;
    const int firstRow = cells.begin / Terminal::Columns;
    const int lastRow = (cells.end - 1) / Terminal::Columns;
    for (int row = firstRow; row <= lastRow; ++row) {
        const auto [first, last] = cells.ColumnsOf(row);
        std::string part;
        for (int column = first; column < last; ++column)
            part += CharacterAt(terminal, row * Terminal::Columns + column);
        // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole part is erased and the row becomes an empty line.
        part.erase(part.find_last_not_of(' ') + 1);
        if (row != firstRow) text += '\n';
        text += part;
    }
    return text;
}

void TerminalSelection::BeginCharacters(int x, int y) {
    const int boundary = CellBoundaryAt(x, y);
    anchor = CellSpan{boundary, boundary};
    cells = CellSpan{};
    byWords = false;
    dragging = true;
}

void TerminalSelection::BeginWords(const Terminal& terminal, int x, int y) {
    anchor = WordAround(terminal, CellAt(x, y));
    cells = anchor;
    byWords = true;
    dragging = true;
}

void TerminalSelection::DragTo(const Terminal& terminal, int x, int y) {
    if (!dragging) return;
    if (byWords) {
        // Joining with the whole anchor keeps the first word selected whichever way the drag goes.
        cells = Union(anchor, WordAround(terminal, CellAt(x, y)));
    } else {
        const int boundary = CellBoundaryAt(x, y);
        cells = CellSpan{std::min(anchor.begin, boundary), std::max(anchor.begin, boundary)};
    }
}

std::uint32_t TerminalSelection::Clear() {
    // Taken before the reset, after which the mask would be 0.
    const std::uint32_t rows = cells.Rows();
    cells = CellSpan{};
    dragging = false;
    return rows;
}

std::uint32_t TerminalSelection::RowsChanged(std::uint32_t changedRows) {
    // An empty selection has no rows, so a drag that has not yet covered a cell survives the
    // change.
    return (cells.Rows() & changedRows) != 0 ? Clear() : 0;
}

} // namespace corvel
