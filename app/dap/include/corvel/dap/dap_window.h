// The window a debugging session may show: the simulator's own window on each start-up pass, with
// its message boxes, key state and beep, made by the window's front end (app/qt) so that the
// protocol's front end needs no toolkit. Between the machine's turns it handles the window's events
// and waits for them, for the clock's wake time, or for the client's next bytes.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/shell/front_end.h"
#include "corvel/shell/host_services.h"

#include <functional>
#include <memory>
#include <string>

namespace corvel {
class Simulator;
}

namespace corvel::dap {

class Window {
public:
    virtual ~Window() = default;
    // The host services the simulator shown in the window is made with; they outlive it.
    virtual MessageBoxes& Messages() = 0;
    virtual KeyState& Keys() = 0;
    virtual Bell& Beep() = 0;
    // A start-up pass of `simulator` began: a new window shows it (the last pass's is gone).
    virtual void Show(Simulator& simulator) = 0;
    // The pass's window goes, if one is shown.
    virtual void Close() = 0;
    // Handles the window's pending events. With `wait.wait`, first waits for one, for `clock` to
    // reach the wake time, or for `descriptor` to have bytes to read.
    virtual void HandleEvents(const LoopWait& wait, Clock& clock, int descriptor) = 0;
};

// Opens the toolkit for a window; none, with `why`, when there is no display to show one on.
using WindowFactory = std::function<std::unique_ptr<Window>(std::string& why)>;

} // namespace corvel::dap
