// Ends the test process with SIGALRM when a test still runs after a few seconds: a test of code
// that used to hang (a FIFO opened for reading, a blocked write) fails quickly instead of holding
// the whole suite until its time-out.
#pragma once

#include <unistd.h>

namespace corvel::test {

class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace corvel::test
