// Host keys as the machine's keyboard and the panel know them: every Qt key event becomes one of
// the program's virtual-key codes (vk::) with the extended-key flag, through one table.
#pragma once

#include "corvel/devices/host.h"

#include <QString>
#include <Qt>
#include <set>

namespace corvel {

// A virtual-key code (0 when the key has none) and whether it is an extended key (the grey
// navigation block, keypad Enter and Divide, right-hand Ctrl and Alt are).
struct VirtualKey {
    int code = 0;
    bool extended = false;
};

// The virtual key of Qt key `qtKey`. `keypad` is true for keys of the numeric keypad, `control`
// while Ctrl is down (Ctrl+Pause is the Break key). Shifted symbols give their key's code: '!' is
// the 1 key, ':' the semicolon key.
VirtualKey TranslateQtKey(int qtKey, bool keypad, bool control);

// The host keyboard as of the event being handled: modifiers from the event, the keys held down
// from the presses and releases seen, and the Caps Lock toggle from the Caps Lock key and from
// the case of typed letters. The modifiers go with each key event; the emulated keyboard asks
// only whether a key is held.
class EventKeyState final : public KeyState {
public:
    // Takes a key press; `text` is what the key typed.
    void Press(int virtualKey, Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat);
    // Takes a key release.
    void Release(int virtualKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    // Takes modifiers seen on a non-key event (focus, mouse).
    void SetModifiers(Qt::KeyboardModifiers modifiers);
    // Forgets held keys, as when the window loses the keyboard.
    void ReleaseAll();

    // The modifiers as of the event being handled.
    KeyModifiers Modifiers() const { return KeyModifiers{control, shift, capsLock}; }
    bool IsKeyHeld(int virtualKey) const override { return held.count(virtualKey) != 0; }

private:
    bool control = false;
    bool shift = false;
    bool capsLock = false;
    std::set<int> held;
};

} // namespace corvel
