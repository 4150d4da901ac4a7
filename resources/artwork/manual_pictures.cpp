// The pictures of the manual: each panel picture as the window shows it, on the light grey of a
// button face with the key colour replaced, the buttons raised in their bevels, and the title logo
// on black, so the manual reads the same in the help window and in a web browser.
#include "artwork.h"
#include "pixel_canvas.h"

#include <QPainter>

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
    return pictures;
}

} // namespace corvel::artwork
