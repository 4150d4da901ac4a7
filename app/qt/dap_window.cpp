// The debugging session's window on Qt.
#include "dap_window.h"

#include "corvel/resources/resource_paths.h"
#include "corvel/shell/simulator.h"
#include "desktop_main.h"
#include "desktop_window.h"
#include "qt_sound.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace corvel {

namespace {

// Keeps one QApplication for the whole debugging session and puts a new DesktopWindow on it for
// each simulator passed to Show. The message boxes, key state, bell, sound device and zoom outlive
// the windows, so a later window picks up where the one before it left off. HandleEvents runs Qt's
// events, either polling or sleeping until an event, readable bytes or the deadline.
class QtDapWindow final : public dap::Window {
public:
    QtDapWindow(int& argc, char** argv) : application(argc, argv) {
        // Show and Close replace the window within one run, so losing the last one must not make
        // Qt quit.
        application.setQuitOnLastWindowClosed(false);
        QIcon icon;
        for (const int size : {16, 32, 48, 64, 128, 256})
            icon.addFile(resources::IconPath(size), QSize(size, size));
        application.setWindowIcon(icon);
        QGuiApplication::setDesktopFileName(QStringLiteral(CORVEL_APP_ID));
        wakeTimer.setSingleShot(true);
        wakeTimer.setTimerType(Qt::PreciseTimer);
        // The slot is empty because the timeout only has to end the blocking wait in HandleEvents.
        QObject::connect(&wakeTimer, &QTimer::timeout, [] {});
    }
    ~QtDapWindow() override { Close(); }

    MessageBoxes& Messages() override { return messages; }
    KeyState& Keys() override { return keys; }
    Bell& Beep() override { return bell; }

    void Show(Simulator& simulator) override {
        // Closing first saves the old window's zoom, which the new one reads below.
        Close();
        // The device is tried once: after a failure `sound` stays null for later windows too.
        if (!soundOpened) {
            soundOpened = true;
            std::string whyNot;
            sound = QtSoundOutput::OpenDefault(whyNot);
            if (!sound) std::fprintf(stderr, "corvel: %s; the speaker stays silent\n", whyNot.c_str());
        }
        simulator.Sound().PlayOn(sound.get());
        const SimulatorFiles& files = simulator.Files();
        // The settings' zoom counts only until a window has closed: with 1 in the settings and a
        // window closed at 3, the next opens at 3.
        window = std::make_unique<DesktopWindow>(simulator, keys, pictures, FindManual(files.Folder()),
                                                 scale.value_or(files.CurrentSettings().WindowScale));
        messages.SetOwner(window.get());
        window->show();
    }

    void Close() override {
        if (!window) return;
        scale = window->Scale();
        messages.SetOwner(nullptr);
        window.reset();
    }

    void HandleEvents(const LoopWait& wait, Clock& clock, int descriptor) override {
        if (!notifier || notifier->socket() != descriptor) {
            notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
            // Once is enough to wake the wait: the session reads the bytes after it. Off until the
            // next wait, so that a dialog's own event loop is not woken by them over and over.
            QObject::connect(notifier.get(), &QSocketNotifier::activated,
                             [this] { notifier->setEnabled(false); });
        }
        // The signed result turns a missed deadline negative: until 1000, now 1010 gives -10,
        // which polls instead of sleeping.
        const auto ahead = static_cast<std::int32_t>(wait.untilMilliseconds - clock.NowMilliseconds());
        if (!wait.wait || ahead <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        notifier->setEnabled(true);
        // Starting again replaces any countdown left from a wait that ended early.
        wakeTimer.start(ahead);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    // Declared first, so it exists before the timer and widgets and is destroyed after them.
    QApplication application;
    QtMessageBoxes messages;
    EventKeyState keys;
    QtBell bell;
    std::unique_ptr<QtSoundOutput> sound;
    bool soundOpened = false;
    const QtResourcePictures pictures;
    std::optional<int> scale;
    QTimer wakeTimer;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<DesktopWindow> window;
};

} // namespace

std::unique_ptr<dap::Window> OpenDapWindow(int& argc, char** argv, std::string& why) {
    // Checked before QApplication is built, since Qt aborts the process when it cannot reach a
    // display. One variable is enough: QT_QPA_PLATFORM=offscreen passes with no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        why = "there is no display to open the window on";
        return nullptr;
    }
    return std::make_unique<QtDapWindow>(argc, argv);
}

} // namespace corvel
