// Selecting text on the terminal screen: cells from pixels, word bounds, the text a selection
// copies, what ends a selection, and the inverted cells it is drawn with.
#include "corvel/devices/terminal_draw.h"
#include "corvel/devices/terminal_selection.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/raster_surface.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace corvel {
namespace {

constexpr int Columns = Terminal::Columns;

// A terminal whose rows hold the given texts (rows not given hold one space, as after start-up).
struct Screen {
    test::FakeHost host;
    Terminal terminal{host.bell};

    explicit Screen(std::initializer_list<std::pair<int, const char*>> rows = {}) {
        terminal.TerminalInit();
        for (const auto& [row, text] : rows) {
            std::memcpy(terminal.rows[row].data(), text, std::strlen(text) + 1);
        }
    }
};

// A pixel in the left part of cell (row, column): its nearest boundary is the one before it.
int LeftX(int column) {
    return column * TextCellWidth + 1;
}
// A pixel in the right part of the cell: its nearest boundary is the one after it.
int RightX(int column) {
    return column * TextCellWidth + 5;
}
int MiddleY(int row) {
    return row * TextCellHeight + 8;
}

TEST(TerminalSelectionCells, PixelsGiveTheNearestBoundaryAndTheCellUnderThem) {
    const struct {
        int x, y;
        int boundary, cell;
    } cases[] = {
        {0, 0, 0, 0},
        {3, 0, 0, 0}, // the first half of a cell lies before it
        {4, 0, 1, 0},
        {6, 15, 1, 0},
        {7, 16, Columns + 1, Columns + 1},
        {556, 0, 79, 79},
        {559, 0, 80, 79}, // the end of row 0 is the start of row 1
        {700, 17, 2 * Columns, 2 * Columns - 1},
        {-40, 17, Columns, Columns},       // left of the area: the row's start
        {300, -1, 0, 300 / TextCellWidth}, // above it: the screen's start
        {300, 383, 23 * Columns + 43, 23 * Columns + 42},
        {300, 384, ScreenCells, 23 * Columns + 42}, // below it: the screen's end
        {9999, 9999, ScreenCells, ScreenCells - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellBoundaryAt(c.x, c.y), c.boundary) << c.x << "," << c.y;
        EXPECT_EQ(CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    }
}

TEST(TerminalSelectionCells, WordsAreRunsOfOneKindWithinTheirRow) {
    //                 0         1         2         3
    //                 0123456789012345678901234567890123456789
    const Screen screen({{2, "0200: A9 FF   LDA #$FF ;HELLO.RAM_2"}, {3, "X"}});
    const int row = 2 * Columns;
    const struct {
        int column;
        CellSpan word;
    } cases[] = {
        {0, {row + 0, row + 4}},         // an address, without its colon
        {4, {row + 4, row + 5}},         // a colon stands alone
        {7, {row + 6, row + 8}},         // a byte
        {11, {row + 11, row + 14}},      // a run of blanks
        {20, {row + 18, row + 22}},      // an operand with its # and $
        {22, {row + 22, row + 23}},      // a blank between two words
        {23, {row + 23, row + 24}},      // ; alone
        {30, {row + 24, row + 35}},      // a file name with its dot and underscore
        {40, {row + 35, row + Columns}}, // blanks past the text reach the row's end
        {79, {row + 35, row + Columns}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordAround(screen.terminal, row + c.column), c.word) << "column " << c.column;
    // A word at the row's end does not run on into the next row.
    EXPECT_EQ(WordAround(screen.terminal, 3 * Columns), (CellSpan{3 * Columns, 3 * Columns + 1}));
}

TEST(TerminalSelectionCells, TextDropsTrailingBlanksAndJoinsRowsWithLineFeeds) {
    const Screen screen({{0, "first row   "}, {1, "  second"}, {3, "fourth row"}});
    const struct {
        CellSpan cells;
        const char* text;
    } cases[] = {
        {{0, 5}, "first"},
        {{6, 12}, "row"},                                      // blanks the row's text ends with
        {{6, 40}, "row"},                                      // and blanks past its text
        {{6, Columns + 8}, "row\n  second"},                   // leading blanks stay
        {{2, 3 * Columns + 6}, "rst row\n  second\n\nfourth"}, // an empty row in between
        {{Columns - 1, Columns + 1}, "\n"},                    // a blank cell on each row
        {{3 * Columns, 4 * Columns}, "fourth row"},            // a whole row, ending where the next begins
        {{7, 7}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectedText(screen.terminal, c.cells), c.text) << c.cells.begin << "-" << c.cells.end;
}

TEST(TerminalSelection, ADragSelectsTheCellsBetweenItsEndsEitherWay) {
    const Screen screen;
    TerminalSelection selection;
    selection.BeginCharacters(RightX(3), MiddleY(1));
    EXPECT_TRUE(selection.Dragging());
    EXPECT_TRUE(selection.Cells().Empty()) << "a press selects nothing";
    selection.DragTo(screen.terminal, LeftX(3), MiddleY(1));
    EXPECT_EQ(selection.Cells(), (CellSpan{Columns + 3, Columns + 4})) << "back across one cell";
    selection.DragTo(screen.terminal, RightX(5), MiddleY(2));
    EXPECT_EQ(selection.Cells(), (CellSpan{Columns + 4, 2 * Columns + 6}));
    selection.DragTo(screen.terminal, 0, -50); // out of the area above
    EXPECT_EQ(selection.Cells(), (CellSpan{0, Columns + 4}));
    EXPECT_EQ(selection.Cells().Rows(), 0b11u);
    selection.EndDrag();
    selection.DragTo(screen.terminal, RightX(9), MiddleY(9));
    EXPECT_EQ(selection.Cells(), (CellSpan{0, Columns + 4})) << "the selection stands after the release";

    // A click that does not move leaves nothing selected.
    selection.BeginCharacters(LeftX(10), MiddleY(5));
    selection.DragTo(screen.terminal, LeftX(10) + 2, MiddleY(5) + 3);
    EXPECT_TRUE(selection.Cells().Empty());
}

TEST(TerminalSelection, ADoubleClickSelectsAWordAndADragAfterItGoesOnByWords) {
    const Screen screen({{4, "D 0200 0210 more words"}, {5, "and on"}});
    const int row = 4 * Columns;
    TerminalSelection selection;
    selection.BeginWords(screen.terminal, LeftX(8), MiddleY(4));
    EXPECT_EQ(selection.Cells(), (CellSpan{row + 7, row + 11}));
    EXPECT_EQ(SelectedText(screen.terminal, selection.Cells()), "0210");
    selection.DragTo(screen.terminal, LeftX(13), MiddleY(4));
    EXPECT_EQ(SelectedText(screen.terminal, selection.Cells()), "0210 more");
    selection.DragTo(screen.terminal, LeftX(3), MiddleY(4));
    EXPECT_EQ(SelectedText(screen.terminal, selection.Cells()), "0200 0210") << "the first word stays";
    selection.DragTo(screen.terminal, LeftX(1), MiddleY(5));
    EXPECT_EQ(SelectedText(screen.terminal, selection.Cells()), "0210 more words\nand");
}

TEST(TerminalSelection, OutputInASelectedRowOrANewPressEndsIt) {
    const Screen screen;
    TerminalSelection selection;
    selection.BeginCharacters(LeftX(2), MiddleY(6));
    selection.DragTo(screen.terminal, LeftX(4), MiddleY(8));
    selection.EndDrag();
    EXPECT_EQ(selection.RowsChanged((1u << 5) | (1u << 9)), 0u) << "rows around it changed";
    EXPECT_FALSE(selection.Cells().Empty());
    EXPECT_EQ(selection.RowsChanged(1u << 7), 0b111u << 6) << "its rows, to be drawn without it";
    EXPECT_TRUE(selection.Cells().Empty());

    selection.BeginWords(screen.terminal, LeftX(2), MiddleY(6));
    EXPECT_EQ(selection.Clear(), 1u << 6);
    EXPECT_FALSE(selection.Dragging());
    selection.DragTo(screen.terminal, LeftX(9), MiddleY(9));
    EXPECT_TRUE(selection.Cells().Empty()) << "no drag after the selection went";
}

TEST(TerminalSelectionDrawing, SelectedCellsAreDrawnInSwappedColours) {
    Screen screen({{1, "AB"}});
    test::RasterSurface surface(ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight);
    const CellSpan selected{Columns + 1, Columns + 4}; // B and two blanks past the text
    TerminalDraw(surface, screen.terminal, true, false, selected);
    const auto background = [&](int row, int column) {
        return surface.image.At(column * TextCellWidth + 3, ScreenDrawTop + row * TextCellHeight + 1);
    };
    for (int column : {0, 4, 79})
        EXPECT_EQ(background(1, column), color::Black) << column;
    for (int column : {1, 2, 3})
        EXPECT_EQ(background(1, column), color::White) << column;
    EXPECT_EQ(background(0, 2), color::Black);
    EXPECT_EQ(background(2, 2), color::Black);
    const auto inverted = std::find_if(surface.texts.begin(), surface.texts.end(), [](const auto& text) {
        return text.left == TextCellWidth && text.top == ScreenDrawTop + TextCellHeight;
    });
    ASSERT_NE(inverted, surface.texts.end());
    EXPECT_EQ(inverted->text, "B");
    EXPECT_EQ(inverted->colour, color::Black) << "its text in the background's colour";

    // In reverse video the selection is black on white's inverse.
    screen.terminal.reverseVideo = 1;
    TerminalDrawRows(surface, screen.terminal, 1u << 1, false, selected);
    EXPECT_EQ(background(1, 0), color::White);
    EXPECT_EQ(background(1, 2), color::Black);
    // Without a selection the row is one band again.
    surface.texts.clear();
    TerminalDrawRows(surface, screen.terminal, 1u << 1, false, {});
    EXPECT_EQ(background(1, 2), color::White);
    EXPECT_EQ(surface.texts.size(), 1u);
}

} // namespace
} // namespace corvel
