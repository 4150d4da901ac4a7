// Host keys as the machine's keyboard and the panel know them: every Qt key event becomes one of
// the program's virtual-key codes (vk::) with the extended-key flag, through one table, and the
// printable character the host's keyboard layout typed with it.
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <QString>
#include <Qt>
#include <cstdint>
#include <map>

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

// A key event as the machine takes it: the virtual key, and the printable character (0x20-0x7E)
// the host's layout typed, 0 for none.
struct TypedKey {
    VirtualKey key;
    std::uint8_t typed = 0;
};

// The key of a Qt key press or release with its modifiers and text. The layout's character counts,
// whatever key position gave it: '/' typed with Shift+7 on a German layout is '/'. A dead key
// whose accent has a character of its own (^ ` ~) types that character at once, since the machine
// has no accented letters to compose.
TypedKey TranslateQtKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// The host keyboard as of the event being handled: modifiers from the event, the keys held down
// from the presses and releases seen, and the Caps Lock toggle from the Caps Lock key and from
// the case of typed letters. The modifiers go with each key event; the emulated keyboard asks
// only whether a key is held.
//
// A held key is known by its physical key (the event's native scan code, where the platform gives
// one): on other layouts the same key can mean another virtual key at its release, as when Shift
// comes up before the key that typed '/' with it.
class EventKeyState final : public KeyState {
public:
    // Takes a key press of physical key `scanCode` (0: unknown); `text` is what the key typed.
    void Press(std::uint32_t scanCode, int virtualKey, Qt::KeyboardModifiers modifiers, const QString& text,
               bool autoRepeat);
    // Takes a key release; returns the virtual key the physical key was pressed as (`virtualKey`
    // when its press was not seen).
    int Release(std::uint32_t scanCode, int virtualKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    // Takes modifiers seen on a non-key event (focus, mouse).
    void SetModifiers(Qt::KeyboardModifiers modifiers);
    // Forgets held keys, as when the window loses the keyboard.
    void ReleaseAll();

    // The modifiers as of the event being handled.
    KeyModifiers Modifiers() const { return KeyModifiers{control, shift, capsLock}; }
    bool IsKeyHeld(int virtualKey) const override;

private:
    // The physical key: the scan code, or the virtual key where the platform gives no scan code.
    static std::uint64_t PhysicalKey(std::uint32_t scanCode, int virtualKey);

    bool control = false;
    bool shift = false;
    bool capsLock = false;
    std::map<std::uint64_t, int> held; // physical key -> the virtual key it was pressed as
};

} // namespace corvel
