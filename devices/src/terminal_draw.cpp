// Painting of the terminal screen's rows into the screen area.
#include "corvel/devices/terminal_draw.h"

namespace corvel {

void TerminalDraw(Surface& screen, const Terminal& terminal, bool full, bool stepping) {
    if (full)
        screen.FillRectangle(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight,
                             color::Black);
    const std::uint32_t rows = full ? Terminal::AllRows : terminal.dirtyRows;
    const Rgb text = terminal.reverseVideo ? color::Black : color::White;
    const Rgb background = terminal.reverseVideo ? color::White : color::Black;
    for (int row = 0; row < Terminal::VisibleRows; ++row) {
        if (((rows >> row) & 1) == 0) continue;
        const int top = ScreenDrawTop + TextCellHeight * row;
        std::string_view line = row == 0 && stepping ? SteppingBanner : terminal.RowText(row);
        if (line.size() > Terminal::Columns) line = line.substr(0, Terminal::Columns);
        // The band is filled whole, so the rest of a short row shows the background.
        screen.DrawText(0, top, ScreenAreaWidth, top + TextCellHeight, 0, top, line, text, background);
    }
}

} // namespace corvel
