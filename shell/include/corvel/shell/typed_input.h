// Text typed into the keyboard latch for the user: pasted text in the window, standard input in
// the headless run. One character goes in each time the firmware has taken the previous one
// through 0xA001, so however long the text, the machine loses none of it.
#pragma once

#include "corvel/devices/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace corvel {

class TypedInput {
public:
    // Queues `bytes` as keys: a line feed becomes Return, CR LF counts once (also when the pair is
    // split between two calls), and bytes without a key on the machine's keyboard (0, and 0x80 and
    // above) are left out.
    void Append(std::string_view bytes);
    // Puts the next character into the latch when the firmware has taken the last one.
    void Feed(KeyboardLatch& latch);
    // Forgets what has not been typed yet.
    void Clear();
    // True when nothing waits to be typed.
    bool Empty() const { return pending.empty(); }
    // How many characters wait to be typed.
    std::size_t Size() const { return pending.size(); }

private:
    std::deque<std::uint8_t> pending;
    bool lastWasCarriageReturn = false;
};

} // namespace corvel
