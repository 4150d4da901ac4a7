// The one translation table from Qt keys to Windows virtual-key codes, and the key state kept
// from the events.
#include "key_map.h"

#include <array>

namespace corvel {

namespace {

struct KeyRow {
    int qtKey;
    int code;
    bool extended;
};

// Keys outside the letter, digit and function-key ranges. Shifted symbols on a US layout stand in
// the row of the key that types them, because the machine's keyboard applies Shift itself.
constexpr std::array<KeyRow, 62> keyRows{{
    {Qt::Key_Backspace, 0x08, false},
    {Qt::Key_Tab, 0x09, false},
    {Qt::Key_Backtab, 0x09, false},
    {Qt::Key_Return, 0x0D, false},
    {Qt::Key_Enter, 0x0D, true},
    {Qt::Key_Shift, 0x10, false},
    {Qt::Key_Control, 0x11, false},
    {Qt::Key_Alt, 0x12, false},
    {Qt::Key_AltGr, 0x12, true},
    {Qt::Key_Pause, 0x13, false},
    {Qt::Key_CapsLock, 0x14, false},
    {Qt::Key_Escape, 0x1B, false},
    {Qt::Key_Space, 0x20, false},
    {Qt::Key_PageUp, 0x21, true},
    {Qt::Key_PageDown, 0x22, true},
    {Qt::Key_End, 0x23, true},
    {Qt::Key_Home, 0x24, true},
    {Qt::Key_Left, 0x25, true},
    {Qt::Key_Up, 0x26, true},
    {Qt::Key_Right, 0x27, true},
    {Qt::Key_Down, 0x28, true},
    {Qt::Key_Print, 0x2C, true},
    {Qt::Key_Insert, 0x2D, true},
    {Qt::Key_Delete, 0x2E, true},
    {Qt::Key_Clear, 0x0C, false},
    {Qt::Key_Cancel, 0x03, true},
    {Qt::Key_Meta, 0x5B, true},
    {Qt::Key_Menu, 0x5D, true},
    {Qt::Key_NumLock, 0x90, true},
    {Qt::Key_ScrollLock, 0x91, false},
    {Qt::Key_Exclam, 0x31, false},
    {Qt::Key_At, 0x32, false},
    {Qt::Key_NumberSign, 0x33, false},
    {Qt::Key_Dollar, 0x34, false},
    {Qt::Key_Percent, 0x35, false},
    {Qt::Key_AsciiCircum, 0x36, false},
    {Qt::Key_Ampersand, 0x37, false},
    {Qt::Key_Asterisk, 0x38, false},
    {Qt::Key_ParenLeft, 0x39, false},
    {Qt::Key_ParenRight, 0x30, false},
    {Qt::Key_Semicolon, 0xBA, false},
    {Qt::Key_Colon, 0xBA, false},
    {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Plus, 0xBB, false},
    {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Less, 0xBC, false},
    {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Underscore, 0xBD, false},
    {Qt::Key_Period, 0xBE, false},
    {Qt::Key_Greater, 0xBE, false},
    {Qt::Key_Slash, 0xBF, false},
    {Qt::Key_Question, 0xBF, false},
    {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_AsciiTilde, 0xC0, false},
    {Qt::Key_BracketLeft, 0xDB, false},
    {Qt::Key_BraceLeft, 0xDB, false},
    {Qt::Key_Backslash, 0xDC, false},
    {Qt::Key_Bar, 0xDC, false},
    {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_BraceRight, 0xDD, false},
    {Qt::Key_Apostrophe, 0xDE, false},
    {Qt::Key_QuoteDbl, 0xDE, false},
}};

// Keypad keys that have codes of their own; keypad keys without NumLock (Home, arrows, ...) take
// the codes above without the extended flag.
struct KeypadRow {
    int qtKey;
    int code;
};
constexpr std::array<KeypadRow, 6> keypadRows{{
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},
    {Qt::Key_Slash, 0x6F},
}};

} // namespace

VirtualKey TranslateQtKey(int qtKey, bool keypad, bool control) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return {0x41 + (qtKey - Qt::Key_A), false};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return {(keypad ? 0x60 : 0x30) + (qtKey - Qt::Key_0), false};
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return {0x70 + (qtKey - Qt::Key_F1), false};
    // Ctrl+Pause is the Break key.
    if (qtKey == Qt::Key_Pause && control) return {0x03, true};
    if (keypad) {
        for (const KeypadRow& row : keypadRows) {
            if (row.qtKey == qtKey) return {row.code, row.code == 0x6F};
        }
        if (qtKey == Qt::Key_Enter || qtKey == Qt::Key_Return) return {0x0D, true};
    }
    for (const KeyRow& row : keyRows) {
        if (row.qtKey == qtKey) return {row.code, row.extended && !keypad};
    }
    return {};
}

void EventKeyState::Press(int virtualKey, Qt::KeyboardModifiers modifiers, const QString& text,
                          bool autoRepeat) {
    SetModifiers(modifiers);
    if (virtualKey == 0x14 && !autoRepeat) capsLock = !capsLock;
    // A typed letter shows the lock's real state: capitals without Shift, or small with it.
    if (text.size() == 1 && text[0].isLetter() && text[0].toUpper() != text[0].toLower()) {
        capsLock = text[0].isUpper() != shift;
    }
    if (virtualKey != 0) held.insert(virtualKey);
}

void EventKeyState::Release(int virtualKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    SetModifiers(modifiers);
    if (!autoRepeat) held.erase(virtualKey);
}

void EventKeyState::SetModifiers(Qt::KeyboardModifiers modifiers) {
    control = modifiers.testFlag(Qt::ControlModifier);
    shift = modifiers.testFlag(Qt::ShiftModifier);
}

void EventKeyState::ReleaseAll() {
    held.clear();
}

} // namespace corvel
