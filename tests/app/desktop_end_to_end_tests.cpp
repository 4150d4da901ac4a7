// The real program on a virtual X display: it is started with the monitor firmware, Run is
// pressed with F1 and a command is typed with real X key events; the window's pixels, taken from
// the display with xwd, must show the typed text in the terminal font on the screen area. And the
// real program ended by a signal, as a logout or kill ends it.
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
#include <csignal>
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

TEST(DesktopEndToEnd, TypedCommandShowsOnTheScreen) {
    App();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || xwd.isEmpty()) GTEST_SKIP() << "Xvfb, xdotool or xwd missing";
    const QString program = QStringLiteral(CORVEL_PROGRAM);
    const QString firmware = QFileInfo(program).dir().filePath(QStringLiteral("corvel.rom"));
    if (!QFile::exists(firmware)) GTEST_SKIP() << "no firmware image beside the program";

    // A display of our own: Xvfb picks a free number and writes it to the pipe we read.
    QProcess display;
    display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    ASSERT_TRUE(display.waitForReadyRead(20000)) << "Xvfb did not start";
    const QString number = QString::fromLatin1(display.readLine()).trimmed();
    ASSERT_FALSE(number.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(firmware, folder.filePath(QStringLiteral("corvel.rom"))));
    QProcess simulator;
    simulator.setProcessEnvironment(environment);
    simulator.start(program, {QStringLiteral("--folder"), folder.path()});
    ASSERT_TRUE(simulator.waitForStarted(20000));

    const QString window = QString::fromLatin1(RunTool(xdotool,
                                                       {QStringLiteral("search"), QStringLiteral("--sync"),
                                                        QStringLiteral("--name"), QStringLiteral("^Corvel")},
                                                       environment))
                               .section('\n', 0, 0)
                               .trimmed();
    ASSERT_FALSE(window.isEmpty()) << "the window did not appear";
    RunTool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, environment);
    // F1 presses Run: the machine starts at once, without waiting out the title.
    RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("F1")}, environment);
    const std::string typed = "D 0200";
    const QImage expected = ExpectedCells(typed);

    bool shown = false;
    bool typedYet = false;
    QImage last;
    for (int attempt = 0; attempt < 100 && !shown; ++attempt) {
        QThread::msleep(100);
        if (!typedYet && attempt >= 5) {
            // The monitor has printed its greeting by now; it echoes what is typed.
            RunTool(xdotool,
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QString::fromStdString(typed)},
                    environment);
            typedYet = true;
        }
        const auto image = ReadWindowDump(
            RunTool(xwd, {QStringLiteral("-silent"), QStringLiteral("-id"), window}, environment));
        if (!image) continue;
        last = *image;
        shown = typedYet && ScreenShows(last, expected);
    }
    simulator.terminate();
    simulator.waitForFinished(5000);
    display.terminate();
    display.waitForFinished(5000);
    if (!shown && !last.isNull()) last.save(QDir::temp().filePath(QStringLiteral("corvel-end-to-end.png")));
    EXPECT_TRUE(shown) << "the typed text never appeared; the last picture is in corvel-end-to-end.png";
}

TEST(DesktopSignals, TerminationSignalsEndTheProgramAsTheCloseBoxDoes) {
    App();
    const QString program = QStringLiteral(CORVEL_PROGRAM);
    const QString firmware = QFileInfo(program).dir().filePath(QStringLiteral("corvel.rom"));
    const struct {
        int signalNumber;
        bool withFirmware; // without, the start-up's message box is open when the signal comes
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "signal " << c.signalNumber << (c.withFirmware ? "" : ", box open"));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        if (c.withFirmware) {
            ASSERT_TRUE(QFile::copy(firmware, folder.filePath(QStringLiteral("corvel.rom"))));
        }
        QProcess simulator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        simulator.setProcessEnvironment(environment);
        simulator.start(program, {QStringLiteral("--folder"), folder.path()});
        ASSERT_TRUE(simulator.waitForStarted(20000));
        // The settings file is written by the start-up pass, after the signals are caught.
        for (int attempt = 0; attempt < 200 && !QFile::exists(folder.filePath(QStringLiteral("corvel.ini")));
             ++attempt)
            QThread::msleep(25);
        QThread::msleep(300);
        ::kill(static_cast<pid_t>(simulator.processId()), c.signalNumber);
        const bool ended = simulator.waitForFinished(10000);
        if (!ended) simulator.kill();
        EXPECT_TRUE(ended);
        EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit) << "the signal killed the program";
        EXPECT_EQ(simulator.exitCode(), 0);
    }
}

} // namespace
} // namespace corvel::test
