// The far end of the machine's serial line as a test plays it: reads that wait a bounded time, and
// TCP clients on the loopback address for the TCP bridge.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace corvel::test {

// Waits for `condition`, looking every millisecond: the machine sees the far end's bytes and its
// coming and going within microseconds; the limit of five seconds only stops a hung test.
template <typename Condition> bool WaitFor(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads from `descriptor` until `wanted` has arrived, the far end closes, or nothing comes for
// `quietMilliseconds`; everything read.
std::string ReadUntil(int descriptor, const std::string& wanted, int quietMilliseconds);

// A TCP port on 127.0.0.1 that nothing listens on now, as the system hands them out.
std::uint16_t FreeLoopbackPort();

// A client connected to `port` of 127.0.0.1 (or ::1), not blocking; -1 when refused.
int ConnectLoopback(std::uint16_t port, bool ipv6 = false);

} // namespace corvel::test
