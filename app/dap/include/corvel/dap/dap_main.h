// The Debug Adapter Protocol front end: the simulator driven by an editor's debugger, over standard
// input and output (--dap) or a loopback TCP port (--dap-port PORT), with or without the window.
#pragma once

#include "corvel/dap/dap_window.h"

#include <string>

namespace corvel::dap {

// The text --dap --help prints.
std::string DapUsage();

// The whole program with --dap or --dap-port: parse, serve, exit code. `windows` opens the window
// when a launch asks for it (empty in a build without one).
int DapMain(int argc, char** argv, const WindowFactory& windows);

} // namespace corvel::dap
