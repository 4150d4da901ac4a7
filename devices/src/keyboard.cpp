// The keyboard latch and the translation of host keys to the machine's characters.
#include "corvel/devices/keyboard.h"

namespace corvel {

namespace {

constexpr std::array<KeyTranslationRow, 112> BuildKeyTranslationTable() {
    std::array<KeyTranslationRow, 112> table{};
    auto row = [&table](int index, std::uint8_t plain, std::uint8_t ctrl, std::uint8_t shift,
                        std::uint8_t ctrlShift) {
        table[index] = {plain, ctrl, shift, ctrlShift};
    };
    auto same = [&row](int index, std::uint8_t character) {
        row(index, character, character, character, character);
    };

    row(0x08, 0x08, 0x7F, 0x08, 0x7F); // Backspace; with Ctrl it is Delete
    same(0x09, 0x09);                  // Tab
    same(0x0D, 0x0D);                  // Enter
    same(0x1B, 0x1B);                  // Escape
    same(0x20, 0x20);                  // Space
    same(0x25, 0x08);                  // Left arrow: backspace
    same(0x26, 0x0B);                  // Up arrow: vertical tab
    same(0x27, 0x15);                  // Right arrow: Ctrl+U
    same(0x28, 0x0A);                  // Down arrow: line feed
    same(0x2E, 0x7F);                  // Delete

    // The digit row, US layout. Ctrl+2 would be NUL, which cannot travel through the latch,
    // so it gives no key; Ctrl+6 gives RS (Ctrl+^).
    constexpr std::uint8_t shiftedDigits[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};
    for (int digit = 0; digit < 10; ++digit) {
        const auto plain = static_cast<std::uint8_t>('0' + digit);
        row(0x30 + digit, plain, plain, shiftedDigits[digit], shiftedDigits[digit]);
    }
    row(0x32, '2', 0x00, '@', 0x00);
    row(0x36, '6', 0x1E, '^', 0x1E);

    // Punctuation: codes 0xBA-0xC0 and 0xDB-0xDE land on rows 0x3A-0x40 and 0x5B-0x5E.
    row(0x3A, ';', ';', ':', ':');
    row(0x3B, '=', '=', '+', '+');
    row(0x3C, ',', ',', '<', '<');
    row(0x3D, '-', 0x1F, '_', 0x1F);
    row(0x3E, '.', '.', '>', '>');
    row(0x3F, '/', '/', '?', '?');
    row(0x40, '`', '`', '~', '~');
    for (int letter = 0; letter < 26; ++letter) {
        const auto control = static_cast<std::uint8_t>(0x01 + letter);
        row(0x41 + letter, static_cast<std::uint8_t>('a' + letter), control,
            static_cast<std::uint8_t>('A' + letter), control);
    }
    row(0x5B, '[', 0x1B, '{', 0x1B);
    row(0x5C, '\\', 0x1C, '|', 0x1C);
    row(0x5D, ']', 0x1D, '}', 0x1D);
    row(0x5E, '\'', '\'', '"', ' ');

    // The keypad gives the same character in every column; its separator (0x6C) gives none.
    for (int digit = 0; digit < 10; ++digit)
        same(0x60 + digit, static_cast<std::uint8_t>('0' + digit));
    same(0x6A, '*');
    same(0x6B, '+');
    same(0x6D, '-');
    same(0x6E, '.');
    same(0x6F, '/');
    return table;
}

} // namespace

const std::array<KeyTranslationRow, 112> KeyTranslationTable = BuildKeyTranslationTable();

std::uint8_t TranslateKey(int virtualKey, const KeyModifiers& modifiers, bool capsLock, std::uint8_t typed) {
    // Caps Lock shifts the letters only; with Shift it still gives capitals.
    const auto capital = [&](bool letter) { return modifiers.shift || (letter && capsLock); };
    if (typed >= 0x20 && typed <= 0x7E && !modifiers.control) {
        const bool letter = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z');
        if (!letter) return typed;
        return static_cast<std::uint8_t>(capital(true) ? (typed & ~0x20) : (typed | 0x20));
    }
    const int row = virtualKey & 0x7F;
    if (row >= static_cast<int>(KeyTranslationTable.size())) return 0;
    const int column =
        (modifiers.control ? 1 : 0) + (capital(virtualKey >= 'A' && virtualKey <= 'Z') ? 2 : 0);
    return KeyTranslationTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void Keyboard::KeyDown(int virtualKey, bool /*extendedKey*/, const KeyModifiers& modifiers,
                       std::uint8_t character) {
    if (virtualKey == vk::Capital) RefreshCapsLock(modifiers.capsLock);
    // Ctrl+Break and Ctrl+F12 reset the CPU only; memory and devices stay, and the key itself
    // is still translated below (F12 stops there, Break empties the latch).
    if ((virtualKey == vk::Cancel || virtualKey == vk::F12) && modifiers.control)
        machineToReset.ResetMachine();

    const int row = virtualKey & 0x7F;
    if (row >= static_cast<int>(KeyTranslationTable.size())) return; // F1-F16 never reach the latch

    latch.lastVirtualKey = virtualKey;
    latch.keyCode = TranslateKey(virtualKey, modifiers, latch.capsLock != 0, character);
    latch.keyWaiting = latch.keyCode != 0 ? 1 : 0;
}

std::uint8_t Keyboard::Strobe() {
    latch.keyWaiting = 0;
    return static_cast<std::uint8_t>(latch.keyCode |
                                     (hostKeys.IsKeyHeld(latch.lastVirtualKey) ? 0x80 : 0x00));
}

} // namespace corvel
