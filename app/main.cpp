// Program entry: chooses the front end from the command line. "--headless" runs without a window;
// WindowFrontEnd is where the desktop window takes over the default.
#include "corvel/headless/headless.h"
#ifdef CORVEL_HAS_DESKTOP
#include "desktop_main.h"
#endif

#include <cstring>

namespace {

bool AskedForHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) return true;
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

} // namespace

int main(int argc, char** argv) {
    if (AskedForHeadless(argc, argv)) return corvel::HeadlessMain(argc, argv);
    return WindowFrontEnd(argc, argv);
}
