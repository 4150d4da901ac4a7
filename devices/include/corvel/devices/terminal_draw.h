// Painting of the 24 x 80 terminal screen into the screen area: one 16-pixel band per row, white
// on black or, in reverse video, black on white, with the stepping banner over the top row and
// the cells of a mouse selection inverted.
#pragma once

#include "corvel/devices/surface.h"
#include "corvel/devices/terminal.h"
#include "corvel/devices/terminal_selection.h"

#include <cstdint>
#include <string_view>

namespace corvel {

// The top row's replacement while the debugger steps the machine.
inline constexpr std::string_view SteppingBanner =
    "                                                                ...STEPPING...  ";

// Paints the terminal on `screen`, a surface whose screen area starts at (0, 45). With `full` the
// area is cleared to black and every row painted; otherwise only the rows the terminal marked as
// changed. `stepping` shows the banner in row 0 instead of the row's text; the `selected` cells
// are drawn in each other's colours. The terminal's marks stay: the caller clears them once the
// picture is shown (Terminal::MarkPainted).
void TerminalDraw(Surface& screen, const Terminal& terminal, bool full, bool stepping,
                  const CellSpan& selected = {});
// Paints the rows of `rows` (bit r for row r) as TerminalDraw does.
void TerminalDrawRows(Surface& screen, const Terminal& terminal, std::uint32_t rows, bool stepping,
                      const CellSpan& selected);

} // namespace corvel
