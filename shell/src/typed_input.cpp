// The paced typing queue: host text turned into the keys the machine's keyboard has.
#include "corvel/shell/typed_input.h"

namespace corvel {

void TypedInput::Append(std::string_view bytes) {
    for (const char character : bytes) {
        auto byte = static_cast<std::uint8_t>(character);
        const bool afterCarriageReturn = lastWasCarriageReturn;
        lastWasCarriageReturn = byte == '\r';
        if (byte == '\n') {
            if (afterCarriageReturn) continue; // CR LF is one Return
            byte = '\r';
        }
        // The keyboard delivers 7-bit characters, never 0: other bytes have no key.
        if (byte == 0 || byte >= 0x80) continue;
        pending.push_back(byte);
    }
}

void TypedInput::Feed(KeyboardLatch& latch) {
    if (latch.keyWaiting || pending.empty()) return;
    latch.keyCode = pending.front();
    latch.keyWaiting = 1;
    pending.pop_front();
}

void TypedInput::Clear() {
    pending.clear();
    lastWasCarriageReturn = false;
}

} // namespace corvel
