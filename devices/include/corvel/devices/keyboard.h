// The keyboard device at device-page offsets 0x00 (data) and 0x01 (strobe): a one-key latch
// filled from host key-downs. A printable character that the host's keyboard layout made of the
// key is taken as it is; every other key goes through a table indexed by Windows virtual-key codes.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/devices/host_interfaces.h"

#include <array>
#include <cstdint>

namespace corvel {

// One row per virtual-key code AND 0x7F (rows 0-111); columns plain, Ctrl, Shift, Ctrl+Shift.
// Each byte is the character the machine receives, 0 for none.
using KeyTranslationRow = std::array<std::uint8_t, 4>;
extern const std::array<KeyTranslationRow, 112> KeyTranslationTable;

// The character the machine receives for a key-down, 0 for none. A printable character (0x20-0x7E)
// that the host's layout typed reaches the machine as it is, so that every layout's punctuation
// arrives as printed on its keys; only the case of a letter follows the machine's own rule (capitals
// with Shift or `capsLock`). With Ctrl held, and for keys that typed nothing printable (control and
// editing keys, the arrows, Shift, Ctrl), the translation table decides by the virtual key.
std::uint8_t TranslateKey(int virtualKey, const KeyModifiers& modifiers, bool capsLock, std::uint8_t typed);

// The keyboard's state. All zero when the program starts; a CPU reset leaves it alone.
struct KeyboardLatch {
    std::uint8_t capsLock = 0;   // the host's Caps Lock toggle as last read
    int lastVirtualKey = 0;      // code of the last key-down that was translated
    std::uint8_t keyCode = 0;    // the character it gave, 0 for none
    std::uint8_t keyWaiting = 0; // 1 while a nonzero character waits to be taken
};

class Keyboard {
public:
    // A keyboard that resets `machine` on Ctrl+Break or Ctrl+F12 and asks `keys` whether the last
    // key is still held.
    Keyboard(Machine& machine, const KeyState& keys) : machineToReset(machine), hostKeys(keys) {}

    KeyboardLatch latch;

    // One host key-down with the modifiers as of its event: Caps Lock refresh, the reset keys, then
    // the key replaces the latch's content (a key whose translation is 0 empties it). The
    // extended-key flag plays no part. `character` is the character the host's keyboard layout made of
    // the key, 0 when it made none or the caller knows only the key: see TranslateKey.
    void KeyDown(int virtualKey, bool extendedKey, const KeyModifiers& modifiers, std::uint8_t character = 0);
    // Takes the host's Caps Lock toggle into the latch.
    void RefreshCapsLock(bool capsLockOn) { latch.capsLock = capsLockOn ? 1 : 0; }

    // Offset 0x00 read: the character, bit 7 set while it waits. Changes nothing.
    std::uint8_t ReadData() const {
        return static_cast<std::uint8_t>(latch.keyCode | (latch.keyWaiting ? 0x80 : 0x00));
    }
    // Offset 0x01 read or write: acknowledges the key; returns the character with bit 7 set
    // while the host still holds the key down.
    std::uint8_t Strobe();

private:
    Machine& machineToReset;
    const KeyState& hostKeys;
};

} // namespace corvel
