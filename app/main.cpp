// Program entry: chooses the front end from the command line. "--headless" runs without a window;
// WindowFrontEnd is where the desktop window takes over the default.
#include "corvel/headless/headless.h"

#include <cstring>

namespace {

bool AskedForHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) return true;
    }
    return false;
}

// The desktop window front end; until it exists the default is the headless run too.
int WindowFrontEnd(int argc, char** argv) { return corvel::HeadlessMain(argc, argv); }

} // namespace

int main(int argc, char** argv) {
    if (AskedForHeadless(argc, argv)) return corvel::HeadlessMain(argc, argv);
    return WindowFrontEnd(argc, argv);
}
