// What the whole program is doing; every part consults it, and only the simulator's transitions
// (simulator.cpp) change it.
#pragma once

#include <cstdint>

namespace corvel {

enum class RunState : std::uint8_t { Title = 0, Suspended = 1, Running = 2, Debugging = 3, Stepping = 4 };

// Where a key-down that the panel did not keep for a button goes.
enum class KeyRoute : std::uint8_t {
    Dropped,  // Title and Suspended take no typing
    Keyboard, // the emulated keyboard: while Running, and while Stepping for every key but Esc
    CapsLock, // the keyboard follows the lock in every state
    Pause,    // the Pause key's own rule
    Debugger, // while Debugging, and Esc while Stepping
};

// The route of a key-down with virtual-key code `virtualKey` in `state`.
KeyRoute RouteKey(RunState state, int virtualKey);

} // namespace corvel
