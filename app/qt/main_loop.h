// The desktop main loop: every pending window event first, then one run slice or stepper turn
// while the machine runs, else a blocking wait for the next event. A machine ahead of real time
// waits on a precise timer instead of spinning.
#pragma once

#include "corvel/frontpanel/panel_drawing.h"

#include <cstdint>

namespace corvel {

class DesktopWindow;

// The simulator as the main loop drives it.
class LoopDriver {
public:
    virtual ~LoopDriver() = default;
    virtual RunState CurrentRunState() const = 0;
    // Ends the title when its time is up; true when the machine started.
    virtual bool CheckTitleTimeout() = 0;
    // One run slice. Returns how many milliseconds to wait before the next one: 0 to run again at
    // once, a negative number to wait for the next event.
    virtual int RunOneSlice() = 0;
    // One turn of the debugger's stepper.
    virtual void StepperTurn() = 0;
};

// Runs the loop until the window's panel leaves it (Quit, window close or restart).
void MainLoop(DesktopWindow& window, LoopDriver& driver);

} // namespace corvel
