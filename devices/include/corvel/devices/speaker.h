// The speaker click at device-page offset 0x20: every access, read or write, moves the speaker's
// cone once; two accesses make one period of the square wave. The device also sounds the terminal's
// bell. Both go into the computer's SpeakerSignal at the cycle of their access; a bell that no sound
// output plays rings the host's own beep instead.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/devices/host_interfaces.h"
#include "corvel/devices/speaker_signal.h"

#include <cstdint>

namespace corvel {

class SpeakerDevice final : public Bell {
public:
    // A click device on `machine`'s clock, heard through `signal`, with `hostBeep` for the bell.
    SpeakerDevice(const Machine& machine, SpeakerSignal& signal, Bell& hostBeep)
        : clock(machine), sound(signal), host(hostBeep) {}

    // Clicks made since the program started; the signal may drop them, this count does not.
    std::uint64_t clickCount = 0;
    // Set while a slice runs whose signal a sound output plays, bell and all: the host's beep then
    // stays quiet.
    bool bellInSignal = false;

    // Offset 0x20, read or write: one click; reads 0xFF.
    std::uint8_t SpeakerClick() {
        ++clickCount;
        sound.Click(clock.AccessCycle());
        return 0xFF;
    }

    // The terminal's bell.
    void Ring() override {
        sound.RingBell(clock.AccessCycle());
        if (!bellInSignal) host.Ring();
    }

private:
    const Machine& clock;
    SpeakerSignal& sound;
    Bell& host;
};

} // namespace corvel
