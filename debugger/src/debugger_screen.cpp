// The debugger screen drawn from its model.
#include "corvel/debugger/debugger.h"

namespace corvel {

void DrawDebuggerScreen(Surface& screen, const DebuggerScreen& model, bool) {
    screen.FillRectangle(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight, color::Black);
    // The command lines from the top of the area down, line 4 first.
    for (std::size_t line = 0; line < DebuggerScreen::CommandLineCount; ++line) {
        const std::string& text = model.commandArea[DebuggerScreen::CommandLineCount - 1 - line];
        if (text.empty()) continue;
        const int top = ScreenDrawTop + TextCellHeight * static_cast<int>(line);
        screen.DrawText(0, top, ScreenAreaWidth, top + TextCellHeight, 0, top, text, color::White,
                        color::Black);
    }
}

} // namespace corvel
