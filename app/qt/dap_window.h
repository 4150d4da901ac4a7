// The window a debugging session shows (--dap --window, or a launch with "window": true): the
// desktop window on each start-up pass, Qt's boxes, key state, beep and sound device, and Qt's
// event dispatcher waiting for the client's bytes beside the window's events.
#pragma once

#include "corvel/dap/dap_window.h"

#include <memory>
#include <string>

namespace corvel {

// Sets Qt up on `argc` and `argv` (which must outlive the window host) for the session's windows;
// none, with `why`, when there is no display to show one on.
std::unique_ptr<dap::Window> OpenDapWindow(int& argc, char** argv, std::string& why);

} // namespace corvel
