// Painting of the 24 x 80 terminal screen into the screen area: one 16-pixel band per row, white
// on black or, in reverse video, black on white, with the stepping banner over the top row.
#pragma once

#include "corvel/devices/surface.h"
#include "corvel/devices/terminal.h"

#include <string_view>

namespace corvel {

// The top row's replacement while the debugger steps the machine.
inline constexpr std::string_view SteppingBanner =
    "                                                                ...STEPPING...  ";

// Paints the terminal on `screen`, a surface whose screen area starts at (0, 45). With `full` the
// area is cleared to black and every row painted; otherwise only the rows the terminal marked as
// changed. `stepping` shows the banner in row 0 instead of the row's text. The terminal's marks
// stay: the caller clears them once the picture is shown (Terminal::MarkPainted).
void TerminalDraw(Surface& screen, const Terminal& terminal, bool full, bool stepping);

} // namespace corvel
