// How every host serial port (a device, a pseudo-terminal, a TCP client) paces the machine's
// polling against the host and the host's bytes against the machine. The machine polls from one
// thread hundreds of thousands of times a second; each look at the host is a system call.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvel::serial_pacing {

// Bytes a port may hold unsent before a write waits for the line; a slow line paces the machine
// as a synchronous write would.
inline constexpr std::size_t PendingWriteLimit = 4096;
// A bridge gathers what the machine writes in quick succession and hands it on in one system call:
// once this many bytes wait, once the oldest has waited SendHoldTime, and at the end of every turn
// that ran the machine (a few milliseconds at most). A byte written after a pause of SendGap goes
// at once, so a key's echo is not held back at all.
inline constexpr std::size_t SendBatchBytes = 2048;
inline constexpr std::chrono::microseconds SendHoldTime{2000};
inline constexpr std::chrono::microseconds SendGap{1000};
// The longest a write waits for the line to take bytes. A port that takes nothing in that time
// is stalled: bytes written meanwhile are dropped, without waiting again, until it takes bytes
// once more.
inline constexpr int WriteStallMilliseconds = 100;
inline constexpr std::chrono::milliseconds StalledLineRetryInterval{1};
// How long closing waits for queued bytes to reach the line.
inline constexpr int CloseDrainMilliseconds = 200;
// After a failed open, opens of the same port fail at once for this long: firmware polling the
// status of a port that cannot be had would otherwise retry a few hundred thousand times a second.
inline constexpr std::chrono::milliseconds OpenRetryInterval{50};
// After a look at the host that found nothing, the next look waits this long. A byte takes 87
// microseconds on the line even at 115200 baud, so none waits noticeably.
inline constexpr std::chrono::microseconds InputPollInterval{100};
// The modem lines (and a bridge's far end coming and going) change at human speed; a reading
// serves this long.
inline constexpr std::chrono::milliseconds ModemLinePollInterval{1};
// The most received bytes held for the machine, as a UART's FIFO and its driver hold them. Once
// this much waits, nothing more is taken from the host and the far end is held back.
inline constexpr std::size_t ReadBufferLimit = 4096;

// The stalled-line rule of writes: once a line has taken nothing for WriteStallMilliseconds,
// bytes are dropped at once, and the line is looked at again only every StalledLineRetryInterval.
class WriteStall {
public:
    using Clock = std::chrono::steady_clock;
    // True while a stalled line is not yet due for another look: drop the byte without one.
    bool DropsAt(Clock::time_point now) const { return stalled && now - since < StalledLineRetryInterval; }
    // True while the line is stalled: a full queue drops the byte without waiting again.
    bool Stalled() const { return stalled; }
    // The line took nothing in time (at `now`), or took bytes again.
    void Stall(Clock::time_point now) {
        stalled = true;
        since = now;
    }
    void Clear() { stalled = false; }

private:
    bool stalled = false;
    Clock::time_point since;
};

// The failed-open rule: once an open of a port with a setting has failed, opens of that port with
// that setting fail at once for OpenRetryInterval.
class OpenRetry {
public:
    using Clock = std::chrono::steady_clock;
    // True when the last open of `port` with `setting` failed (the user was told of it then).
    bool Failed(unsigned port, std::string_view setting) const {
        return port == failedPort && setting == failedSetting;
    }
    // True while an open of `port` with `setting` is not yet due to be tried again.
    bool Waits(unsigned port, std::string_view setting, Clock::time_point now) const {
        return Failed(port, setting) && now - since < OpenRetryInterval;
    }
    // An open of `port` with `setting` failed at `now`, or one succeeded.
    void Fail(unsigned port, std::string setting, Clock::time_point now) {
        failedPort = port;
        failedSetting = std::move(setting);
        since = now;
    }
    void Clear() {
        failedPort = 0;
        failedSetting.clear();
    }

private:
    unsigned failedPort = 0; // 0 for none
    std::string failedSetting;
    Clock::time_point since;
};

} // namespace corvel::serial_pacing
