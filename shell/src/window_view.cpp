// The terminal as a window without a selection draws it.
#include "corvel/shell/window_view.h"

#include "corvel/devices/terminal_draw.h"

namespace corvel {

void WindowView::DrawTerminal(const Terminal& terminal, bool full, bool stepping) {
    TerminalDraw(ScreenArea(), terminal, full, stepping);
    ScreenAreaChanged();
}

} // namespace corvel
