// The window as the simulator draws into it after a command or a slice, and the window a start-up
// pass shows with the services that come with it. The front panel gives both on the window's
// backing image; a run without a window has none.
#pragma once

#include "corvel/devices/surface.h"
#include "corvel/devices/terminal.h"
#include "corvel/shell/front_end.h"

namespace corvel {

class WindowView {
public:
    virtual ~WindowView() = default;
    // The status panel's LEDs and registers. `atDisplayPace`: after a slice, where a picture every
    // few milliseconds is enough.
    virtual void RefreshStatusPanel(bool atDisplayPace) = 0;
    // The screen area's surface, its origin moved so that the area starts at (0, ScreenDrawTop),
    // and the news that the debugger drew there.
    virtual Surface& ScreenArea() = 0;
    virtual void ScreenAreaChanged() = 0;
    // The terminal drawn into the screen area (see TerminalDraw), and the news of it. A window that
    // shows more than the terminal's rows (a mouse selection) draws it itself.
    virtual void DrawTerminal(const Terminal& terminal, bool full, bool stepping);
};

// The window a start-up pass shows and the services that come with it.
struct WindowBinding {
    WindowView* view = nullptr;
    Dialogs* dialogs = nullptr;
    HelpViewer* help = nullptr;
};

} // namespace corvel
