// The main loop's events on Qt's event dispatcher: every pending event handled, and, when the turn
// asks to wait, a blocking wait for the next event with a precise timer armed for the wake time.
#pragma once

#include "corvel/shell/front_end.h"
#include "corvel/shell/host_services.h"

#include <QTimer>

namespace corvel {

class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(Clock& clock);
    void HandleEvents(const LoopWait& wait) override;

private:
    Clock& clock;
    // Wakes the blocking wait when the machine falls behind real time again, or when the title's
    // time is due to be looked at.
    QTimer wakeTimer;
};

} // namespace corvel
