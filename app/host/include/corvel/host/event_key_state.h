// The host keyboard as a front end sees it in its key events. The front end records each
// event's modifiers and the key's press or release here before it passes a key-down on, so the
// keyboard device reads the state as of the event being handled, not the live keyboard.
#pragma once

#include "corvel/devices/host.h"

#include <bitset>

namespace corvel {

class EventKeyState final : public KeyState {
public:
    // The Ctrl and Shift state the current event carries.
    void SetModifiers(bool control, bool shift) {
        controlDown = control;
        shiftDown = shift;
    }
    // The Caps Lock toggle as the front end knows it.
    void SetCapsLock(bool on) { capsLockOn = on; }
    // A key with this virtual-key code (0-255) went down or up; other codes are ignored.
    void KeyPressed(int virtualKey) { SetHeld(virtualKey, true); }
    void KeyReleased(int virtualKey) { SetHeld(virtualKey, false); }
    // Every key counts as released, as after the window lost the keyboard focus.
    void ReleaseAll() { heldKeys.reset(); }

    bool IsControlDown() const override { return controlDown; }
    bool IsShiftDown() const override { return shiftDown; }
    bool IsCapsLockOn() const override { return capsLockOn; }
    bool IsKeyHeld(int virtualKey) const override {
        return virtualKey >= 0 && virtualKey < 256 && heldKeys.test(static_cast<std::size_t>(virtualKey));
    }

private:
    void SetHeld(int virtualKey, bool held) {
        if (virtualKey >= 0 && virtualKey < 256) heldKeys.set(static_cast<std::size_t>(virtualKey), held);
    }

    bool controlDown = false;
    bool shiftDown = false;
    bool capsLockOn = false;
    std::bitset<256> heldKeys;
};

} // namespace corvel
