// The main loop's events on Qt.
#include "qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace corvel {

QtEventPump::QtEventPump(Clock& millisecondClock) : clock(millisecondClock) {
    wakeTimer.setSingleShot(true);
    wakeTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeTimer, &QTimer::timeout, [] {});
}

void QtEventPump::HandleEvents(const LoopWait& wait) {
    const auto ahead = static_cast<std::int32_t>(wait.untilMilliseconds - clock.NowMilliseconds());
    if (!wait.wait || ahead <= 0) {
        // Events always go before execution: the next turn runs only once none is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    wakeTimer.start(ahead);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace corvel
