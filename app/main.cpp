// Program entry: chooses the front end from the command line. "--dap" or "--dap-port" serves an
// editor's debugger, "--headless" runs without a window; WindowFrontEnd is where the desktop window
// takes over the default.
#include "corvel/dap/dap_main.h"
#include "corvel/headless/headless.h"
#ifdef CORVEL_HAS_DESKTOP
#include "dap_window.h"
#include "desktop_main.h"
#endif

#include <cstring>

namespace {

bool Asked(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : names)
            if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

// The desktop window front end; a build without Qt runs headless by default.
int WindowFrontEnd(int argc, char** argv) {
#ifdef CORVEL_HAS_DESKTOP
    return corvel::DesktopMain(argc, argv);
#else
    return corvel::HeadlessMain(argc, argv);
#endif
}

// The debug adapter, with the window it may show.
int DapFrontEnd(int& argc, char** argv) {
#ifdef CORVEL_HAS_DESKTOP
    return corvel::dap::DapMain(
        argc, argv, [&argc, argv](std::string& why) { return corvel::OpenDapWindow(argc, argv, why); });
#else
    return corvel::dap::DapMain(argc, argv, {});
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (Asked(argc, argv, {"--dap", "--dap-port"})) return DapFrontEnd(argc, argv);
    if (Asked(argc, argv, {"--headless"})) return corvel::HeadlessMain(argc, argv);
    return WindowFrontEnd(argc, argv);
}
