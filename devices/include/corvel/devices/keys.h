// The one key vocabulary of the program: Windows virtual-key codes. The keyboard's translation
// table is indexed by them on every host, the panel's function keys and the debugger's keys are
// named by them, and a front end maps its own key events to these numbers once.
#pragma once

namespace corvel {

namespace vk {
// Control and editing keys.
inline constexpr int Cancel = 0x03 /* Ctrl+Break */, Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
inline constexpr int Shift = 0x10, Control = 0x11, Menu = 0x12 /* Alt */, Pause = 0x13,
                     Capital = 0x14 /* Caps Lock */;
inline constexpr int Escape = 0x1B, Space = 0x20;
// The navigation block.
inline constexpr int Prior = 0x21 /* Page Up */, Next = 0x22 /* Page Down */, End = 0x23, Home = 0x24;
inline constexpr int Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
inline constexpr int Snapshot = 0x2C /* Print Screen */, Insert = 0x2D, Delete = 0x2E;
// Digits 0x30-0x39 and letters 0x41-0x5A: the key's character.
inline constexpr int Digit0 = 0x30, LetterA = 0x41;
inline constexpr int LeftWindows = 0x5B, Apps = 0x5D /* the context-menu key */;
// The keypad: digits 0x60-0x69, then the operators.
inline constexpr int Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Separator = 0x6C, Subtract = 0x6D,
                     Decimal = 0x6E, Divide = 0x6F;
// F1-F24 are 0x70-0x87.
inline constexpr int F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
inline constexpr int NumLock = 0x90, Scroll = 0x91;
// The punctuation keys of a US layout, by what they type plain and shifted.
inline constexpr int Oem1 = 0xBA /* ; : */, OemPlus = 0xBB /* = + */, OemComma = 0xBC /* , < */,
                     OemMinus = 0xBD /* - _ */, OemPeriod = 0xBE /* . > */, Oem2 = 0xBF /* / ? */,
                     Oem3 = 0xC0 /* ` ~ */;
inline constexpr int Oem4 = 0xDB /* [ { */, Oem5 = 0xDC /* \ | */, Oem6 = 0xDD /* ] } */,
                     Oem7 = 0xDE /* ' " */;
} // namespace vk

// The host keyboard's modifiers as of one key event (not the live keyboard).
struct KeyModifiers {
    bool control = false;
    bool shift = false;
    bool capsLock = false; // the Caps Lock toggle: capitals locked on
};

// Which host keys are held down, as of the key event being handled: the keyboard's strobe register
// reports whether the last key is still held.
class KeyState {
public:
    virtual ~KeyState() = default;
    // True while the key with this virtual-key code is held down.
    virtual bool IsKeyHeld(int virtualKey) const = 0;
};

// No keyboard: no key is ever held (a machine no one types at).
class NoKeyState final : public KeyState {
public:
    bool IsKeyHeld(int) const override { return false; }
};

} // namespace corvel
