// The host's millisecond clock for every front end: CLOCK_MONOTONIC, which never steps back when
// the wall clock is set, read in whole milliseconds (the reading wraps after 49 days, which the
// scheduler's unsigned differences allow).
#pragma once

#include "corvel/shell/host_services.h"

#include <cstdint>

namespace corvel {

class MonotonicClock final : public Clock {
public:
    std::uint32_t NowMilliseconds() override;
    // Nanoseconds from now until the reading reaches `milliseconds` (0 when it already has).
    std::int64_t NanosecondsUntil(std::uint32_t milliseconds);
};

} // namespace corvel
