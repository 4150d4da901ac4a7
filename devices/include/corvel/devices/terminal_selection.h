// Text of the terminal screen selected with the mouse, as terminals do it: a drag selects by
// characters, a double-click selects a word and a drag after it goes on by words. The selection
// stands until a new press, until output changes one of its rows, or until the screen area shows
// something else.
//
// Cells are counted in reading order, row × 80 + column (0 to 1919), and so are the boundaries
// between them: boundary b lies before cell b, and boundary 1920 after the last cell. A drag
// selects the cells between the boundaries nearest to its two ends, so a drag across the right
// half of one character and the left half of the next takes both, and a click that does not move
// takes none.
//
// Positions are screen-area pixels, (0, 0) being the area's top-left pixel; points outside the
// area (a drag that left it) count as the nearest place on the screen.
#pragma once

#include "corvel/devices/terminal.h"

#include <cstdint>
#include <string>
#include <utility>

namespace corvel {

inline constexpr int ScreenCells = Terminal::VisibleRows * Terminal::Columns;

// The run of cells [begin, end) in reading order; empty when end <= begin.
struct CellSpan {
    int begin = 0;
    int end = 0;

    bool Empty() const { return end <= begin; }
    // The columns of `row` the span holds, as [first, last): first == last when none.
    std::pair<int, int> ColumnsOf(int row) const;
    // Bit r set for every row the span has a cell in.
    std::uint32_t Rows() const;
    friend constexpr bool operator==(const CellSpan&, const CellSpan&) = default;
};

// The cell boundary nearest to pixel (x, y) within its row; above the area the screen's first
// boundary, below it the last.
int CellBoundaryAt(int x, int y);
// The cell under pixel (x, y), the nearest cell for a point outside the area.
int CellAt(int x, int y);
// The cells of the word `cell` stands in, within its row: a run of letters, digits and the
// characters of hexadecimal numbers, labels and file names ("_$#%."); a run of blanks (blank cells
// past the row's text included); any other character alone.
CellSpan WordAround(const Terminal& terminal, int cell);
// The text of the cells: each row's part with its trailing blanks dropped, the rows joined with
// "\n". Cells past a row's text are blanks.
std::string SelectedText(const Terminal& terminal, const CellSpan& cells);

class TerminalSelection {
public:
    // The left button went down at (x, y): the old selection is gone and a drag by characters
    // begins there, selecting nothing yet.
    void BeginCharacters(int x, int y);
    // A double-click at (x, y): the word there is selected and a drag goes on by words.
    void BeginWords(const Terminal& terminal, int x, int y);
    // The mouse moved to (x, y) with the button down: the selection reaches there from where the
    // drag began. Nothing happens when no drag is going on.
    void DragTo(const Terminal& terminal, int x, int y);
    // The button came up: the selection stands as it is.
    void EndDrag() { dragging = false; }

    bool Dragging() const { return dragging; }
    const CellSpan& Cells() const { return cells; }

    // Forgets the selection and any drag; returns the rows it covered, to be drawn without it.
    std::uint32_t Clear();
    // Output changed the rows of `changedRows`: a selection with a cell in one of them goes, as
    // its text is no longer what was selected. Returns the rows it covered, 0 when it stays.
    std::uint32_t RowsChanged(std::uint32_t changedRows);

private:
    bool dragging = false;
    bool byWords = false;
    CellSpan anchor; // where the drag began: a boundary (begin == end) or the first word's cells
    CellSpan cells;
};

} // namespace corvel
