// The window's Qt event handling: keys through the one translation table, mouse presses on the
// button strip, the capture dialog, the restart question, help and closing.
#include "desktop_window.h"

#include "corvel/resources/resource_paths.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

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

DesktopWindow::DesktopWindow(PanelMachine& simulator, SimulatorDialogs& simulatorDialogs,
                             EventKeyState& keyState, const PictureSource& pictureSource, QUrl manualUrl)
    : machine(simulator), dialogs(simulatorDialogs), keys(keyState), pictures(pictureSource),
      manual(std::move(manualUrl)), backing(WindowClientWidth, WindowClientHeight),
      panel(simulator, *this,
            LoadPanelGraphics(pictureSource, PanelColoursFromPalette(QApplication::palette()))) {
    setWindowTitle(QStringLiteral("Corvel (SYM-1 Version)"));
    setFixedSize(WindowClientWidth, WindowClientHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Movement without a pressed button must be seen: it cancels a key-held panel button.
    setMouseTracking(true);
    // The 333 ms timer only wakes the main loop, so the title time-out is seen.
    wakeTimer.setInterval(333);
    wakeTimer.start();
    repaintTimer.setSingleShot(true);
    repaintTimer.setInterval(15);
    connect(&repaintTimer, &QTimer::timeout, this, [this] { ShowChanges(); });
    panel.PaintPanel();
}

DesktopWindow::~DesktopWindow() {
    if (help) delete help.data();
}

void DesktopWindow::RepaintWindow() {
    backingChanged = true;
    if (!repaintTimer.isActive()) repaintTimer.start();
}

void DesktopWindow::StatusPanelStale() {
    statusPanelStale = true;
    if (!repaintTimer.isActive()) repaintTimer.start();
}

void DesktopWindow::ShowChanges() {
    const bool otherDrawing = backingChanged;
    if (statusPanelStale) {
        statusPanelStale = false;
        panel.RefreshStatusPanel(); // draws only figures and LEDs that changed
    }
    repaintTimer.stop();
    if (!backingChanged) return;
    backingChanged = false;
    // A machine waiting for a key changes only its registers: the strip below is all that is sent.
    if (otherDrawing)
        update();
    else
        update(0, StatusPanelTop, WindowClientWidth, WindowClientHeight - StatusPanelTop);
}

void DesktopWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, backing.Image(), area);
}

void DesktopWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const VirtualKey key = TranslateQtKey(event->key(), keypad, modifiers.testFlag(Qt::ControlModifier));
    keys.Press(key.code, modifiers, event->text(), event->isAutoRepeat());
    // Shift+Insert pastes; Ctrl combinations all stay the machine's.
    if (event->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier &&
        machine.GetRunState() == RunState::Running) {
        PasteClipboard(false);
        return;
    }
    if (key.code != 0) panel.KeyDown(key.code, key.extended, keys.IsShiftDown());
    const QString text = event->text();
    if (!text.isEmpty() && text[0].unicode() < 0x100)
        panel.CharTyped(static_cast<std::uint8_t>(text[0].unicode()));
    event->accept();
}

void DesktopWindow::keyReleaseEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const VirtualKey key = TranslateQtKey(event->key(), modifiers.testFlag(Qt::KeypadModifier),
                                          modifiers.testFlag(Qt::ControlModifier));
    keys.Release(key.code, modifiers, event->isAutoRepeat());
    // The host's auto-repeat arrives as release and press pairs: only a real release ends a press.
    if (!event->isAutoRepeat() && key.code != 0) panel.KeyUp(key.code);
    event->accept();
}

void DesktopWindow::mousePressEvent(QMouseEvent* event) {
    keys.SetModifiers(event->modifiers());
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        panel.MousePress(at.x(), at.y());
    } else if (event->button() == Qt::MiddleButton && machine.GetRunState() == RunState::Running &&
               at.x() >= ScreenAreaLeft && at.x() < ScreenAreaLeft + ScreenAreaWidth &&
               at.y() >= ScreenAreaTop && at.y() < ScreenAreaTop + ScreenAreaHeight) {
        PasteClipboard(true);
    }
}

void DesktopWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    panel.MouseMove(at.x(), at.y());
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    panel.MouseRelease(at.x(), at.y());
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    panel.WindowClosed();
    event->accept();
}

void DesktopWindow::changeEvent(QEvent* event) {
    // New system colours: the pictures are keyed again to the new button face.
    if (event->type() == QEvent::PaletteChange && !panel.ShutDown()) {
        panel.ReplaceGraphics(LoadPanelGraphics(pictures, PanelColoursFromPalette(palette())));
        panel.PaintPanel();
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
    if (!text.isEmpty()) dialogs.PasteText(text);
}

void DesktopWindow::RunRamLoadDialog() {
    dialogs.RunRamLoadDialog(this);
}
void DesktopWindow::RunRamSaveDialog() {
    dialogs.RunRamSaveDialog(this);
}
ConfigurationOutcome DesktopWindow::RunConfigurationDialog() {
    return dialogs.RunConfigurationDialog(this);
}

std::optional<std::string> DesktopWindow::RunCaptureDialog(const std::string& lastName) {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Capture File"));
    auto* layout = new QGridLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Enter File Name:"), &dialog);
    auto* name = new QLineEdit(QString::fromStdString(lastName), &dialog);
    name->setObjectName(QStringLiteral("captureFileName"));
    name->setMaxLength(259);
    name->setMinimumWidth(200);
    label->setBuddy(name);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, &dialog);
    buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label, 0, 0);
    layout->addWidget(name, 1, 0);
    layout->addWidget(buttons, 0, 1, 2, 1);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return name->text().toStdString();
}

bool DesktopWindow::AskRestart() {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Configuration"),
        QStringLiteral(
            "Restarting the Simulator will reset the state\nof the emulated machine, causing you to "
            "\nlose any unsaved work.\n\nAre you sure you want to do this?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void DesktopWindow::PostRestartRequest() {
    QMetaObject::invokeMethod(
        this, [this] { panel.HandleRestartRequest(); }, Qt::QueuedConnection);
}

void DesktopWindow::OpenHelp() {
    if (!help) {
        // The viewer is a window of its own, closed by Quit or the main window's closing.
        help = new QTextBrowser;
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->setWindowTitle(QStringLiteral("Corvel Help"));
        help->setOpenExternalLinks(true);
        help->resize(720, 600);
        if (manual.isValid()) {
            help->setSource(manual);
        } else {
            help->setHtml(
                QStringLiteral("<h1>Corvel</h1><p>The manual was not found beside the program.</p>"));
        }
    }
    help->show();
    help->raise();
    help->activateWindow();
}

void DesktopWindow::CloseHelp() {
    if (help) help->close();
}

void DesktopWindow::StopTimer() {
    wakeTimer.stop();
}

void DesktopWindow::CloseWindow() {
    // As a posted close: handled after the current event, like the platform's own close request.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void DesktopWindow::LeaveMainLoop() {
    loopLeft = true;
}

} // namespace corvel
