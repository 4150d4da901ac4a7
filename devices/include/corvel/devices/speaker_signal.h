// The speaker as sound: its clicks, placed in time by the machine's cycle count, become a square wave
// sampled at the host's rate, softened the way a small speaker softens it, with the terminal's bell
// mixed in as a short tone. Plain arithmetic on the machine's clock: wall time never enters, so the
// same program always makes the same samples, whatever the host and however fast it ran.
//
// Usage: Listen(true); the devices call Click and RingBell with the cycle of their access; after each
// run of instructions Render(machine.cycleCount, cycles per second) hands out the samples that
// run completed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvel {

class SpeakerSignal {
public:
    // 16-bit signed mono samples at this rate, for every sound the simulator makes.
    static constexpr std::uint32_t SampleRate = 44100;
    // The bell: a soft tone of this pitch and length.
    static constexpr std::uint32_t BellHertz = 880;
    static constexpr std::uint32_t BellSamples = SampleRate * 15 / 100;

    // Starts or stops keeping clicks and bells. While not listening they are dropped and Render
    // only moves the signal's time on, so that a machine nobody hears costs nothing.
    void Listen(bool on);

    // The cone moves at machine cycle `cycle`; two clicks make one period of the square wave.
    void Click(std::uint64_t cycle) {
        if (listening) clicks.push_back(cycle);
    }
    // The bell rings at machine cycle `cycle`; a bell during the tone starts it again.
    void RingBell(std::uint64_t cycle) {
        if (listening) bells.push_back(cycle);
    }

    // The samples of the time from the last call up to machine cycle `cycle`, the machine running
    // `cyclesPerSecond` (a speed change takes effect from the last sample made). Empty while not
    // listening or stopped (0 cycles per second). The view lasts until the next call.
    std::span<const std::int16_t> Render(std::uint64_t cycle, std::uint32_t cyclesPerSecond);

private:
    // One sample from the cone's mean position over it (-1 to 1).
    std::int16_t Shape(double position);

    bool listening = false;
    std::vector<std::uint64_t> clicks;
    std::vector<std::uint64_t> bells;
    std::vector<std::int16_t> block;

    // Time: sample number `sample` (counted from `baseCycle`) spans the cycles from
    // baseCycle + sample x rate / SampleRate to the next one's start. Measured in ticks of
    // 1/SampleRate cycle the spans are whole numbers, so no rounding ever accumulates; the base
    // moves on by a whole second's cycles at every second's end.
    std::uint64_t baseCycle = 0;
    std::uint64_t sample = 0;
    std::uint32_t rate = 0;

    int cone = -1; // -1 in, 1 out
    // The filters' state: the last input of the high-pass, its output, the two low-pass stages.
    double lastPosition = -1;
    double highPass = 0;
    double lowPass1 = 0;
    double lowPass2 = 0;
    std::uint32_t bellLeft = 0; // samples of the tone still to sound
};

} // namespace corvel
