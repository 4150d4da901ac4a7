// Painting of the terminal screen's rows into the screen area.
#include "corvel/devices/terminal_draw.h"

namespace corvel {

void TerminalDraw(Surface& screen, const Terminal& terminal, bool full, bool stepping,
                  const CellSpan& selected) {
    if (full)
        screen.FillRectangle(PixelRect::Sized({0, ScreenDrawTop}, ScreenAreaWidth, ScreenAreaHeight),
                             color::Black);
    TerminalDrawRows(screen, terminal, full ? Terminal::AllRows : terminal.dirtyRows, stepping, selected);
}

void TerminalDrawRows(Surface& screen, const Terminal& terminal, std::uint32_t rows, bool stepping,
                      const CellSpan& selected) {
    const Rgb text = terminal.reverseVideo ? color::Black : color::White;
    const Rgb background = terminal.reverseVideo ? color::White : color::Black;
    for (int row = 0; row < Terminal::VisibleRows; ++row) {
        if (((rows >> row) & 1) == 0) continue;
        const int top = ScreenDrawTop + TextCellHeight * row;
        std::string_view line = row == 0 && stepping ? SteppingBanner : terminal.RowText(row);
        if (line.size() > Terminal::Columns) line = line.substr(0, Terminal::Columns);
        // The band is filled whole, so the rest of a short row shows the background.
        screen.DrawText({0, top, ScreenAreaWidth, top + TextCellHeight}, {0, top}, line, text, background);
        // Selected cells, blanks past the text included, are drawn again in swapped colours.
        const auto [first, last] = selected.ColumnsOf(row);
        if (first == last) continue;
        const int left = first * TextCellWidth;
        const std::string_view part =
            line.size() > static_cast<std::size_t>(first) ? line.substr(static_cast<std::size_t>(first)) : "";
        screen.DrawText({left, top, last * TextCellWidth, top + TextCellHeight}, {left, top}, part,
                        background, text);
    }
}

} // namespace corvel
