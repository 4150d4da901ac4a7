// The one translation table from Qt keys to the program's virtual-key codes, the layout's typed
// characters, and the key state kept from the events.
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
    {Qt::Key_Backspace, vk::Back, false},
    {Qt::Key_Tab, vk::Tab, false},
    {Qt::Key_Backtab, vk::Tab, false},
    {Qt::Key_Return, vk::Return, false},
    {Qt::Key_Enter, vk::Return, true},
    {Qt::Key_Shift, vk::Shift, false},
    {Qt::Key_Control, vk::Control, false},
    {Qt::Key_Alt, vk::Menu, false},
    {Qt::Key_AltGr, vk::Menu, true},
    {Qt::Key_Pause, vk::Pause, false},
    {Qt::Key_CapsLock, vk::Capital, false},
    {Qt::Key_Escape, vk::Escape, false},
    {Qt::Key_Space, vk::Space, false},
    {Qt::Key_PageUp, vk::Prior, true},
    {Qt::Key_PageDown, vk::Next, true},
    {Qt::Key_End, vk::End, true},
    {Qt::Key_Home, vk::Home, true},
    {Qt::Key_Left, vk::Left, true},
    {Qt::Key_Up, vk::Up, true},
    {Qt::Key_Right, vk::Right, true},
    {Qt::Key_Down, vk::Down, true},
    {Qt::Key_Print, vk::Snapshot, true},
    {Qt::Key_Insert, vk::Insert, true},
    {Qt::Key_Delete, vk::Delete, true},
    {Qt::Key_Clear, vk::Clear, false},
    {Qt::Key_Cancel, vk::Cancel, true},
    {Qt::Key_Meta, vk::LeftWindows, true},
    {Qt::Key_Menu, vk::Apps, true},
    {Qt::Key_NumLock, vk::NumLock, true},
    {Qt::Key_ScrollLock, vk::Scroll, false},
    {Qt::Key_Exclam, vk::Digit0 + 1, false},
    {Qt::Key_At, vk::Digit0 + 2, false},
    {Qt::Key_NumberSign, vk::Digit0 + 3, false},
    {Qt::Key_Dollar, vk::Digit0 + 4, false},
    {Qt::Key_Percent, vk::Digit0 + 5, false},
    {Qt::Key_AsciiCircum, vk::Digit0 + 6, false},
    {Qt::Key_Ampersand, vk::Digit0 + 7, false},
    {Qt::Key_Asterisk, vk::Digit0 + 8, false},
    {Qt::Key_ParenLeft, vk::Digit0 + 9, false},
    {Qt::Key_ParenRight, vk::Digit0, false},
    {Qt::Key_Semicolon, vk::Oem1, false},
    {Qt::Key_Colon, vk::Oem1, false},
    {Qt::Key_Equal, vk::OemPlus, false},
    {Qt::Key_Plus, vk::OemPlus, false},
    {Qt::Key_Comma, vk::OemComma, false},
    {Qt::Key_Less, vk::OemComma, false},
    {Qt::Key_Minus, vk::OemMinus, false},
    {Qt::Key_Underscore, vk::OemMinus, false},
    {Qt::Key_Period, vk::OemPeriod, false},
    {Qt::Key_Greater, vk::OemPeriod, false},
    {Qt::Key_Slash, vk::Oem2, false},
    {Qt::Key_Question, vk::Oem2, false},
    {Qt::Key_QuoteLeft, vk::Oem3, false},
    {Qt::Key_AsciiTilde, vk::Oem3, false},
    {Qt::Key_BracketLeft, vk::Oem4, false},
    {Qt::Key_BraceLeft, vk::Oem4, false},
    {Qt::Key_Backslash, vk::Oem5, false},
    {Qt::Key_Bar, vk::Oem5, false},
    {Qt::Key_BracketRight, vk::Oem6, false},
    {Qt::Key_BraceRight, vk::Oem6, false},
    {Qt::Key_Apostrophe, vk::Oem7, false},
    {Qt::Key_QuoteDbl, vk::Oem7, false},
}};

// Keypad keys that have codes of their own; keypad keys without NumLock (Home, arrows, ...) take
// the codes above without the extended flag.
struct KeypadRow {
    int qtKey;
    int code;
};
constexpr std::array<KeypadRow, 6> keypadRows{{
    {Qt::Key_Asterisk, vk::Multiply},
    {Qt::Key_Plus, vk::Add},
    {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},
    {Qt::Key_Comma, vk::Decimal},
    {Qt::Key_Slash, vk::Divide},
}};

} // namespace

VirtualKey TranslateQtKey(int qtKey, bool keypad, bool control) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return {vk::LetterA + (qtKey - Qt::Key_A), false};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return {(keypad ? vk::Numpad0 : vk::Digit0) + (qtKey - Qt::Key_0), false};
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return {vk::F1 + (qtKey - Qt::Key_F1), false};
    // Ctrl+Pause is the Break key.
    if (qtKey == Qt::Key_Pause && control) return {vk::Cancel, true};
    if (keypad) {
        for (const KeypadRow& row : keypadRows) {
            if (row.qtKey == qtKey) return {row.code, row.code == vk::Divide};
        }
        if (qtKey == Qt::Key_Enter || qtKey == Qt::Key_Return) return {vk::Return, true};
    }
    for (const KeyRow& row : keyRows) {
        if (row.qtKey == qtKey) return {row.code, row.extended && !keypad};
    }
    return {};
}

TypedKey TranslateQtKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    TypedKey result{TranslateQtKey(qtKey, keypad, control), 0};
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() <= 0x7E) {
        result.typed = static_cast<std::uint8_t>(text[0].unicode());
    } else if (text.isEmpty()) {
        // Dead keys type no text of their own; those whose accent is an ASCII character give it.
        switch (qtKey) {
        case Qt::Key_Dead_Circumflex: result.typed = '^'; break;
        case Qt::Key_Dead_Grave: result.typed = '`'; break;
        case Qt::Key_Dead_Tilde: result.typed = '~'; break;
        default: break;
        }
    }
    // A character whose key Qt names in no way the table knows stands on the key that types it on
    // a US layout (Qt names a character's key by the character, letters by their capital).
    if (result.key.code == 0 && result.typed != 0) {
        result.key = TranslateQtKey(QChar(result.typed).toUpper().unicode(), false, control);
    }
    return result;
}

std::uint64_t EventKeyState::PhysicalKey(std::uint32_t scanCode, int virtualKey) {
    return scanCode != 0 ? scanCode : (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(virtualKey);
}

void EventKeyState::Press(std::uint32_t scanCode, int virtualKey, Qt::KeyboardModifiers modifiers,
                          const QString& text, bool autoRepeat) {
    SetModifiers(modifiers);
    if (virtualKey == vk::Capital && !autoRepeat) capsLock = !capsLock;
    // A typed letter shows the lock's real state: capitals without Shift, or small with it.
    if (text.size() == 1 && text[0].isLetter() && text[0].toUpper() != text[0].toLower()) {
        capsLock = text[0].isUpper() != shift;
    }
    if (virtualKey != 0) held[PhysicalKey(scanCode, virtualKey)] = virtualKey;
}

int EventKeyState::Release(std::uint32_t scanCode, int virtualKey, Qt::KeyboardModifiers modifiers,
                           bool autoRepeat) {
    SetModifiers(modifiers);
    const auto found = held.find(PhysicalKey(scanCode, virtualKey));
    if (found == held.end()) return virtualKey;
    const int pressedAs = found->second;
    if (!autoRepeat) held.erase(found);
    return pressedAs;
}

bool EventKeyState::IsKeyHeld(int virtualKey) const {
    for (const auto& [physical, pressedAs] : held) {
        if (pressedAs == virtualKey) return true;
    }
    return false;
}

void EventKeyState::SetModifiers(Qt::KeyboardModifiers modifiers) {
    control = modifiers.testFlag(Qt::ControlModifier);
    shift = modifiers.testFlag(Qt::ShiftModifier);
}

void EventKeyState::ReleaseAll() {
    held.clear();
}

} // namespace corvel
