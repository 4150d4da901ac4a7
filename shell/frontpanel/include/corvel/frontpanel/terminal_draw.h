// Painting of the 24 x 80 terminal screen into the screen area: one 16-pixel band per row, white
// on black or, in reverse video, black on white, with the stepping banner over the top row.
#pragma once

#include "corvel/frontpanel/surface.h"

#include <array>
#include <string_view>

namespace corvel {

inline constexpr int TerminalRowCount = 24;
inline constexpr int TerminalColumnCount = 80;

// What the terminal shows: each row's text up to its end marker, and the colours' orientation.
struct TerminalRows {
    std::array<std::string_view, TerminalRowCount> text;
    bool reverseVideo = false;
};

// The top row's replacement while the debugger steps the machine.
inline constexpr std::string_view SteppingBanner =
    "                                                                ...STEPPING...  ";

// Paints the rows on `screen`, a surface whose origin is the window's client (5, 5), so the area
// starts at (0, 45). With `full` the area is cleared to black first. `stepping` shows the banner
// in row 0 instead of the row's text.
void TerminalDraw(Surface& screen, const TerminalRows& rows, bool full, bool stepping);

} // namespace corvel
