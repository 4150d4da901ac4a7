// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the starting terminal, the end of a session) end the
// window as its close box does, so the program shuts down in order (the serial port left at its
// defaults, the capture file written out) instead of dying where it stands. A signal handler may
// do almost nothing, so it only writes a byte to a pipe; Qt's event loop sees the pipe and runs
// the ending in the ordinary way.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace corvel {

class TerminationSignals final : public QObject {
public:
    // Catches the three signals for the object's lifetime; `onSignal` runs in the event loop for
    // each one that arrives.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True once a signal arrived.
    bool Received() const { return received; }

private:
    std::function<void()> handler;
    std::unique_ptr<QSocketNotifier> notifier;
    bool received = false;
};

} // namespace corvel
