// CLOCK_MONOTONIC in milliseconds, and the precise time left to a reading for a sleep.
#include "corvel/host/monotonic_clock.h"

#include <time.h>

namespace corvel {

namespace {

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

} // namespace

std::uint32_t MonotonicClock::NowMilliseconds() {
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

std::int64_t MonotonicClock::NanosecondsUntil(std::uint32_t milliseconds) {
    const std::int64_t now = MonotonicNanoseconds();
    const auto current = static_cast<std::uint32_t>(now / 1000000);
    const auto ahead = static_cast<std::int32_t>(milliseconds - current);
    if (ahead <= 0) return 0;
    return std::int64_t{ahead} * 1000000 - now % 1000000;
}

} // namespace corvel
