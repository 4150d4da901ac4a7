// The simulator's one top-level window: a fixed 572 x 465 client area showing a backing image that
// the shell's front panel draws into, at 1x or zoomed to 2x, 3x or 4x with every pixel a square.
// It turns Qt's key and mouse events into the panel's virtual-key and button events, shows the
// changed pixels at the display's pace, hands selected text to the clipboard, and owns the dialogs
// and help viewer of its start-up pass.
#pragma once

#include "corvel/shell/front_panel.h"
#include "key_map.h"
#include "qt_dialogs.h"
#include "qt_surface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>

namespace corvel {

// Where the panel's pictures come from in the program: the artwork's Qt resources.
class QtResourcePictures final : public PictureSource {
public:
    std::optional<Picture> LoadPicture(std::string_view name) const override;
};

// The panel colours of a palette: button face, light and dark edges.
PanelColours PanelColoursFromPalette(const QPalette& palette);

// The manual in a window of its own ("helpViewer"), with Back and Forward buttons over its pages;
// Esc closes it, as do Quit and the main window's closing.
class QtHelpViewer final : public HelpViewer {
public:
    explicit QtHelpViewer(QUrl manualUrl) : manual(std::move(manualUrl)) {}
    ~QtHelpViewer() override;
    void OpenHelp() override;
    void CloseHelp() override;

private:
    QUrl manual;
    QPointer<QWidget> viewer;
};

class DesktopWindow final : public QWidget, public Display, public WindowControls {
public:
    // A window on the running start-up pass of `simulator`, drawn at `scale` (1 to 4) times its
    // size. `keys` is the key state the emulated keyboard reads; the window keeps it current.
    DesktopWindow(Simulator& simulator, EventKeyState& keys, const PictureSource& pictures, QUrl manual,
                  int scale = 1);
    ~DesktopWindow() override;

    FrontPanel& Panel() { return *panel; }
    // The backing image as last drawn.
    const QImage& BackingImage() { return backing.Image(); }

    // How many times its size the window is drawn.
    int Scale() const { return scale; }
    // Draws the window at `newScale` (kept within 1 to 4) times its size, its middle where it was.
    void SetScale(int newScale);

    // Display
    Surface& BackingSurface() override { return backing; }
    void ShowChanges(const PixelRect& area) override;

    // WindowControls
    void CopyText(const std::string& text, CopyTarget target) override;
    int Zoom(int step) override {
        SetScale(scale + step);
        return scale;
    }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void PasteClipboard(bool selection);
    // The client pixel (in the backing image) under a point of the zoomed window.
    QPoint ClientPoint(const QPointF& position) const;

    int scale = 1;
    Simulator& simulator;
    EventKeyState& keys;
    const PictureSource& pictures;
    QtImageSurface backing;
    QtDialogs dialogs{this};
    QtHelpViewer help;
    // Repaints are gathered to the display's pace: the image may change a thousand times a second.
    static constexpr qint64 PresentMilliseconds = 15;
    void Present();
    QTimer repaintTimer;
    QElapsedTimer sincePresent;
    QRegion changed;
    // Made last: it binds itself to the simulator and paints into the backing image at once.
    std::optional<FrontPanel> panel;
};

} // namespace corvel
