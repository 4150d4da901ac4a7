// The real program on a virtual X display: it is started with the monitor firmware, Run is
// pressed with F1 and text is typed with real X key events, on a US, a German and a French
// keyboard layout; the window's pixels, taken from the display with xwd, must show the typed text
// in the terminal font on the screen area, and a register the debugger's command line set. Without
// a sound device the window says so once and records the tune demo it plays; with one (a private
// sound server whose only device records what it is given) the tune is heard at its pitches. And
// the real program ended by a signal, as a logout or kill ends it.
#include "corvel/debugger/debugger.h"
#include "corvel/devices/terminal_draw.h"
#include "corvel/shell/panel_drawing.h"
#include "corvel/test/sound_analysis.h"
#include "qt_app.h"
#include "qt_surface.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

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

// The pixels `text` has in the terminal, in cells 7 x 16 from the screen area's corner.
QImage ExpectedCells(std::string_view text) {
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    NoBell bell;
    Terminal terminal(bell);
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

// The real program on a display of its own: Xvfb with the keyboard layout asked for, the program
// started on a copy of the firmware, its window found and given the keyboard.
class VirtualDesktop {
public:
    // Empty when the tools are missing (the test is then skipped).
    static std::optional<QString> MissingTool() {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "setxkbmap"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1(tool);
        }
        if (!QFile::exists(Firmware())) return QStringLiteral("the firmware image beside the program");
        return std::nullopt;
    }

    // The program started with `arguments` after its folder, on the sound server listening at
    // `soundServer` (a socket path), or on none.
    explicit VirtualDesktop(const QString& layout, const QStringList& arguments = {},
                            const QString& soundServer = {}) {
        // Xvfb picks a free display number and writes it to the pipe we read. Without -noreset the
        // server would start afresh, with its default keymap, when setxkbmap disconnects.
        display.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                       QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!display.waitForReadyRead(20000)) return;
        const QString number = QString::fromLatin1(display.readLine()).trimmed();
        if (number.isEmpty()) return;
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:") + (soundServer.isEmpty()
                                                          ? folder.filePath(QStringLiteral("no-sound-server"))
                                                          : soundServer));
        Tool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});

        if (!folder.isValid() || !QFile::copy(Firmware(), folder.filePath(QStringLiteral("corvel.rom"))))
            return;
        simulator.setProcessEnvironment(environment);
        simulator.start(QStringLiteral(CORVEL_PROGRAM),
                        QStringList{QStringLiteral("--folder"), folder.path()} + arguments);
        if (!simulator.waitForStarted(20000)) return;
        window = QString::fromLatin1(
                     Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                      QStringLiteral("--name"), QStringLiteral("^Corvel")}))
                     .section('\n', 0, 0)
                     .trimmed();
        if (!window.isEmpty())
            Tool(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    ~VirtualDesktop() {
        simulator.terminate();
        simulator.waitForFinished(5000);
        display.terminate();
        display.waitForFinished(5000);
    }

    // The program's window id, empty when it did not appear.
    const QString& Window() const { return window; }
    // The program's folder.
    QString Folder() const { return folder.path(); }

    // Exit (Shift+F12); what the program wrote on standard error, once it has ended.
    QByteArray Exit() {
        Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+F12")});
        simulator.waitForFinished(10000);
        return simulator.readAllStandardError();
    }

    // Runs a tool on this display to its end and returns its standard output.
    QByteArray Tool(const QString& name, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStandardPaths::findExecutable(name), arguments);
        process.waitForFinished(20000);
        return process.readAllStandardOutput();
    }

    // The window's pixels as the display shows them.
    std::optional<QImage> Picture() {
        return ReadWindowDump(
            Tool(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), window}));
    }

    // Presses Run (F1: the machine starts at once), lets the monitor greet, types with xdotool and
    // `typing` (real key events of the display's layout) and waits for `typed` to show on the
    // screen. On failure the last picture is kept in the temporary folder under `pictureName`.
    bool TypedTextShows(const QStringList& typing, std::string_view typed, const QString& pictureName) {
        Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")});
        const QImage expected = ExpectedCells(typed);
        QImage last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QThread::msleep(100);
            if (attempt == 5) {
                // The monitor has printed its greeting by now; it echoes what is typed.
                Tool(QStringLiteral("xdotool"), typing);
            }
            const auto image = Picture();
            if (!image) continue;
            last = *image;
            if (attempt > 5 && ScreenShows(last, expected)) return true;
        }
        if (!last.isNull()) last.save(QDir::temp().filePath(pictureName));
        return false;
    }

    // Takes pictures of the window until `shows` accepts one or about ten seconds have passed; the
    // last picture is kept in `pictureName` in the temporary folder when none was accepted.
    bool WaitFor(const std::function<bool(const QImage&)>& shows, const QString& pictureName) {
        QImage last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QThread::msleep(100);
            const auto image = Picture();
            if (!image) continue;
            last = *image;
            if (shows(last)) return true;
        }
        if (!last.isNull()) last.save(QDir::temp().filePath(pictureName));
        return false;
    }

private:
    static QString Firmware() {
        return QFileInfo(QStringLiteral(CORVEL_PROGRAM)).dir().filePath(QStringLiteral("corvel.rom"));
    }

    QProcess display;
    QProcessEnvironment environment;
    QTemporaryDir folder;
    QProcess simulator;
    QString window;
};

// A sound server of the test's own: PulseAudio with one device, a null sink, whose monitor the
// test records to hear what the program played.
class SoundServer {
public:
    // Empty when the tools are missing.
    static std::optional<QString> MissingTool() {
        for (const char* tool : {"pulseaudio", "parec"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1(tool);
        }
        return std::nullopt;
    }
    SoundServer() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        server.setProcessEnvironment(environment);
        server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                      QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=heard"),
                      QStringLiteral("-L"),
                      QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + Socket()});
        for (int attempt = 0; attempt < 100 && !QFile::exists(Socket()); ++attempt)
            QThread::msleep(50);
        Record();
    }
    ~SoundServer() {
        recorder.terminate();
        recorder.waitForFinished(5000);
        server.terminate();
        server.waitForFinished(5000);
    }
    QString Socket() const { return folder.filePath(QStringLiteral("native")); }
    // What was heard since the server started, 16-bit mono at 44100 Hz.
    std::vector<std::int16_t> Heard() {
        recorder.terminate();
        recorder.waitForFinished(5000);
        QFile file(folder.filePath(QStringLiteral("heard.raw")));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    // Records what the device is given; the recorder takes a moment to start hearing.
    void Record() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + Socket());
        recorder.setProcessEnvironment(environment);
        // Straight to a file: nothing here reads a pipe while the test sleeps.
        recorder.setStandardOutputFile(folder.filePath(QStringLiteral("heard.raw")));
        recorder.start(QStandardPaths::findExecutable(QStringLiteral("parec")),
                       {QStringLiteral("-d"), QStringLiteral("heard.monitor"),
                        QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                        QStringLiteral("--channels=1")});
        recorder.waitForStarted(5000);
        QThread::msleep(1000);
    }
    QTemporaryDir folder;
    QProcess server;
    QProcess recorder;
};

// Every test here needs the X tools; without them it is skipped.
class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        if (const auto missing = VirtualDesktop::MissingTool())
            GTEST_SKIP() << missing->toStdString() << " missing";
    }
};

TEST_F(DesktopEndToEnd, TypedCommandShowsOnTheScreenOfAWindowCentredOnIt) {
    VirtualDesktop desktop(QStringLiteral("us"));
    ASSERT_FALSE(desktop.Window().isEmpty()) << "the window did not appear";

    // No window manager places it: the program itself centres its 572 x 465 client area.
    const QString geometry = QString::fromLatin1(
        desktop.Tool(QStringLiteral("xdotool"),
                     {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), desktop.Window()}));
    EXPECT_TRUE(geometry.contains(QStringLiteral("X=114\n")) && geometry.contains(QStringLiteral("Y=67\n")))
        << geometry.toStdString();

    EXPECT_TRUE(desktop.TypedTextShows(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("D 0200")},
        "D 0200", QStringLiteral("corvel-end-to-end.png")))
        << "the typed text never appeared; the last picture is in corvel-end-to-end.png";
}

// Whatever the layout, the punctuation a user types reaches the machine as printed on the keys
// (the monitor echoes it). The keys are pressed as a user of the layout presses them: on a German
// keyboard '/' is Shift+7 and '@' AltGr+Q, on a French one '&' has a key of its own and the digits
// need Shift; a dead circumflex types '^'.
TEST_F(DesktopEndToEnd, PunctuationOfGermanAndFrenchLayoutsArrivesAsTyped) {
    const struct {
        const char* layout;
        const char* keys;
        const char* typed;
    } cases[] = {
        {"de",
         "shift+7 ISO_Level3_Shift+q shift+comma numbersign plus minus less greater shift+0 shift+8 "
         "shift+9 "
         "shift+6 shift+2 dead_circumflex",
         "/@;#+-<>=()&\"^"},
        {"fr",
         "ampersand shift+ampersand quotedbl parenleft minus underscore comma semicolon colon exclam "
         "shift+comma "
         "shift+semicolon shift+colon ISO_Level3_Shift+agrave asterisk dollar less greater",
         "&1\"(-_,;:!?./@*$<>"},
    };
    for (const auto& c : cases) {
        VirtualDesktop desktop(QString::fromLatin1(c.layout));
        ASSERT_FALSE(desktop.Window().isEmpty()) << c.layout << ": the window did not appear";
        const QString picture = QStringLiteral("corvel-layout-%1.png").arg(QString::fromLatin1(c.layout));
        QStringList typing{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
        typing += QString::fromLatin1(c.keys).split(' ');
        EXPECT_TRUE(desktop.TypedTextShows(typing, c.typed, picture))
            << c.layout << ": the typed text never appeared; the last picture is in "
            << picture.toStdString();
    }
}

TEST_F(DesktopEndToEnd, TheDebuggerTakesTypedCommands) {
    VirtualDesktop desktop(QStringLiteral("us"));
    ASSERT_FALSE(desktop.Window().isEmpty()) << "the window did not appear";

    // F9 in the title: a cold start, then the debugger. A register set by a typed command shows in
    // the middle column, in the debugger's colours.
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F9")});
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                             QStringLiteral("30"), QStringLiteral("R A 5A")});
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    const QRect value(396 + ScreenDrawOriginX, ScreenDrawTop + 16 * 13 + ScreenDrawOriginY, 60, 16);
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    // The debugger's text has its glyphs' top at its rectangle's top, a pixel above the terminal's.
    screen.DrawText({396, ScreenDrawTop + 16 * 13, 456, ScreenDrawTop + 16 * 14},
                    {396, ScreenDrawTop + 16 * 13 - 1}, "5A", color::Maroon, color::Teal);
    const QImage expected = surface.Image().copy(value);
    EXPECT_TRUE(desktop.WaitFor([&](const QImage& image) { return image.copy(value) == expected; },
                                QStringLiteral("corvel-debugger-end-to-end.png")))
        << "A = 5A never appeared; the last picture is in corvel-debugger-end-to-end.png";
}

// The tune demo's melody: pitches in hertz and lengths in milliseconds.
struct MelodyNote {
    double hertz;
    double milliseconds;
};
const MelodyNote TuneMelody[] = {{659, 300}, {659, 300}, {698, 300}, {784, 300}, {784, 300},
                                 {698, 300}, {659, 300}, {587, 300}, {523, 300}, {523, 300},
                                 {587, 300}, {659, 300}, {659, 450}, {587, 150}, {587, 600}};

// The recording holds the melody, each note at its pitch within 1 % and for its time within 5 %.
void ExpectTheTune(const std::vector<std::int16_t>& samples) {
    const std::vector<Note> notes = Notes(samples, 44100, 441);
    ASSERT_EQ(notes.size(), std::size(TuneMelody));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].hertz, TuneMelody[i].hertz, TuneMelody[i].hertz * 0.01) << "note " << i;
        EXPECT_NEAR((notes[i].end - notes[i].start) / 44.1, TuneMelody[i].milliseconds,
                    TuneMelody[i].milliseconds * 0.05)
            << "note " << i;
    }
}

// What a sound device played holds the melody's pitches in order, each within 1 %, and most of
// its time. A device played in real time on a busy host may run dry for a moment, and the feed
// then catches up rather than fall behind: a note comes in pieces, a piece a little off its pitch
// and a sliver bent by the break itself. So the pieces within 3 % of each other in a row make one
// pitch (the melody's neighbours lie 6 % or more apart), its frequency their time-weighted mean,
// and a pitch heard for less than 100 ms (the shortest note is 150 ms) adds its time but no pitch.
void ExpectTheTuneHeard(const std::vector<std::int16_t>& samples) {
    struct Heard {
        double weightedHertz = 0;
        double milliseconds = 0;
        double Hertz() const { return weightedHertz / milliseconds; }
    };
    std::vector<Heard> runs;
    double heardMilliseconds = 0;
    std::ostringstream heard;
    for (const Note& note : Notes(samples, 44100, 441)) {
        const double length = (note.end - note.start) / 44.1;
        heard << ' ' << static_cast<int>(note.hertz) << " Hz/" << static_cast<int>(length) << " ms";
        heardMilliseconds += length;
        if (runs.empty() || std::abs(note.hertz - runs.back().Hertz()) > runs.back().Hertz() * 0.03)
            runs.push_back(Heard{});
        runs.back().weightedHertz += note.hertz * length;
        runs.back().milliseconds += length;
    }
    std::vector<double> heardPitches;
    for (const Heard& run : runs) {
        if (run.milliseconds < 100) continue;
        if (heardPitches.empty() || std::abs(run.Hertz() - heardPitches.back()) > heardPitches.back() * 0.03)
            heardPitches.push_back(run.Hertz());
    }
    std::vector<double> pitches;
    double milliseconds = 0;
    for (const MelodyNote& note : TuneMelody) {
        if (pitches.empty() || pitches.back() != note.hertz) pitches.push_back(note.hertz);
        milliseconds += note.milliseconds;
    }
    ASSERT_EQ(heardPitches.size(), pitches.size()) << "heard:" << heard.str();
    for (std::size_t i = 0; i < pitches.size(); ++i)
        EXPECT_NEAR(heardPitches[i], pitches[i], pitches[i] * 0.01)
            << "pitch " << i << "; heard:" << heard.str();
    EXPECT_GT(heardMilliseconds, milliseconds * 0.8) << "heard:" << heard.str();
}

TEST_F(DesktopEndToEnd, WithoutASoundDeviceTheWindowSaysSoOnceAndRecordsTheTuneItPlays) {
    const QString tune = QFileInfo(QStringLiteral(CORVEL_PROGRAM)).dir().filePath(QStringLiteral("TUNE.RAM"));
    QTemporaryDir output;
    const QString wavPath = output.filePath(QStringLiteral("tune.wav"));
    VirtualDesktop desktop(QStringLiteral("us"), {QStringLiteral("--load"), tune, QStringLiteral("--run"),
                                                  QStringLiteral("0200"), QStringLiteral("--wav"), wavPath});
    ASSERT_FALSE(desktop.Window().isEmpty()) << "the window did not appear";
    // Run starts the tune at once; at 1 MHz it plays for about five and a half seconds.
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")});
    QThread::msleep(7000);
    const QString errors = QString::fromLocal8Bit(desktop.Exit());
    const QStringList aboutSound = errors.split(QLatin1Char('\n'))
                                       .filter(QRegularExpression(QStringLiteral("sound|audio|pulse"),
                                                                  QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(aboutSound, QStringList{QStringLiteral("corvel: no sound device; the speaker stays silent")})
        << errors.toStdString();

    const WavContents wav = ReadWav(wavPath.toStdString());
    ASSERT_EQ(wav.error, "");
    ExpectTheTune(wav.samples);
}

TEST_F(DesktopEndToEnd, WithASoundDeviceTheTuneIsHeardAtItsPitches) {
    if (const auto missing = SoundServer::MissingTool()) GTEST_SKIP() << missing->toStdString() << " missing";
    SoundServer sound;
    ASSERT_TRUE(QFile::exists(sound.Socket())) << "the sound server did not start";
    const QString tune = QFileInfo(QStringLiteral(CORVEL_PROGRAM)).dir().filePath(QStringLiteral("TUNE.RAM"));
    VirtualDesktop desktop(QStringLiteral("us"),
                           {QStringLiteral("--load"), tune, QStringLiteral("--run"), QStringLiteral("0200")},
                           sound.Socket());
    ASSERT_FALSE(desktop.Window().isEmpty()) << "the window did not appear";
    // A sound server just started takes a moment before its device plays in step (a second or
    // two here): the title's time, which a user never skips so soon.
    QThread::msleep(3000);
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F1")});
    QThread::msleep(7000);
    const std::vector<std::int16_t> heard = sound.Heard();
    const QString errors = QString::fromLocal8Bit(desktop.Exit());
    EXPECT_FALSE(errors.contains(QStringLiteral("sound"))) << errors.toStdString();
    ExpectTheTuneHeard(heard);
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
