// The desktop main loop on Qt's event dispatcher.
#include "main_loop.h"

#include "desktop_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace corvel {

void MainLoop(DesktopWindow& window, LoopDriver& driver) {
    // Wakes the blocking wait when the machine falls behind real time again.
    QTimer paceTimer;
    paceTimer.setSingleShot(true);
    paceTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&paceTimer, &QTimer::timeout, [] {});

    bool waitForEvent = true;
    while (!window.LoopLeft()) {
        if (waitForEvent) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            // Events always go before execution: a slice runs only once none is pending.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (window.LoopLeft()) break;
        if (driver.CurrentRunState() == RunState::Title) driver.CheckTitleTimeout();
        const RunState state = driver.CurrentRunState();
        if (state == RunState::Stepping) {
            driver.StepperTurn();
            waitForEvent = false;
        } else if (state == RunState::Running) {
            const int waitMilliseconds = driver.RunOneSlice();
            if (waitMilliseconds > 0) paceTimer.start(waitMilliseconds);
            waitForEvent = waitMilliseconds != 0;
        } else {
            waitForEvent = true;
        }
    }
    // Whatever is still queued for this window belongs to it; it is dropped with the window.
}

} // namespace corvel
