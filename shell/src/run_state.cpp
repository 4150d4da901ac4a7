// Where a key-down goes in each run state.
#include "corvel/shell/run_state.h"

#include "corvel/devices/keys.h"

namespace corvel {

// Caps Lock and Pause are matched before the state is looked at, so they keep their routes even
// where other keys are dropped.
KeyRoute RouteKey(RunState state, int virtualKey) {
    if (virtualKey == vk::Capital) return KeyRoute::CapsLock;
    if (virtualKey == vk::Pause) return KeyRoute::Pause;
    if (state == RunState::Running || (state == RunState::Stepping && virtualKey != vk::Escape))
        return KeyRoute::Keyboard;
    // While stepping, only Escape gets this far.
    if (state == RunState::Debugging || state == RunState::Stepping) return KeyRoute::Debugger;
    return KeyRoute::Dropped;
}

} // namespace corvel
