// The text view: a long result of a debugger command (the help, a memory search, a compare) shown
// in place of the debugger screen, as VO shows the terminal there, until the next key. It fills
// the screen area's 24 rows of 80 columns; a result longer than that shows 23 of its lines above a
// status row, and Page Up and Page Down move through it a page at a time. A text front end prints
// the whole result instead.
#pragma once

#include "corvel/devices/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

class TextView {
public:
    static constexpr int Rows = ScreenAreaHeight / TextCellHeight;  // 24
    static constexpr int Columns = ScreenAreaWidth / TextCellWidth; // 80

    // Shows `lines` from the first; each is cut to 80 columns when drawn.
    void Open(std::vector<std::string> lines);
    // The debugger screen comes back; the lines are let go.
    void Close();
    bool Shown() const { return shown; }
    // Counts the results opened so far: a text front end prints each one once.
    std::uint32_t Serial() const { return serial; }

    const std::vector<std::string>& Lines() const { return lines; }
    // The index of the first line shown.
    std::size_t Top() const { return top; }
    // The lines a page shows: all 24 rows when the result fits in them, else 23 above the status row.
    std::size_t PageLines() const;
    // A page back or on; false when the view stood at that end already.
    bool PageUp();
    bool PageDown();

private:
    std::vector<std::string> lines;
    std::size_t top = 0;
    bool shown = false;
    std::uint32_t serial = 0;
};

// Draws the view's page over the whole screen area of `screen` (a surface whose screen area starts
// at (0, 45)): the lines in silver on navy as the listing is, and for a longer result a status row
// that tells which lines are shown and the keys that move.
void DrawTextView(Surface& screen, const TextView& view);
// The page as it is drawn, 24 rows at most, trailing blanks dropped, each row ending in a line feed.
std::string TextViewPageText(const TextView& view);
// The whole result for a text front end: "--- view ---", every line, then "--- end ---".
std::string TextViewDump(const TextView& view);

} // namespace corvel
