// What a run is held to besides the settings: its pace, how long it runs and where it stops. The
// headless front end (and tests, and benchmarks) give them once, before the main loop
// (Simulator::SetLimits); the window runs without any.
#pragma once

#include "corvel/shell/scheduler.h"

#include <cstdint>
#include <optional>

namespace corvel {

struct RunLimits {
    // The default pacing step: ahead of real time the loop sleeps until the machine is this many
    // milliseconds behind, then catches up in one slice. Each wake-up of the host costs more than a
    // millisecond of the machine at 1 MHz; four keep those costs small and are still far below what
    // the eye, the ear or a typist notices. Typed input waiting always gets one.
    static constexpr std::uint32_t DefaultPacingStepMilliseconds = 4;

    std::optional<std::uint32_t> speed; // tenths of a MHz, instead of the speed setting
    bool unpaced = false;               // as fast as the host allows
    // The run ends once the machine has run this many cycles (in slices and in debugger steps).
    std::optional<std::uint64_t> cycles;
    // The run ends before an instruction at an address, or before a BRK.
    StopBefore stopBefore;
    // The run ends once the processor has stopped (STP), looked at after each slice and each turn
    // of the debugger's steps, so a free run pays nothing for it.
    bool exitOnStp = false;
    // How far ahead of real time a paced machine gets before the loop sleeps; 0 counts as 1.
    std::uint32_t pacingStepMilliseconds = DefaultPacingStepMilliseconds;
};

// Why the main loop was left by the machine itself: its cycle limit, a stop before an instruction,
// or the processor stopped by STP; none for the window's and the host's reasons.
enum class RunLimit : std::uint8_t { None, Cycles, StopAddress, Brk, Stopped };

} // namespace corvel
