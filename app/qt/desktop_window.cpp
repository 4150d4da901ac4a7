// The window's Qt event handling: keys through the one translation table, mouse presses on the
// button strip, the changed pixels shown at the display's pace, help and closing.
#include "desktop_window.h"

#include "corvel/resources/resource_paths.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <QTransform>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace corvel {

std::optional<Picture> QtResourcePictures::LoadPicture(std::string_view name) const {
    QImage image(
        resources::PicturePath(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
    if (image.isNull()) return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGB32);
    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::copy(row, row + picture.width,
                  picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    }
    return picture;
}

namespace {
Rgb ToRgb(const QColor& colour) {
    return Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
               static_cast<std::uint8_t>(colour.blue())};
}
} // namespace

PanelColours PanelColoursFromPalette(const QPalette& palette) {
    return PanelColours{ToRgb(palette.color(QPalette::Button)), ToRgb(palette.color(QPalette::Light)),
                        ToRgb(palette.color(QPalette::Dark))};
}

QtHelpViewer::~QtHelpViewer() {
    if (viewer) delete viewer.data();
}

namespace {
// A Back or Forward button of the help window, enabled while the browser's history goes that way.
QToolButton* HistoryButton(QWidget& window, QTextBrowser& browser, bool back) {
    auto* button = new QToolButton(&window);
    button->setText(back ? QStringLiteral("Back") : QStringLiteral("Forward"));
    button->setObjectName(back ? QStringLiteral("helpBack") : QStringLiteral("helpForward"));
    button->setIcon(window.style()->standardIcon(back ? QStyle::SP_ArrowBack : QStyle::SP_ArrowForward));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(back ? QStringLiteral("Back (Alt+Left)") : QStringLiteral("Forward (Alt+Right)"));
    button->setEnabled(false);
    QObject::connect(&browser, back ? &QTextBrowser::backwardAvailable : &QTextBrowser::forwardAvailable,
                     button, &QToolButton::setEnabled);
    QObject::connect(button, &QToolButton::clicked, &browser,
                     back ? &QTextBrowser::backward : &QTextBrowser::forward);
    return button;
}
} // namespace

void QtHelpViewer::OpenHelp() {
    if (!viewer) {
        viewer = new QWidget;
        viewer->setObjectName(QStringLiteral("helpViewer"));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(QStringLiteral("Corvel Help"));
        viewer->resize(720, 600);
        auto* browser = new QTextBrowser(viewer);
        browser->setOpenExternalLinks(true);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(HistoryButton(*viewer, *browser, true));
        buttons->addWidget(HistoryButton(*viewer, *browser, false));
        buttons->addStretch(1);
        auto* layout = new QVBoxLayout(viewer);
        layout->addLayout(buttons);
        layout->addWidget(browser);
        // Esc closes the help window as it closes a dialog.
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), viewer);
        QObject::connect(close, &QShortcut::activated, viewer, &QWidget::close);
        if (manual.isValid()) {
            browser->setSource(manual);
        } else {
            browser->setHtml(
                QStringLiteral("<h1>Corvel</h1><p>The manual was not found beside the program.</p>"));
        }
        browser->setFocus();
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void QtHelpViewer::CloseHelp() {
    if (viewer) viewer->close();
}

DesktopWindow::DesktopWindow(Simulator& shown, EventKeyState& keyState, const PictureSource& pictureSource,
                             QUrl manual, int windowScale)
    : scale(std::clamp(windowScale, 1, MaxWindowScale)), simulator(shown), keys(keyState),
      pictures(pictureSource), backing(WindowClientWidth, WindowClientHeight), help(std::move(manual)) {
    setWindowTitle(QString::fromLatin1(SimulatorCaption));
    setFixedSize(WindowClientWidth * scale, WindowClientHeight * scale);
    // The window opens in the middle of the screen's free area (the frame, not yet known before
    // the window is shown, is left out of the sum). One larger than the screen keeps its title
    // bar on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        move(std::max(free.left(), free.left() + (free.width() - width()) / 2),
             std::max(free.top(), free.top() + (free.height() - height()) / 2));
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Program files dropped on the window are loaded.
    setAcceptDrops(true);
    // Movement without a pressed button must be seen: it cancels a key-held panel button.
    setMouseTracking(true);
    repaintTimer.setSingleShot(true);
    connect(&repaintTimer, &QTimer::timeout, this, [this] { Present(); });
    sincePresent.start();
    panel.emplace(simulator, *this,
                  LoadPanelGraphics(pictures, PanelColoursFromPalette(QApplication::palette())), &dialogs,
                  &help, this);
}

DesktopWindow::~DesktopWindow() {
    // The panel lets go of the simulator before the dialogs and help viewer it handed over go.
    panel.reset();
}

void DesktopWindow::SetScale(int newScale) {
    newScale = std::clamp(newScale, 1, MaxWindowScale);
    if (newScale == scale) return;
    const QSize before = size();
    scale = newScale;
    setFixedSize(WindowClientWidth * scale, WindowClientHeight * scale);
    // The window grows and shrinks about its middle, its title bar kept on the screen.
    QPoint place = pos() - QPoint((width() - before.width()) / 2, (height() - before.height()) / 2);
    if (const QScreen* shownOn = screen()) {
        const QRect free = shownOn->availableGeometry();
        place = QPoint(std::max(place.x(), free.left()), std::max(place.y(), free.top()));
    }
    move(place);
    update();
}

void DesktopWindow::CopyText(const std::string& text, CopyTarget target) {
    QClipboard* clipboard = QApplication::clipboard();
    const QClipboard::Mode mode =
        target == CopyTarget::Clipboard ? QClipboard::Clipboard : QClipboard::Selection;
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return;
    clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), mode);
}

QPoint DesktopWindow::ClientPoint(const QPointF& position) const {
    return QPoint(static_cast<int>(std::floor(position.x() / scale)),
                  static_cast<int>(std::floor(position.y() / scale)));
}

void DesktopWindow::ShowChanges(const PixelRect& area) {
    changed += QRect(area.left, area.top, area.Width(), area.Height());
    const qint64 since = sincePresent.elapsed();
    // A change after a quiet spell shows at once, with no timer to wake the program for it; one
    // that follows closely waits for the rest of the interval.
    if (since >= PresentMilliseconds)
        Present();
    else if (!repaintTimer.isActive())
        repaintTimer.start(static_cast<int>(PresentMilliseconds - since));
}

void DesktopWindow::Present() {
    repaintTimer.stop();
    if (changed.isEmpty()) return;
    update(scale == 1 ? changed : QTransform::fromScale(scale, scale).map(changed));
    changed = QRegion();
    sincePresent.restart();
}

bool DesktopWindow::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // Each panel button's tip tells its name and key, shown while the mouse rests on the button.
    const auto* tipEvent = static_cast<QHelpEvent*>(event);
    const QPoint at = ClientPoint(tipEvent->pos());
    const int button = PanelButtonAt(at.x(), at.y());
    if (button == -1) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const std::string_view tip = ButtonToolTips[static_cast<std::size_t>(button)];
    QToolTip::showText(tipEvent->globalPos(),
                       QString::fromLatin1(tip.data(), static_cast<qsizetype>(tip.size())), this,
                       QRect(ButtonSlotLeft(button) * scale, 0, 47 * scale, 46 * scale));
    return true;
}

void DesktopWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (scale == 1) {
        const QRect area = event->rect();
        painter.drawImage(area, backing.Image(), area);
        return;
    }
    // Zoomed: each backing pixel fills a square of scale x scale, copied without smoothing.
    for (const QRect& area : event->region()) {
        const QRect source(QPoint(area.left() / scale, area.top() / scale),
                           QPoint(area.right() / scale, area.bottom() / scale));
        painter.drawImage(QRect(source.topLeft() * scale, source.size() * scale), backing.Image(), source);
    }
}

void DesktopWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const auto [key, typed] = TranslateQtKeyEvent(event->key(), modifiers, event->text());
    keys.Press(event->nativeScanCode(), key.code, modifiers, event->text(), event->isAutoRepeat());
    // Shift+Insert pastes; Ctrl combinations all stay the machine's.
    if (event->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier && panel->AcceptsPaste()) {
        PasteClipboard(false);
        return;
    }
    if (key.code != 0) panel->KeyDown(key.code, key.extended, keys.Modifiers(), typed);
    const QString text = event->text();
    if (!text.isEmpty() && text[0].unicode() < 0x100)
        panel->CharTyped(static_cast<std::uint8_t>(text[0].unicode()));
    event->accept();
}

void DesktopWindow::keyReleaseEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const VirtualKey key = TranslateQtKeyEvent(event->key(), modifiers, event->text()).key;
    const int pressedAs = keys.Release(event->nativeScanCode(), key.code, modifiers, event->isAutoRepeat());
    // The host's auto-repeat arrives as release and press pairs: only a real release ends a press.
    if (!event->isAutoRepeat() && pressedAs != 0) panel->KeyUp(pressedAs);
    event->accept();
}

void DesktopWindow::mousePressEvent(QMouseEvent* event) {
    keys.SetModifiers(event->modifiers());
    const QPoint at = ClientPoint(event->position());
    if (event->button() == Qt::LeftButton) {
        panel->MousePress(at.x(), at.y());
    } else if (event->button() == Qt::MiddleButton && panel->AcceptsPaste() && OnScreenArea(at.x(), at.y())) {
        PasteClipboard(true);
    }
}

void DesktopWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    keys.SetModifiers(event->modifiers());
    const QPoint at = ClientPoint(event->position());
    panel->MouseDoubleClick(at.x(), at.y());
}

void DesktopWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ClientPoint(event->position());
    panel->MouseMove(at.x(), at.y());
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = ClientPoint(event->position());
    panel->MouseRelease(at.x(), at.y());
}

namespace {
// The local files among dropped URLs, in the order they were dropped.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.append(url.toLocalFile());
    }
    return files;
}
} // namespace

void DesktopWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DesktopWindow::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Loaded once the drop is over: a question or a message box must not keep the program the
    // files came from waiting for the drop's end.
    QTimer::singleShot(0, this, [this, files] {
        for (const QString& file : files)
            panel->FileDropped(file.toStdString());
    });
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    if (panel && simulator.WindowAttached(*panel)) simulator.WindowClosed();
    event->accept();
}

void DesktopWindow::changeEvent(QEvent* event) {
    // New system colours: the pictures are keyed again to the new button face.
    if (event->type() == QEvent::PaletteChange && panel) {
        panel->ReplaceGraphics(LoadPanelGraphics(pictures, PanelColoursFromPalette(palette())));
    }
    QWidget::changeEvent(event);
}

void DesktopWindow::focusOutEvent(QFocusEvent* event) {
    // Keys released while another window has the keyboard are never seen.
    keys.ReleaseAll();
    QWidget::focusOutEvent(event);
}

bool DesktopWindow::focusNextPrevChild(bool) {
    // Tab belongs to the machine.
    return false;
}

void DesktopWindow::PasteClipboard(bool selection) {
    const QClipboard* clipboard = QApplication::clipboard();
    const QString text = clipboard->text(selection && clipboard->supportsSelection() ? QClipboard::Selection
                                                                                     : QClipboard::Clipboard);
    if (!text.isEmpty()) panel->Paste(text.toLatin1().toStdString());
}

} // namespace corvel
