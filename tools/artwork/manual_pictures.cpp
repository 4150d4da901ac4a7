// The pictures of the manual: each panel picture as the window shows it, on the light grey of a
// button face with the key colour replaced, the buttons raised in their bevels, the title logo on
// black, and the debugger screen as the window draws it for a small program, so the manual reads
// the same in the help window and in a web browser.
#include "artwork.h"
#include "corvel/debugger/debugger.h"
#include "corvel/devices/computer.h"
#include "pixel_canvas.h"
#include "qt_surface.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

namespace corvel::artwork {

namespace {

const QColor ButtonFace{192, 192, 192};

QImage ReplaceKey(const QImage& picture, const QColor& replacement) {
    QImage copy = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = copy.pixel(0, 0);
    for (int y = 0; y < copy.height(); ++y)
        for (int x = 0; x < copy.width(); ++x)
            if (copy.pixel(x, y) == key) copy.setPixel(x, y, replacement.rgb());
    return copy;
}

// A raised button as the panel draws it: a black line at its left and foot, two bevels, and
// the picture's pixels (1, 1)-(40, 40) inside.
QImage RaisedButton(const QImage& picture) {
    QImage button(47, 45, QImage::Format_RGB32);
    button.fill(ButtonFace);
    QPainter painter(&button);
    painter.drawImage(3, 3, ReplaceKey(picture, ButtonFace), 1, 1, 40, 40);
    const auto line = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
        painter.setPen(colour);
        painter.drawLine(x1, y1, x2, y2);
    };
    line(0, 0, 0, 44, Qt::black);
    line(0, 44, 46, 44, Qt::black);
    line(1, 0, 46, 0, Qt::white);
    line(1, 0, 1, 43, Qt::white);
    line(2, 43, 46, 43, QColor(128, 128, 128));
    line(46, 1, 46, 43, QColor(128, 128, 128));
    line(2, 1, 45, 1, Qt::white);
    line(2, 1, 2, 42, Qt::white);
    line(3, 42, 45, 42, QColor(128, 128, 128));
    line(45, 2, 45, 42, QColor(128, 128, 128));
    return button;
}

// A debugger that writes no files, for the debugger's picture.
class NoFiles final : public DebuggerFiles {
public:
    bool WriteWhole(const std::string&, std::string_view) override { return false; }
    FileHandle Create(const std::string&) override { return nullptr; }
};

// The debugger screen stopped in a small program that prints a message through the terminal
// register: a breakpoint, two watches and the memory panel on the message, after three steps.
QImage DebuggerScreenPicture() {
    NoKeyState keys;
    NoBell bell;
    NoSerialPort serial;
    NoParallelPort parallel;
    auto computer = std::make_unique<Computer>(HostInterfaces{keys, bell, serial, parallel});
    Machine& machine = computer->machine;
    const std::uint8_t program[] = {
        0xA9, 0x0C, 0x8D, 0x10, 0xA0, 0x20, 0x00, 0x03, 0x4C, 0xF9, 0x02, 0xEA,             // 02F4 main
        0xA2, 0x00, 0xBD, 0x20, 0x03, 0xF0, 0x07, 0x8D, 0x10, 0xA0, 0xE8, 0x80, 0xF5, 0x60, // 0300 start
    };
    std::copy(std::begin(program), std::end(program), machine.memory.begin() + 0x02F4);
    const char message[] = "HELLO\r\n";
    std::copy(std::begin(message), std::end(message), machine.memory.begin() + 0x0320);
    machine.memory[0x01FE] = 0xFB; // JSR START's return address
    machine.memory[0x01FF] = 0x02;
    machine.state.S = 0x01FD;
    machine.state.PC = 0x0300;

    QTemporaryDir folder;
    const QString symbols = folder.filePath(QStringLiteral("demo.sym"));
    QFile symbolFile(symbols);
    if (symbolFile.open(QIODevice::WriteOnly))
        symbolFile.write("02F4 MAIN\n0300 START\n0302 NEXT\n030D DONE\n0320 MESSAGE\n");
    symbolFile.close();
    NoFiles files;
    Debugger debugger(*computer, files);
    debugger.Startup(symbols.toStdString());
    debugger.Enter();
    for (const char* line : {"B DONE", "W MESSAGE 10", "D MESSAGE", "T 3"})
        debugger.Submit(line);
    while (debugger.Stepping())
        debugger.StepperTurn();

    QtImageSurface surface(ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight);
    DrawDebuggerScreen(surface, debugger.Screen(), true);
    return surface.Image().copy(0, ScreenDrawTop, ScreenAreaWidth, ScreenAreaHeight);
}

} // namespace

std::vector<NamedPicture> DrawManualPictures() {
    std::vector<NamedPicture> pictures;
    const struct {
        const char* resource;
        const char* file;
    } buttons[] = {{"RUN_BUTTON", "button-run"},         {"IRQ_BUTTON", "button-irq"},
                   {"NMI_BUTTON", "button-nmi"},         {"RESET_BUTTON", "button-reset"},
                   {"LOAD_BUTTON", "button-load"},       {"SAVE_BUTTON", "button-save"},
                   {"CAPTURE_BUTTON", "button-capture"}, {"DEBUG_BUTTON", "button-debug"},
                   {"SETUP_BUTTON", "button-setup"},     {"HELP_BUTTON", "button-help"},
                   {"QUIT_BUTTON", "button-exit"}};
    for (const auto& button : buttons)
        pictures.push_back({QString::fromLatin1(button.file),
                            RaisedButton(DrawButtonPicture(QString::fromLatin1(button.resource)))});
    // The slot without a command, drawn as the panel draws it: bevels only.
    QImage emptySlot(41, 41, QImage::Format_RGB32);
    emptySlot.fill(palette::KeyCyan);
    pictures.push_back({QStringLiteral("button-empty"), RaisedButton(emptySlot)});
    const char* leds[3] = {"led-off", "led-green", "led-red"};
    for (int led = 0; led < 3; ++led)
        pictures.push_back({QString::fromLatin1(leds[led]), ReplaceKey(DrawLedPicture(led), ButtonFace)});
    pictures.push_back({QStringLiteral("title"), ReplaceKey(DrawLogo(), Qt::black).copy(0, 0, 561, 385)});
    pictures.push_back({QStringLiteral("debugger"), DebuggerScreenPicture()});
    return pictures;
}

} // namespace corvel::artwork
