// The simulator's one top-level window: a fixed 572 x 465 client area showing a backing image
// that the front panel draws into. It turns Qt's key and mouse events into the panel's virtual-key
// and button events, and gives the panel its dialogs, help viewer, timer and loop exit.
#pragma once

#include "corvel/frontpanel/front_panel.h"
#include "key_map.h"
#include "qt_surface.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QTextBrowser;

namespace corvel {

// The dialogs that act on the simulator, and clipboard pasting into its keyboard.
class SimulatorDialogs {
public:
    virtual ~SimulatorDialogs() = default;
    virtual void RunRamLoadDialog(QWidget* owner) = 0;
    virtual void RunRamSaveDialog(QWidget* owner) = 0;
    virtual ConfigurationOutcome RunConfigurationDialog(QWidget* owner) = 0;
    // Feeds `text` to the emulated keyboard as fast as the firmware takes keys.
    virtual void PasteText(const QString& text) = 0;
};

// Where the panel's pictures come from in the program: the artwork's Qt resources.
class QtResourcePictures final : public PictureSource {
public:
    std::optional<Picture> LoadPicture(std::string_view name) const override;
};

// The panel colours of a palette: button face, light and dark edges.
PanelColours PanelColoursFromPalette(const QPalette& palette);

class DesktopWindow final : public QWidget, public PanelHost {
public:
    // `keys` is the key state the emulated keyboard reads; the window keeps it current.
    DesktopWindow(PanelMachine& machine, SimulatorDialogs& dialogs, EventKeyState& keys,
                  const PictureSource& pictures, QUrl manual);
    ~DesktopWindow() override;

    FrontPanel& Panel() { return panel; }
    // True once Quit, a window close or a restart asked the main loop to end.
    bool LoopLeft() const { return loopLeft; }
    // The backing image as last drawn.
    const QImage& BackingImage() { return backing.Image(); }
    // The machine's registers or state may have moved: the status panel is brought up to date at
    // the next repaint, not after every run slice.
    void StatusPanelStale();

    // PanelHost
    Surface& BackingSurface() override { return backing; }
    void RepaintWindow() override;
    void RunRamLoadDialog() override;
    void RunRamSaveDialog() override;
    ConfigurationOutcome RunConfigurationDialog() override;
    std::optional<std::string> RunCaptureDialog(const std::string& lastName) override;
    bool AskRestart() override;
    void PostRestartRequest() override;
    void OpenHelp() override;
    void CloseHelp() override;
    void StopTimer() override;
    void CloseWindow() override;
    void LeaveMainLoop() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void PasteClipboard(bool selection);
    // At the display's pace: a stale status panel redrawn, then the widget repainted when the
    // backing image changed.
    void ShowChanges();

    PanelMachine& machine;
    SimulatorDialogs& dialogs;
    EventKeyState& keys;
    const PictureSource& pictures;
    QUrl manual;
    QtImageSurface backing;
    FrontPanel panel;
    QTimer wakeTimer;
    // Repaints are gathered to the display's pace: the image may change a thousand times a second.
    QTimer repaintTimer;
    bool backingChanged = false;
    bool statusPanelStale = false;
    QPointer<QTextBrowser> help;
    bool loopLeft = false;
};

} // namespace corvel
