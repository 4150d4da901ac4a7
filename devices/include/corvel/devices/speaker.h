// The speaker click at device-page offset 0x20: every access, read or write, moves the host
// speaker's cone once; two accesses make one period of the square wave.
#pragma once

#include "corvel/devices/host.h"

#include <cstdint>

namespace corvel {

class SpeakerDevice {
public:
    // A click device driving `speaker`.
    explicit SpeakerDevice(Speaker& speaker) : hostSpeaker(speaker) {}

    // Clicks made since the program started; the host speaker may drop them, this count does not.
    std::uint64_t clickCount = 0;

    // Offset 0x20, read or write: one click; reads 0xFF.
    std::uint8_t SpeakerClick() {
        ++clickCount;
        hostSpeaker.Click();
        return 0xFF;
    }

private:
    Speaker& hostSpeaker;
};

} // namespace corvel
