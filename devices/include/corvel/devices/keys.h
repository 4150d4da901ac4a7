// The one key vocabulary of the program: Windows virtual-key codes. The keyboard's translation
// table is indexed by them on every host, the panel's function keys and the debugger's keys are
// named by them, and a front end maps its own key events to these numbers once.
#pragma once

namespace corvel {

namespace vk {
inline constexpr int Cancel = 0x03; // Ctrl+Break
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Clear = 0x0C;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Menu = 0x12; // Alt
inline constexpr int Pause = 0x13;
inline constexpr int Capital = 0x14; // Caps Lock
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Prior = 0x21; // Page Up
inline constexpr int Next = 0x22;  // Page Down
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Snapshot = 0x2C; // Print Screen
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int Digit0 = 0x30;  // 0x30-0x39: the digit keys
inline constexpr int LetterA = 0x41; // 0x41-0x5A: the letter keys
inline constexpr int LeftWindows = 0x5B;
inline constexpr int Apps = 0x5D;    // the context-menu key
inline constexpr int Numpad0 = 0x60; // 0x60-0x69: the keypad digits
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Separator = 0x6C;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70; // 0x70-0x87: F1-F24
inline constexpr int F10 = 0x79;
inline constexpr int F11 = 0x7A;
inline constexpr int F12 = 0x7B;
inline constexpr int NumLock = 0x90;
inline constexpr int Scroll = 0x91;
inline constexpr int Oem1 = 0xBA;      // ; :
inline constexpr int OemPlus = 0xBB;   // = +
inline constexpr int OemComma = 0xBC;  // , <
inline constexpr int OemMinus = 0xBD;  // - _
inline constexpr int OemPeriod = 0xBE; // . >
inline constexpr int Oem2 = 0xBF;      // / ?
inline constexpr int Oem3 = 0xC0;      // ` ~
inline constexpr int Oem4 = 0xDB;      // [ {
inline constexpr int Oem5 = 0xDC;      // \ |
inline constexpr int Oem6 = 0xDD;      // ] }
inline constexpr int Oem7 = 0xDE;      // ' "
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
