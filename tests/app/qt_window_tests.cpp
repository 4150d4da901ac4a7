// The Qt window on the real simulator, driven offscreen with real Qt events: the key table, key
// routing, the mouse on the button strip, the dialogs, the capture dialog, what a paint event
// shows, and the debugger screen's pixels.
#include "corvel/shell/panel_drawing.h"
#include "desktop_window.h"
#include "qt_app.h"
#include "shell_fakes.h"

#include <QClipboard>
#include <QDialog>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

TEST(QtKeyMap, QtKeysBecomeVirtualKeyCodes) {
    struct Case {
        int qtKey;
        bool keypad;
        bool control;
        int code;
        bool extended;
    };
    const Case cases[] = {
        {Qt::Key_A, false, false, 0x41, false},          {Qt::Key_Z, false, true, 0x5A, false},
        {Qt::Key_5, false, false, 0x35, false},          {Qt::Key_5, true, false, 0x65, false},
        {Qt::Key_Exclam, false, false, 0x31, false},     {Qt::Key_ParenRight, false, false, 0x30, false},
        {Qt::Key_At, false, false, 0x32, false},         {Qt::Key_Colon, false, false, 0xBA, false},
        {Qt::Key_Semicolon, false, false, 0xBA, false},  {Qt::Key_QuoteDbl, false, false, 0xDE, false},
        {Qt::Key_Underscore, false, false, 0xBD, false}, {Qt::Key_Minus, true, false, 0x6D, false},
        {Qt::Key_Asterisk, false, false, 0x38, false},   {Qt::Key_Asterisk, true, false, 0x6A, false},
        {Qt::Key_Slash, true, false, 0x6F, true},        {Qt::Key_Question, false, false, 0xBF, false},
        {Qt::Key_BraceRight, false, false, 0xDD, false}, {Qt::Key_Bar, false, false, 0xDC, false},
        {Qt::Key_AsciiTilde, false, false, 0xC0, false}, {Qt::Key_Return, false, false, 0x0D, false},
        {Qt::Key_Enter, true, false, 0x0D, true},        {Qt::Key_Up, false, false, 0x26, true},
        {Qt::Key_Up, true, false, 0x26, false},          {Qt::Key_Pause, false, false, 0x13, false},
        {Qt::Key_Pause, false, true, 0x03, true},        {Qt::Key_F1, false, false, 0x70, false},
        {Qt::Key_F12, false, true, 0x7B, false},         {Qt::Key_CapsLock, false, false, 0x14, false},
        {Qt::Key_Backspace, false, false, 0x08, false},  {Qt::Key_Escape, false, false, 0x1B, false},
        {Qt::Key_Delete, false, false, 0x2E, true},      {Qt::Key_unknown, false, false, 0, false},
    };
    for (const Case& c : cases) {
        const VirtualKey key = TranslateQtKey(c.qtKey, c.keypad, c.control);
        EXPECT_EQ(key.code, c.code) << std::hex << c.qtKey;
        EXPECT_EQ(key.extended, c.extended) << std::hex << c.qtKey;
    }
}

// What a layout's key events give: the character typed wins over the key's US position, Ctrl and
// keys without a printable character keep the virtual key alone.
TEST(QtKeyMap, KeyEventsCarryTheCharacterTheLayoutTyped) {
    struct Case {
        const char* what;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int code;
        std::uint8_t typed;
    };
    const Case cases[] = {
        {"German Shift+7", Qt::Key_Slash, Qt::ShiftModifier, "/", vk::Oem2, '/'},
        {"German AltGr+Q", Qt::Key_At, Qt::GroupSwitchModifier, "@", vk::Digit0 + 2, '@'},
        {"French & key", Qt::Key_Ampersand, Qt::NoModifier, "&", vk::Digit0 + 7, '&'},
        {"French Shift+&", Qt::Key_1, Qt::ShiftModifier, "1", vk::Digit0 + 1, '1'},
        {"French e acute", Qt::Key_Eacute, Qt::NoModifier, "\u00e9", 0, 0},
        {"dead circumflex", Qt::Key_Dead_Circumflex, Qt::NoModifier, "", vk::Digit0 + 6, '^'},
        {"dead grave", Qt::Key_Dead_Grave, Qt::ShiftModifier, "", vk::Oem3, '`'},
        {"dead acute", Qt::Key_Dead_Acute, Qt::NoModifier, "", 0, 0},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", vk::LetterA, 0},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, "5", vk::Numpad0 + 5, '5'},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", vk::Return, 0},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", vk::Delete, 0},
    };
    for (const Case& c : cases) {
        const TypedKey key = TranslateQtKeyEvent(c.qtKey, c.modifiers, c.text);
        EXPECT_EQ(key.key.code, c.code) << c.what;
        EXPECT_EQ(key.typed, c.typed) << c.what;
    }
}

TEST(QtKeyMap, KeyStateFollowsTheEvents) {
    EventKeyState keys;
    keys.Press(0, 0x41, Qt::ShiftModifier, "A", false);
    EXPECT_TRUE(keys.Modifiers().shift);
    EXPECT_FALSE(keys.Modifiers().capsLock);
    EXPECT_TRUE(keys.IsKeyHeld(0x41));
    keys.Release(0, 0x41, Qt::NoModifier, true);
    EXPECT_TRUE(keys.IsKeyHeld(0x41)) << "an auto-repeat release is no release";
    keys.Release(0, 0x41, Qt::NoModifier, false);
    EXPECT_FALSE(keys.IsKeyHeld(0x41));
    keys.Press(0, 0x42, Qt::NoModifier, "B", false);
    EXPECT_TRUE(keys.Modifiers().capsLock) << "a capital typed without Shift shows the lock on";
    keys.Press(0, 0x14, Qt::NoModifier, "", false);
    EXPECT_FALSE(keys.Modifiers().capsLock);
    keys.Press(0, 0x43, Qt::ControlModifier, "\x03", false);
    EXPECT_TRUE(keys.Modifiers().control);
    EXPECT_FALSE(keys.Modifiers().capsLock);

    // '/' typed with Shift+7 on a German layout, Shift let go first: the 7 key comes up as 7.
    keys.Press(16, vk::Oem2, Qt::ShiftModifier, "/", false);
    EXPECT_TRUE(keys.IsKeyHeld(vk::Oem2));
    EXPECT_EQ(keys.Release(16, vk::Digit0 + 7, Qt::NoModifier, false), vk::Oem2);
    EXPECT_FALSE(keys.IsKeyHeld(vk::Oem2)) << "the physical key is up";
}

class NoPictures final : public PictureSource {
public:
    std::optional<Picture> LoadPicture(std::string_view) const override { return std::nullopt; }
};

// Closes the next modal dialog once it is open, noting its title.
void CloseNextDialog(std::string& titles) {
    QTimer::singleShot(0, [&titles] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        titles += dialog->windowTitle().toStdString() + ";";
        dialog->reject();
    });
}

struct WindowFixture : ::testing::Test {
    QApplication& application = App();
    PassStarted rig;
    Simulator& simulator = rig.simulator;
    EventKeyState keys;
    NoPictures pictures;
    DesktopWindow window{simulator, keys, pictures, QUrl()};
    const KeyboardLatch& latch = simulator.Hardware().keyboard.latch;
};

TEST_F(WindowFixture, TypedKeysReachTheMachineWithTheirKeyState) {
    simulator.EndTitle();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint8_t typed;
    } cases[] = {{Qt::Key_A, Qt::NoModifier, 'a'},        {Qt::Key_Exclam, Qt::ShiftModifier, '!'},
                 {Qt::Key_Slash, Qt::ShiftModifier, '/'}, // Shift+7 on a German layout
                 {Qt::Key_Tab, Qt::NoModifier, 0x09},     {Qt::Key_5, Qt::KeypadModifier, '5'},
                 {Qt::Key_A, Qt::ControlModifier, 0x01}};
    for (const auto& c : cases) {
        QTest::keyClick(&window, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(latch.keyCode, c.typed) << c.key;
        EXPECT_TRUE(latch.keyWaiting);
    }
    simulator.Hardware().keyboard.latch = KeyboardLatch{};
    simulator.Run(); // a cold start
    simulator.KeyDown(vk::Pause, false, {});
    QTest::keyClick(&window, Qt::Key_B);
    EXPECT_FALSE(latch.keyWaiting) << "keys are dropped while suspended";
}

TEST_F(WindowFixture, FunctionKeysAndMousePressPanelButtons) {
    simulator.EndTitle();
    simulator.Hardware().machine.state.PC = 0x4000;
    QTest::keyPress(&window, Qt::Key_F4);
    EXPECT_EQ(window.Panel().HeldButton(), 3);
    const QImage pressed = window.BackingImage().copy();
    QTest::keyRelease(&window, Qt::Key_F4);
    EXPECT_EQ(simulator.Hardware().machine.state.PC, 0x0300) << "Reset";
    EXPECT_NE(pressed, window.BackingImage()) << "the button is drawn raised again";

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    EXPECT_EQ(simulator.Hardware().machine.state.irqLine, 0);
    // Run pressed, the mouse taken off the left edge and let go there: no cold start.
    simulator.Hardware().machine.memory[0x1234] = 0x5A;
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 20));
    EXPECT_EQ(simulator.Hardware().machine.memory[0x1234], 0x5A);
    EXPECT_EQ(window.Panel().HeldButton(), -1);

    std::string titles;
    CloseNextDialog(titles);
    QTest::keyClick(&window, Qt::Key_F5);
    CloseNextDialog(titles);
    QTest::keyClick(&window, Qt::Key_F10);
    EXPECT_EQ(titles, "Load RAM;Configuration;");
    EXPECT_EQ(simulator.State(), RunState::Running);
}

// SETUP's Benchmark button saves the settings and starts the measurement: five seconds of running
// later the report comes up.
TEST_F(WindowFixture, TheBenchmarkButtonStartsAMeasurementThatReportsAfterFiveSeconds) {
    simulator.EndTitle();
    rig.messages.shown.clear();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "&Benchmark (5 sec)") QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    QTest::keyClick(&window, Qt::Key_F10);
    EXPECT_NE(rig.folder.Read("corvel.ini").find("Emulation Speed=10\n"), std::string::npos);
    for (int turn = 0; turn < 1000 && rig.messages.shown.empty(); ++turn) {
        rig.clock.now += 10;
        simulator.Turn();
    }
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Benchmark Results");
    EXPECT_EQ(rig.messages.shown[0].text.rfind("This benchmark took 5.", 0), 0u)
        << rig.messages.shown[0].text;
    EXPECT_EQ(simulator.State(), RunState::Running);
}

TEST_F(WindowFixture, PaintEventShowsTheBackingImage) {
    window.show();
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(WindowClientWidth, WindowClientHeight));
    EXPECT_EQ(shown, window.BackingImage());
}

TEST_F(WindowFixture, CaptureDialogOffersTheLastNameAndOpensWhatIsTyped) {
    simulator.Hardware().terminal.CaptureFileName = "old.txt";
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>("captureFileName");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "old.txt");
        field->setText("new.txt");
        dialog->accept();
    });
    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_EQ(simulator.Hardware().terminal.CaptureState, Capture::On);
    EXPECT_TRUE(std::filesystem::exists(rig.folder.File("new.txt")));
}

TEST_F(WindowFixture, ShiftInsertAndTheMiddleButtonPasteAndCloseEndsTheLoop) {
    simulator.EndTitle();
    QApplication::clipboard()->setText("10 PRINT\n");
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(simulator.TypingPending(), 9u) << "the line and its Return";
    EXPECT_EQ(latch.lastVirtualKey, vk::Shift) << "Insert itself is not typed";
    QTest::keyClick(&window, Qt::Key_Insert);
    EXPECT_EQ(latch.lastVirtualKey, vk::Insert);

    // The middle button pastes on the screen area only: not on the button strip, nor just right
    // of the area.
    QTest::mouseClick(&window, Qt::MiddleButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(&window, Qt::MiddleButton, Qt::NoModifier,
                      QPoint(ScreenAreaLeft + ScreenAreaWidth, ScreenAreaTop + 10));
    EXPECT_EQ(simulator.TypingPending(), 9u);
    QTest::mouseClick(&window, Qt::MiddleButton, Qt::NoModifier, QPoint(ScreenAreaLeft, ScreenAreaTop));
    EXPECT_EQ(simulator.TypingPending(), 18u);

    EXPECT_FALSE(simulator.LoopLeft());
    window.close();
    EXPECT_TRUE(simulator.LoopLeft());
    EXPECT_FALSE(simulator.PassActive());
}

TEST_F(WindowFixture, ADroppedFileLoadsOnceTheDropIsOver) {
    simulator.EndTitle();
    rig.folder.Write("code.bin", "\xA9\x5A\x60");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(rig.folder.File("code.bin")))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));

    QDragEnterEvent enterWithText(QPoint(300, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enterWithText);
    EXPECT_FALSE(enterWithText.isAccepted()) << "only files are taken";
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());

    // A question asked at the wrong moment is closed rather than left waiting for ever.
    QTimer::singleShot(2000, [] {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
    });
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(simulator.Hardware().machine.memory[0x0800], 0x00) << "nothing is loaded during the drop";
    // Answered once the question is up, after the drop.
    std::string asked;
    QTimer::singleShot(0, [&asked] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = dialog->labelText().toStdString();
        dialog->setTextValue(QStringLiteral("0800"));
        dialog->accept();
    });
    QTest::qWait(50);
    EXPECT_EQ(asked, "code.bin holds bare bytes. Load them at (hexadecimal):");
    EXPECT_EQ(simulator.Hardware().machine.memory[0x0800], 0xA9);
    EXPECT_EQ(simulator.Hardware().machine.memory[0x0802], 0x60);
}

// The help window that is open, if any.
QWidget* OpenHelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "helpViewer" && widget->isVisible()) return widget;
    }
    return nullptr;
}

TEST_F(WindowFixture, HelpOpensAViewerThatQuitCloses) {
    QTest::keyClick(&window, Qt::Key_F11, Qt::ShiftModifier);
    QPointer<QWidget> viewer(OpenHelpWindow());
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(&window, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_TRUE(simulator.LoopLeft());
    EXPECT_TRUE(!viewer || !viewer->isVisible()) << "Quit closes the help viewer";
}

// The manual's pages can be gone back and forth through, and Esc closes its window.
TEST(QtHelpWindow, BackAndForwardFollowTheLinksAndEscCloses) {
    App();
    TemporaryFolder pages;
    pages.Write("first.html", "<p><a href=\"second.html\">on</a></p>");
    pages.Write("second.html", "<p>second</p>");
    const QUrl first = QUrl::fromLocalFile(QString::fromStdString(pages.File("first.html")));
    const QUrl second = QUrl::fromLocalFile(QString::fromStdString(pages.File("second.html")));
    QtHelpViewer help(first);
    help.OpenHelp();
    QPointer<QWidget> viewer(OpenHelpWindow());
    ASSERT_NE(viewer, nullptr);
    auto* browser = viewer->findChild<QTextBrowser*>();
    auto* back = viewer->findChild<QToolButton*>("helpBack");
    auto* forward = viewer->findChild<QToolButton*>("helpForward");
    ASSERT_TRUE(browser && back && forward);
    EXPECT_FALSE(back->isEnabled());
    browser->setSource(second); // as a click on the link does
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(browser->source(), first);
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(browser->source(), second);
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser->source(), first) << "Alt+Left goes back";
    QTest::keyClick(browser, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(browser->source(), second) << "Alt+Right goes forward";

    viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_TRUE(!viewer || !viewer->isVisible()) << "Esc closes the help window";
}

TEST_F(WindowFixture, EachPanelButtonTellsItsNameAndKey) {
    window.show();
    const struct {
        QPoint at;
        const char* tip;
    } cases[] = {{{20, 20}, "Run (F1)"},
                 {{4 + 47 * 3 + 20, 30}, "Reset (F4)"},
                 {{4 + 47 * 6 + 20, 30}, "No command (F7)"},
                 {{4 + 47 * 11 + 20, 10}, "Exit (Shift+F12)"},
                 {{200, 200}, ""}};
    for (const auto& c : cases) {
        QHelpEvent tip(QEvent::ToolTip, c.at, window.mapToGlobal(c.at));
        QApplication::sendEvent(&window, &tip);
        // Away from the buttons the event is left unanswered: no tip.
        EXPECT_EQ(tip.isAccepted() ? QToolTip::text().toStdString() : std::string(), c.tip) << c.tip;
    }
    QToolTip::hideText();
}

} // namespace
} // namespace corvel::test

namespace corvel::test {
namespace {

TEST(QtTitle, TheLogoFillsTheScreenAreaUntilTheTitleEnds) {
    PassStarted rig;
    EventKeyState keys;
    const QtResourcePictures pictures;
    const std::optional<Picture> logo = pictures.LoadPicture(LogoPictureName);
    ASSERT_TRUE(logo) << "the artwork's logo is in the resource library";
    DesktopWindow window{rig.simulator, keys, pictures, QUrl()};
    const QImage title = window.BackingImage().copy();
    // The logo's own pixels, keyed at their top-left colour, stand from (5, 50) on.
    int matching = 0;
    for (int y = 1; y < ScreenAreaHeight - 1; y += 7) {
        for (int x = 1; x < ScreenAreaWidth - 1; x += 7) {
            const Rgb expected = logo->At(x, y);
            const QRgb shown = title.pixel(ScreenAreaLeft + x, ScreenAreaTop + y);
            if (expected != logo->At(0, 0))
                matching += shown == qRgb(expected.red, expected.green, expected.blue);
            else
                matching += 1;
        }
    }
    EXPECT_EQ(matching, ((ScreenAreaHeight - 2 + 6) / 7) * ((ScreenAreaWidth - 2 + 6) / 7));

    rig.clock.now += Simulator::TitleMilliseconds + 1;
    rig.simulator.Turn();
    EXPECT_EQ(rig.simulator.State(), RunState::Running);
    const QImage running = window.BackingImage();
    for (int y = ScreenAreaTop; y < ScreenAreaTop + ScreenAreaHeight; y += 5) {
        for (int x = ScreenAreaLeft; x < ScreenAreaLeft + ScreenAreaWidth; x += 5) {
            ASSERT_EQ(running.pixel(x, y), qRgb(0, 0, 0))
                << x << "," << y << ": the empty terminal replaces it";
        }
    }
}

} // namespace
} // namespace corvel::test

namespace corvel::test {
namespace {

TEST(QtPanelColours, NewSystemColoursRekeyThePictures) {
    PassStarted rig;
    EventKeyState keys;
    const QtResourcePictures pictures;
    DesktopWindow window{rig.simulator, keys, pictures, QUrl()};
    const QRgb face = qRgb(200, 100, 50);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Button, QColor(face));
    window.setPalette(palette);
    const QImage image = window.BackingImage();
    EXPECT_EQ(image.pixel(ButtonSlotLeft(6) + 20, 20), face) << "the empty slot shows the new face";
    EXPECT_EQ(image.pixel(ButtonSlotLeft(0) + 3, 3), face) << "the picture's cyan background takes it too";
    EXPECT_EQ(image.pixel(300, 452), face) << "and the status panel";
}

} // namespace
} // namespace corvel::test

// ---- The debugger screen, checked on the backing image's pixels at the rectangles of its layout:
// the PC bar and the breakpoint colours, the flag cells, the stack, the operand rows, the memory
// panel and a panel that goes.

namespace corvel::test {
namespace {

using namespace color;

constexpr int RowTop(int row) {
    return ScreenDrawTop + 16 * row;
}

// A rectangle of the screen surface (origin at the window's client point (5, 5)) in the image.
QRect OnImage(int left, int top, int right, int bottom) {
    return QRect(left + ScreenDrawOriginX, top + ScreenDrawOriginY, right - left, bottom - top);
}

int Count(const QImage& image, const QRect& area, Rgb colour) {
    const QRgb wanted = qRgb(colour.red, colour.green, colour.blue);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return count;
}

// True when every pixel of the area has `colour`.
bool Filled(const QImage& image, const QRect& area, Rgb colour) {
    return Count(image, area, colour) == area.width() * area.height();
}

// The pixels text items have when drawn on a fresh surface, in `area`. The debugger's glyphs have
// their top at the top of their rectangle: one pixel above the terminal's, which sit in the
// middle of their 16-pixel rows (text drawn from the row's top).
QImage Drawn(const std::vector<ScreenItem>& items, const QRect& area) {
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    for (const ScreenItem& item : items)
        screen.DrawText(item.box, {item.x, item.box.top - 1}, item.text, item.colour, item.background);
    return surface.Image().copy(area);
}

struct DebuggerWindow : WindowFixture {
    DebuggerWindow() {
        simulator.EndTitle();
        Machine& machine = simulator.Hardware().machine;
        // The fallback image's RAM is zeros (BRK): nine of them before the STA $A010 at PC.
        machine.memory[0x0300] = 0x8D;
        machine.memory[0x0301] = 0x10;
        machine.memory[0x0302] = 0xA0;
        machine.state.PC = 0x0300;
        machine.state.P = 0xA5; // N, R, I and C set
        machine.state.S = 0x01FF;
        QTest::keyClick(&window, Qt::Key_F9); // Debug
    }
    void Type(const char* line) {
        QTest::keyClicks(&window, QString::fromLatin1(line));
        QTest::keyClick(&window, Qt::Key_Return);
    }
    const QImage& Image() { return window.BackingImage(); }
    QRect ListingRow(int row, int left = 0, int right = 342) {
        return OnImage(left, RowTop(row), right, RowTop(row) + 16);
    }
};

TEST_F(DebuggerWindow, TheScreensRowsShowTheMachineInTheirColours) {
    ASSERT_EQ(simulator.State(), RunState::Debugging);
    // The PC line, tenth of the listing, is a silver bar with navy text; the line above is navy.
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), LightGrey));
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 300, 342), LightGrey)) << "the bar reaches x = 342";
    EXPECT_TRUE(Filled(Image(), OnImage(342, RowTop(9), 356, RowTop(10)), Teal));
    EXPECT_GT(Count(Image(), ListingRow(9), Navy), 0);
    EXPECT_TRUE(Filled(Image(), ListingRow(8, 0, 12), Navy));
    EXPECT_GT(Count(Image(), ListingRow(8), LightGrey), 0);

    // P = 0xA5: N, R, I, C set in maroon; V, B, D, Z clear in navy.
    for (int cell = 0; cell < 8; ++cell) {
        const QRect area = OnImage(356 + 9 * cell, RowTop(18), 365 + 9 * cell, RowTop(18) + 16);
        const bool set = (0xA5 >> (7 - cell)) & 1;
        EXPECT_EQ(Count(Image(), area, Maroon) > 0, set) << cell;
        EXPECT_EQ(Count(Image(), area, Navy) > 0, !set) << cell;
    }
    EXPECT_TRUE(Filled(Image(), OnImage(342, RowTop(0), 560, RowTop(9)), Teal))
        << "S = 01FF: an empty stack, and no panel on the right";

    // STA $A010: the effective address is named and its register not read.
    const QRect operandRow = OnImage(356, RowTop(11), 456, RowTop(12));
    EXPECT_EQ(Image().copy(operandRow),
              Drawn({{{356, RowTop(11), 396, RowTop(12)}, 356, Navy, Teal, "A010"},
                     {{396, RowTop(11), 456, RowTop(12)}, 396, Maroon, Teal, "io page"}},
                    operandRow));
}

TEST_F(DebuggerWindow, BreakpointsColourTheListingAndTheirPanelGoesAtOnce) {
    Type("B 300 2FF");
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), Yellow)) << "the PC line on a breakpoint";
    EXPECT_GT(Count(Image(), ListingRow(9), Navy), 0);
    EXPECT_TRUE(Filled(Image(), ListingRow(8, 0, 12), Navy));
    EXPECT_GT(Count(Image(), ListingRow(8), Yellow), 0) << "another line on a breakpoint";
    EXPECT_GT(Count(Image(), OnImage(456, RowTop(1), 560, RowTop(2)), Yellow), 0) << "slot 1 enabled";

    Type("BD *");
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), LightGrey)) << "disabled: normal colours";
    EXPECT_EQ(Count(Image(), OnImage(456, RowTop(0), 560, RowTop(6)), Yellow), 0);
    EXPECT_GT(Count(Image(), OnImage(456, RowTop(1), 560, RowTop(2)), Navy), 0) << "listed in navy";

    Type("BC *");
    EXPECT_TRUE(Filled(Image(), OnImage(456, RowTop(0), 560, RowTop(6)), Teal)) << "the panel cleared";
}

TEST_F(DebuggerWindow, ALongResultFillsTheScreenAreaUntilAKeyOtherThanThePageKeys) {
    Type("?");
    ASSERT_TRUE(simulator.DebuggerLongResult().Shown());
    const QRect area = OnImage(0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight);
    const QRect statusRow = OnImage(0, RowTop(23), ScreenAreaWidth, RowTop(24));
    // Its rows drawn as the view draws them, on navy, the status row on teal at the bottom.
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    DrawTextView(screen, simulator.DebuggerLongResult());
    EXPECT_EQ(Image().copy(area), surface.Image().copy(area));
    EXPECT_GT(Count(Image(), ListingRow(0), LightGrey), 0) << "the heading's text";
    EXPECT_TRUE(Filled(Image(), OnImage(0, RowTop(1), 560, RowTop(2)), Navy))
        << "a blank row, over the panels too";
    EXPECT_GT(Count(Image(), statusRow, Teal), 0);
    const QImage firstPage = Image().copy(area);

    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(simulator.DebuggerLongResult().Top(), 23u);
    EXPECT_NE(Image().copy(area), firstPage) << "the next page";
    QTest::keyClick(&window, Qt::Key_PageUp);
    EXPECT_EQ(Image().copy(area), firstPage);

    // The whole window painted again (new system colours) keeps the view.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Button, QColor(200, 100, 50));
    window.setPalette(palette);
    EXPECT_EQ(Image().copy(area), firstPage);

    QTest::keyClick(&window, Qt::Key_Shift);
    EXPECT_FALSE(simulator.DebuggerLongResult().Shown());
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), LightGrey)) << "the debugger screen is back";
    EXPECT_TRUE(Filled(Image(), OnImage(342, RowTop(0), 560, RowTop(9)), Teal));
}

TEST_F(DebuggerWindow, ABreakpointStopsTheFreeRunAndTheDebuggerScreenComesAtOnce) {
    Machine& machine = simulator.Hardware().machine;
    machine.memory[0x0300] = 0xE8; // INX
    machine.memory[0x0301] = 0x80; // BRA 0x0300
    machine.memory[0x0302] = 0xFD;
    machine.state.X = 0;
    Type("BP 300 IF X == 20");
    Type("X");
    ASSERT_EQ(simulator.State(), RunState::Running);
    EXPECT_FALSE(Filled(Image(), ListingRow(9, 0, 12), LightGrey)) << "the terminal is shown";
    for (int turn = 0; turn < 1000 && simulator.State() == RunState::Running; ++turn) {
        ++rig.clock.now;
        simulator.Turn();
    }
    ASSERT_EQ(simulator.State(), RunState::Debugging);
    EXPECT_EQ(machine.state.X, 0x20);
    EXPECT_EQ(simulator.DebuggerView().commandArea[1], " Stopped by BP 1 at 0300");
    // Drawn without a further event: the PC line's bar is on the backing image.
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), LightGrey));
}

TEST_F(DebuggerWindow, TheMemoryPanelNeverReadsTheDevicePage) {
    Machine& machine = simulator.Hardware().machine;
    for (std::uint8_t offset = 0; offset < 4; ++offset)
        machine.memory[0x9FFC + offset] = static_cast<std::uint8_t>(0x41 + offset);
    Type("D 9FFC");
    const QRect rows = OnImage(456, RowTop(14), 560, RowTop(19));
    std::vector<ScreenItem> expected{{{456, RowTop(14), 560, RowTop(15)}, 456, Navy, Teal, "Mem at 9FFC"},
                                     {{456, RowTop(15), 560, RowTop(16)}, 456, Maroon, Teal, "41 42 43 44 "}};
    for (int row = 16; row < 19; ++row)
        expected.push_back({{456, RowTop(row), 560, RowTop(row + 1)}, 456, Maroon, Teal, "IO IO IO IO "});
    EXPECT_EQ(Image().copy(rows), Drawn(expected, rows));
}

} // namespace
} // namespace corvel::test

// ---- Copying text out of the terminal with the mouse, and the window drawn zoomed.

namespace corvel::test {
namespace {

// A left-button mouse event at a point of the window, with the left button held down after it
// (for presses and moves) or released (for the release).
void SendMouse(QWidget& window, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// A point in the left part of a terminal cell, `scale` times zoomed.
QPoint CellPoint(int row, int column, int scale = 1) {
    return QPoint(ScreenAreaLeft + column * TextCellWidth + 1, ScreenAreaTop + row * TextCellHeight + 8) *
           scale;
}

// A running machine whose terminal shows two lines of text at its bottom, in a window drawn
// `scale` times its size.
struct SelectionWindow {
    explicit SelectionWindow(int scale = 1) : window(rig.simulator, keys, pictures, QUrl(), scale) {
        rig.simulator.EndTitle();
        for (const char byte : std::string("ABC DEF\r\nGHI"))
            rig.simulator.Hardware().terminal.TerminalPutChar(static_cast<std::uint8_t>(byte));
        rig.simulator.RunSlice(0);
    }
    void Drag(QPoint from, QPoint to) {
        SendMouse(window, QEvent::MouseButtonPress, from);
        SendMouse(window, QEvent::MouseMove, (from + to) / 2);
        SendMouse(window, QEvent::MouseMove, to);
        SendMouse(window, QEvent::MouseButtonRelease, to);
    }
    std::string Copied() {
        QApplication::clipboard()->clear();
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        return QApplication::clipboard()->text().toStdString();
    }
    // How many pixels of a terminal cell have `colour`.
    int CellPixels(int row, int column, QRgb colour) {
        const QImage& image = window.BackingImage();
        const QPoint corner = CellPoint(row, column) - QPoint(1, 8);
        int count = 0;
        for (int y = 0; y < TextCellHeight; ++y)
            for (int x = 0; x < TextCellWidth; ++x)
                count += image.pixel(corner + QPoint(x, y)) == colour;
        return count;
    }

    PassStarted rig;
    EventKeyState keys;
    NoPictures pictures;
    DesktopWindow window;
};

constexpr QRgb White = 0xFFFFFFFF, Black = 0xFF000000;

TEST(QtSelection, ADragCopiesTheCellsItCrossedAndShowsThemInverted) {
    SelectionWindow shown;
    const QImage before = shown.window.BackingImage().copy();
    shown.Drag(CellPoint(22, 4), CellPoint(23, 2) + QPoint(4, 0)); // "DEF", and "GHI" up to the I
    const std::string copied = shown.Copied();
    EXPECT_EQ(copied, "DEF\nGHI");
    EXPECT_EQ(shown.rig.simulator.Hardware().keyboard.latch.keyCode, 0) << "Ctrl+Shift+C typed nothing";

    // A selected letter is black on white, a selected blank past the text all white, the cells
    // beside the selection as they were.
    EXPECT_GT(shown.CellPixels(22, 4, White), shown.CellPixels(22, 4, Black));
    EXPECT_GT(shown.CellPixels(22, 4, Black), 0) << "the D's strokes";
    EXPECT_EQ(shown.CellPixels(22, 60, White), TextCellWidth * TextCellHeight);
    EXPECT_EQ(shown.CellPixels(23, 3, Black), TextCellWidth * TextCellHeight);
    EXPECT_EQ(shown.CellPixels(22, 3, Black), TextCellWidth * TextCellHeight);

    // A click elsewhere on the terminal lets it go: the picture is the one before.
    shown.Drag(CellPoint(5, 5), CellPoint(5, 5));
    EXPECT_EQ(shown.window.BackingImage(), before);
    EXPECT_EQ(shown.Copied(), "") << "nothing is selected";
    QTest::keyClick(&shown.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(shown.rig.simulator.Hardware().keyboard.latch.keyCode, 0x03) << "Ctrl+C is the machine's";
}

TEST(QtSelection, ADoubleClickCopiesAWord) {
    SelectionWindow shown;
    QTest::mouseDClick(&shown.window, Qt::LeftButton, Qt::NoModifier, CellPoint(22, 5));
    EXPECT_EQ(shown.Copied(), "DEF");
    EXPECT_EQ(shown.CellPixels(22, 3, Black), TextCellWidth * TextCellHeight) << "the blank before it";
    EXPECT_GT(shown.CellPixels(22, 6, White), shown.CellPixels(22, 6, Black));
}

// The window's picture `scale` times enlarged, each pixel a square of pixels.
QImage Enlarged(const QImage& image, int scale) {
    QImage enlarged(image.size() * scale, QImage::Format_RGB32);
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            enlarged.setPixel(x, y, image.pixel(x / scale, y / scale));
    return enlarged;
}

TEST(QtZoom, TheZoomedPictureIsTheOneTimesPictureWithSquarePixels) {
    SelectionWindow shown(2);
    DesktopWindow& window = shown.window;
    EXPECT_EQ(window.size(), QSize(2 * WindowClientWidth, 2 * WindowClientHeight));
    shown.Drag(CellPoint(22, 4, 2), CellPoint(23, 1, 2)); // the mouse maps back by 2
    EXPECT_EQ(shown.Copied(), "DEF\nG");
    window.show();
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture, Enlarged(window.BackingImage(), 2));

    // Ctrl+Shift+minus zooms out, not below 1x; Ctrl+Shift+plus zooms in, not beyond 4x.
    QTest::keyClick(&window, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.Scale(), 1);
    EXPECT_EQ(window.size(), QSize(WindowClientWidth, WindowClientHeight));
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(window.Scale(), 1);
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.Scale(), 4);
    EXPECT_EQ(window.size(), QSize(4 * WindowClientWidth, 4 * WindowClientHeight));
    picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture, Enlarged(window.BackingImage(), 4));
    EXPECT_EQ(shown.rig.simulator.Hardware().keyboard.latch.keyCode, 0) << "the zoom keys typed nothing";
}

TEST(QtZoom, PanelButtonsAreHitWhereTheyAreDrawn) {
    PassStarted rig;
    EventKeyState keys;
    NoPictures pictures;
    DesktopWindow window{rig.simulator, keys, pictures, QUrl(), 2};
    Simulator& simulator = rig.simulator;
    // At 2x the point (100, 20) lies on Run (on NMI at 1x); (120, 40) on IRQ.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    EXPECT_EQ(simulator.State(), RunState::Running) << "Run ended the title";
    EXPECT_EQ(simulator.Hardware().machine.state.nmiLine, 1);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(120, 40));
    EXPECT_EQ(simulator.Hardware().machine.state.irqLine, 0);
    // Pressed on Reset and let go below the strip (y 46 at 1x): cancelled.
    simulator.Hardware().machine.state.PC = 0x4000;
    SendMouse(window, QEvent::MouseButtonPress, QPoint(2 * (ButtonSlotLeft(3) + 20), 2 * 20));
    EXPECT_EQ(window.Panel().HeldButton(), 3);
    SendMouse(window, QEvent::MouseMove, QPoint(2 * (ButtonSlotLeft(3) + 20), 2 * 46));
    SendMouse(window, QEvent::MouseButtonRelease, QPoint(2 * (ButtonSlotLeft(3) + 20), 2 * 20));
    EXPECT_EQ(simulator.Hardware().machine.state.PC, 0x4000);
    // The tip of a button stands over the button as drawn.
    window.show();
    const QPoint onReset(2 * (ButtonSlotLeft(3) + 20), 2 * 30);
    QHelpEvent tip(QEvent::ToolTip, onReset, window.mapToGlobal(onReset));
    QApplication::sendEvent(&window, &tip);
    EXPECT_EQ(QToolTip::text().toStdString(), "Reset (F4)");
    QToolTip::hideText();
}

} // namespace
} // namespace corvel::test
