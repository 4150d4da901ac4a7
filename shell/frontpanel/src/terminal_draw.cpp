// Painting of the terminal screen's rows into the screen area.
#include "corvel/frontpanel/terminal_draw.h"

#include "corvel/frontpanel/panel_drawing.h"

namespace corvel {

void TerminalDraw(Surface& screen, const TerminalRows& rows, bool full, bool stepping) {
    if (full)
        screen.FillRectangle(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight,
                             color::Black);
    const Rgb text = rows.reverseVideo ? color::Black : color::White;
    const Rgb background = rows.reverseVideo ? color::White : color::Black;
    for (int row = 0; row < TerminalRowCount; ++row) {
        const int top = ScreenDrawTop + TextCellHeight * row;
        std::string_view line =
            row == 0 && stepping ? SteppingBanner : rows.text[static_cast<std::size_t>(row)];
        if (line.size() > TerminalColumnCount) line = line.substr(0, TerminalColumnCount);
        // The band is filled whole, so the rest of a short row shows the background.
        screen.DrawText(0, top, ScreenAreaWidth, top + TextCellHeight, 0, top, line, text, background);
    }
}

} // namespace corvel
