// What one start-up pass builds and its end lets go: the memory image's contents (the firmware and
// cleared RAM, emptied again when the pass ends) and the window bound to it. A restart cannot keep
// a stale one: the simulator drops the pass before the next begins.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/shell/memory_image.h"
#include "corvel/shell/window_view.h"

namespace corvel {

struct StartupPassResult {
    bool settingsRewritten = false; // the file was missing or invalid and was written anew
    bool settingsWriteFailed = false;
    FirmwareLoadResult firmware; // firmware.firmwareOpened false: the fallback image runs
};

class Pass {
public:
    explicit Pass(Machine& machine) : imageOwner(machine) {}
    ~Pass() { ReleaseMemoryImage(imageOwner); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    WindowBinding window;
    bool helpOpened = false; // the help viewer was opened, so it is closed with the window

private:
    Machine& imageOwner;
};

} // namespace corvel
