// The real program on a virtual X display: it is started with the monitor firmware and typed into
// with real X key events; the window's pixels, taken from the display with xwd, must show the
// typed command in the terminal, and a register the debugger's command line set.
#include "corvel/debugger/debugger.h"
#include "corvel/devices/terminal_draw.h"
#include "corvel/shell/panel_drawing.h"
#include "qt_app.h"
#include "qt_surface.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// An X window dump (xwd's format): a big-endian header of 25 words, the colour table, then the
// pixel rows. Only the 24- and 32-bit true-colour layout a virtual display uses is read.
std::optional<QImage> ReadWindowDump(const QByteArray& data) {
    if (data.size() < 100) return std::nullopt;
    const auto word = [&](int index) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData()) + index * 4;
        return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    };
    const std::uint32_t headerSize = word(0);
    const std::uint32_t format = word(2);
    const int width = static_cast<int>(word(4));
    const int height = static_cast<int>(word(5));
    const std::uint32_t byteOrder = word(7);
    const std::uint32_t bitsPerPixel = word(11);
    const std::uint32_t bytesPerLine = word(12);
    const std::uint32_t colourCount = word(19);
    if (format != 2 || bitsPerPixel != 32) return std::nullopt;
    const qsizetype start = static_cast<qsizetype>(headerSize + colourCount * 12);
    if (data.size() < start + static_cast<qsizetype>(bytesPerLine) * height) return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.constData()) + start + y * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = row + x * 4;
            // Masks are 0xFF0000, 0xFF00, 0xFF on these displays; byte order 0 is least significant first.
            const std::uint32_t value =
                byteOrder == 0 ? (pixel[0] | pixel[1] << 8 | pixel[2] << 16)
                               : (static_cast<std::uint32_t>(pixel[1]) << 16 | pixel[2] << 8 | pixel[3]);
            image.setPixel(x, y, 0xFF000000u | value);
        }
    }
    return image;
}

// Runs a tool to its end and returns its standard output.
QByteArray RunTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

// The pixels `text` has in the terminal, in cells 7 x 16 from the screen area's corner.
QImage ExpectedCells(std::string_view text) {
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    NullSpeaker speaker;
    Terminal terminal(speaker);
    std::copy(text.begin(), text.end(), terminal.rows[0].begin());
    terminal.rows[0][text.size()] = '\0';
    TerminalDraw(screen, terminal, true, false);
    return surface.Image().copy(ScreenAreaLeft, ScreenAreaTop, TextCellWidth * static_cast<int>(text.size()),
                                TextCellHeight);
}

// True when `needle` appears in the screen area of `window` at a cell position.
bool ScreenShows(const QImage& window, const QImage& needle) {
    if (window.width() < WindowClientWidth || window.height() < WindowClientHeight) return false;
    const int columns = needle.width() / TextCellWidth;
    for (int row = 0; row < Terminal::VisibleRows; ++row) {
        for (int column = 0; column + columns <= Terminal::Columns; ++column) {
            const QImage candidate =
                window.copy(ScreenAreaLeft + column * TextCellWidth, ScreenAreaTop + row * TextCellHeight,
                            needle.width(), needle.height());
            if (candidate == needle) return true;
        }
    }
    return false;
}

// The real program on a display of its own: Xvfb, the program with the monitor firmware in a fresh
// program folder, and xdotool and xwd to type into its window and take its picture.
class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        if (xvfb.isEmpty() || xdotool.isEmpty() || xwd.isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool or xwd missing";
        const QString program = QStringLiteral(CORVEL_PROGRAM);
        const QString firmware = QFileInfo(program).dir().filePath(QStringLiteral("corvel.rom"));
        if (!QFile::exists(firmware)) GTEST_SKIP() << "no firmware image beside the program";

        // A display of our own: Xvfb picks a free number and writes it to the pipe we read.
        display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        ASSERT_TRUE(display.waitForReadyRead(20000)) << "Xvfb did not start";
        const QString number = QString::fromLatin1(display.readLine()).trimmed();
        ASSERT_FALSE(number.isEmpty());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(firmware, folder.filePath(QStringLiteral("corvel.rom"))));
        simulator.setProcessEnvironment(environment);
        simulator.start(program, {QStringLiteral("--folder"), folder.path()});
        ASSERT_TRUE(simulator.waitForStarted(20000));

        window = QString::fromLatin1(Tool(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"),
                                                    QStringLiteral("--name"), QStringLiteral("^Corvel")}))
                     .section('\n', 0, 0)
                     .trimmed();
        ASSERT_FALSE(window.isEmpty()) << "the window did not appear";
        Tool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    void TearDown() override {
        simulator.terminate();
        simulator.waitForFinished(5000);
        display.terminate();
        display.waitForFinished(5000);
    }

    QByteArray Tool(const QString& tool, const QStringList& arguments) {
        return RunTool(tool, arguments, environment);
    }
    void Key(const char* key) { Tool(xdotool, {QStringLiteral("key"), QString::fromLatin1(key)}); }
    void Type(const std::string& text) {
        Tool(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                       QString::fromStdString(text)});
    }
    // Takes pictures of the window until `shows` accepts one or about ten seconds have passed; the
    // last picture is kept in `name` in the temporary folder when none was accepted.
    bool WaitFor(const std::function<bool(const QImage&)>& shows, const char* name,
                 const std::function<void(int)>& eachAttempt = {}) {
        QImage last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QThread::msleep(100);
            if (eachAttempt) eachAttempt(attempt);
            const auto image =
                ReadWindowDump(Tool(xwd, {QStringLiteral("-silent"), QStringLiteral("-id"), window}));
            if (!image) continue;
            last = *image;
            if (shows(last)) return true;
        }
        if (!last.isNull()) last.save(QDir::temp().filePath(QString::fromLatin1(name)));
        return false;
    }

    QString xvfb, xdotool, xwd, window;
    QProcessEnvironment environment;
    QProcess display;
    QProcess simulator;
    QTemporaryDir folder;
};

TEST_F(DesktopSession, TypedCommandShowsOnTheScreen) {
    // F1 presses Run: the machine starts at once, without waiting out the title.
    Key("F1");
    const std::string typed = "D 0200";
    const QImage expected = ExpectedCells(typed);
    bool typedYet = false;
    const bool shown = WaitFor([&](const QImage& image) { return typedYet && ScreenShows(image, expected); },
                               "corvel-end-to-end.png",
                               [&](int attempt) {
                                   // The monitor has printed its greeting by now; it echoes what is typed.
                                   if (!typedYet && attempt >= 5) {
                                       Type(typed);
                                       typedYet = true;
                                   }
                               });
    EXPECT_TRUE(shown) << "the typed text never appeared; the last picture is in corvel-end-to-end.png";
}

TEST_F(DesktopSession, TheDebuggerTakesTypedCommands) {
    // F9 in the title: a cold start, then the debugger. A register set by a typed command shows in
    // the middle column, in the debugger's colours.
    Key("F9");
    Type("R A 5A");
    Key("Return");
    const QRect value(396 + ScreenDrawOriginX, ScreenDrawTop + 16 * 13 + ScreenDrawOriginY, 60, 16);
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    screen.DrawText(396, ScreenDrawTop + 16 * 13, 456, ScreenDrawTop + 16 * 14, 396, ScreenDrawTop + 16 * 13,
                    "5A", color::Maroon, color::Teal);
    const QImage expected = surface.Image().copy(value);
    EXPECT_TRUE(WaitFor([&](const QImage& image) { return image.copy(value) == expected; },
                        "corvel-debugger-end-to-end.png"))
        << "A = 5A never appeared; the last picture is in corvel-debugger-end-to-end.png";
}

} // namespace
} // namespace corvel::test
