// The eleven button pictures and the three LEDs. A button shows 40 x 40 of its 41 x 41 pixels
// (the top-left ones when pressed, the bottom-right ones when raised), so the drawing keeps a
// margin of key colour on every side; the caption stands in dark blue at the bottom right.
#include "artwork.h"
#include "pixel_canvas.h"

#include <QPainter>
#include <functional>
#include <utility>

namespace corvel::artwork {

namespace {

using namespace palette;

constexpr int ButtonSize = 41;
constexpr int CaptionRight = 38;
constexpr int CaptionBottom = 37;

// A button picture: `draw` paints it on a canvas of the button's size, then the caption goes in
// dark blue at the bottom right.
QImage Button(std::string_view caption, const std::function<void(PixelCanvas&)>& draw) {
    PixelCanvas canvas(ButtonSize, ButtonSize);
    draw(canvas);
    canvas.CaptionRightAligned(caption, CaptionRight, CaptionBottom, Navy);
    return canvas.Image();
}

// A downward (or upward) arrow with a three-pixel shaft, centred on column `centre`.
void DrawVerticalArrow(PixelCanvas& canvas, int centre, int top, int bottom, bool pointsDown,
                       const QColor& body, const QColor& edge) {
    const int headRows = 5;
    const int shaftTop = pointsDown ? top : top + headRows;
    const int shaftBottom = pointsDown ? bottom - headRows : bottom;
    canvas.Fill(centre - 2, shaftTop, centre + 2, shaftBottom, edge);
    canvas.Fill(centre - 1, shaftTop + (pointsDown ? 0 : 0), centre + 1, shaftBottom, body);
    for (int row = 0; row < headRows; ++row) {
        const int halfWidth = headRows - row;
        const int y = pointsDown ? bottom - headRows + 1 + row : top + headRows - 1 - row;
        canvas.Line(centre - halfWidth, y, centre + halfWidth, y, edge);
        if (halfWidth > 1) canvas.Line(centre - halfWidth + 1, y, centre + halfWidth - 1, y, body);
    }
    canvas.Put(centre, pointsDown ? bottom : top, edge);
}

// A rightward arrow with a three-pixel shaft along row `middle`.
void DrawRightArrow(PixelCanvas& canvas, int left, int right, int middle, const QColor& body,
                    const QColor& edge) {
    const int headColumns = 4;
    canvas.Fill(left, middle - 2, right - headColumns, middle + 2, edge);
    canvas.Fill(left, middle - 1, right - headColumns, middle + 1, body);
    for (int column = 0; column <= headColumns; ++column) {
        const int halfHeight = headColumns - column;
        const int x = right - headColumns + column;
        canvas.Line(x, middle - halfHeight - 1, x, middle + halfHeight + 1, edge);
        if (halfHeight > 0) canvas.Line(x, middle - halfHeight, x, middle + halfHeight, body);
    }
}

// The front of a floppy disk drive: a light case with a dark slot, a latch and a busy light.
void DrawDiskDrive(PixelCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.Fill(x1, y1, x2, y2, Silver);
    canvas.Frame(x1, y1, x2, y2, Black);
    canvas.Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, White);
    canvas.Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, White);
    canvas.Line(x1 + 1, y2 - 1, x2 - 1, y2 - 1, Grey);
    canvas.Line(x2 - 1, y1 + 1, x2 - 1, y2 - 1, Grey);
    const int slotY = (y1 + y2) / 2 - 1;
    canvas.Line(x1 + 4, slotY, x2 - 4, slotY, Black);
    canvas.Line(x1 + 4, slotY + 1, x2 - 4, slotY + 1, Grey);
    const int latchX = (x1 + x2) / 2;
    canvas.Fill(latchX - 1, slotY - 2, latchX + 1, slotY + 3, Grey);
    canvas.Frame(latchX - 1, slotY - 2, latchX + 1, slotY + 3, Black);
    canvas.Fill(x1 + 3, y2 - 3, x1 + 5, y2 - 3, Red);
}

// A strip of memory: a green board with three black chips and gold contacts along its foot.
void DrawMemoryStrip(PixelCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.Fill(x1, y1, x2, y2, Green);
    canvas.Frame(x1, y1, x2, y2, Black);
    const int chipWidth = (x2 - x1 - 4) / 3 - 2;
    for (int chip = 0; chip < 3; ++chip) {
        const int left = x1 + 3 + chip * (chipWidth + 3);
        canvas.Fill(left, y1 + 2, left + chipWidth - 1, y2 - 3, Black);
        canvas.Line(left, y1 + 2, left + chipWidth - 1, y1 + 2, Grey);
    }
    for (int x = x1 + 2; x <= x2 - 2; x += 2)
        canvas.Put(x, y2 - 1, Yellow);
}

// The edge of a chip seen from above, its pins to the right; pin `activePin` is gold.
void DrawChipEdge(PixelCanvas& canvas, int activePin) {
    canvas.Fill(3, 4, 9, 29, Black);
    canvas.Line(3, 4, 9, 4, Grey);
    canvas.Line(3, 4, 3, 29, Grey);
    for (int pin = 0; pin < 6; ++pin) {
        const int y = 6 + pin * 4;
        const QColor top = pin == activePin ? Yellow : White;
        const QColor bottom = pin == activePin ? Olive : Grey;
        canvas.Line(10, y, 12, y, top);
        canvas.Line(10, y + 1, 12, y + 1, bottom);
    }
}

// A two-pixel signal trace through the given corner points, in order.
void DrawTrace(PixelCanvas& canvas, std::initializer_list<std::pair<int, int>> points, const QColor& colour) {
    const std::pair<int, int>* previous = nullptr;
    for (const auto& point : points) {
        if (previous != nullptr) {
            canvas.Line(previous->first, previous->second, point.first, point.second, colour);
            if (previous->second == point.second) {
                canvas.Line(previous->first, previous->second + 1, point.first, point.second + 1, colour);
            } else {
                canvas.Line(previous->first + 1, previous->second, point.first + 1, point.second, colour);
            }
        }
        previous = &point;
    }
}

// A caption with a bar over it, the mark of a signal that is active when low.
void DrawOverlinedCaption(PixelCanvas& canvas, std::string_view caption) {
    const int left = canvas.CaptionRightAligned(caption, CaptionRight, CaptionBottom, Navy);
    canvas.Line(left, CaptionBottom - 6, CaptionRight, CaptionBottom - 6, Navy);
}

// An interrupt or reset input: the chip's pin and the low-going pulse on the line leaving it.
QImage DrawSignalButton(std::string_view caption, std::initializer_list<std::pair<int, int>> trace) {
    PixelCanvas canvas(ButtonSize, ButtonSize);
    DrawChipEdge(canvas, 1);
    DrawTrace(canvas, trace, Red);
    DrawOverlinedCaption(canvas, caption);
    return canvas.Image();
}

QImage DrawRun() {
    return Button("RUN", [](PixelCanvas& canvas) {
        // A 65C02 in its package: pins above and below, the notch at the left end.
        for (int x = 7; x <= 31; x += 4) {
            for (int y : {5, 22}) {
                canvas.Line(x, y, x, y + 3, White);
                canvas.Line(x + 1, y, x + 1, y + 3, Grey);
            }
        }
        canvas.Fill(4, 9, 36, 21, Black);
        canvas.Line(4, 9, 36, 9, Grey);
        canvas.Line(4, 9, 4, 21, Grey);
        canvas.Stamp(4, 13, R"(S
SS
SS
S)");
        canvas.Put(7, 19, Grey);
        canvas.CaptionRightAligned("65c02", 30, 17, White);
        // The go sign.
        canvas.Stamp(4, 27, R"(K......
KK.....
KLK....
KLLK...
KLLLK..
KLLLLK.
KLLLK..
KLLK...
KLK....
KK.....
K......)");
    });
}

QImage DrawLoadOrSave(bool load) {
    return Button(load ? "LOAD" : "SAVE", [&](PixelCanvas& canvas) {
        DrawDiskDrive(canvas, 5, 2, 35, 11);
        DrawMemoryStrip(canvas, 5, 21, 35, 28);
        DrawVerticalArrow(canvas, 20, 12, 20, load, load ? Lime : Red, load ? Green : Maroon);
    });
}

QImage DrawCapture() {
    return Button("CAPTURE", [](PixelCanvas& canvas) {
        // The monitor, its screen full of text.
        canvas.Fill(3, 3, 22, 19, Silver);
        canvas.Frame(3, 3, 22, 19, Black);
        canvas.Line(4, 4, 21, 4, White);
        canvas.Line(4, 4, 4, 18, White);
        canvas.Line(5, 18, 21, 18, Grey);
        canvas.Line(21, 5, 21, 18, Grey);
        canvas.Fill(6, 6, 19, 16, Black);
        canvas.Line(7, 8, 15, 8, Lime);
        canvas.Line(7, 10, 17, 10, Lime);
        canvas.Line(7, 12, 12, 12, Lime);
        canvas.Line(7, 14, 9, 14, Lime);
        canvas.Put(10, 14, Green);
        canvas.Fill(10, 20, 15, 21, Grey);
        canvas.Fill(7, 22, 18, 23, Black);
        canvas.Line(8, 22, 17, 22, Grey);
        // The text goes on to the drive.
        DrawRightArrow(canvas, 23, 33, 9, Lime, Green);
        DrawDiskDrive(canvas, 24, 15, 38, 24);
    });
}

QImage DrawDebug() {
    return Button("DEBUG", [](PixelCanvas& canvas) {
        // The handle first, so the lens rim covers its end: a band along the diagonal, a metal
        // ferrule where it meets the rim, a lit edge above and a dark outline.
        for (int y = 18; y <= 34; ++y) {
            for (int x = 18; x <= 34; ++x) {
                const int across = x - y;
                const int along = x + y;
                if (along < 38 || along > 63 || across < -2 || across > 2) continue;
                QColor colour = Maroon;
                if (across == -2 || across == 2 || along == 63)
                    colour = Black;
                else if (along < 44)
                    colour = across == -1 ? White : Grey;
                else if (across == -1)
                    colour = Red;
                canvas.Put(x, y, colour);
            }
        }
        // The lens: a dark rim around clear glass with a bug beneath it.
        canvas.Stamp(4, 2, R"(......KKKKKKK......
....KKDDDDDDDKK....
...KDDWWWWWWWDDK...
..KDWWWWSSSSSWWDK..
.KDWWWSSSSSSSSSWDK.
.KDWWSSSSSSSSSSSDK.
KDWWSSSSSSSSSSSSSDK
KDWWSSSSSSSSSSSSSDK
KDWSSSSSSSSSSSSSSDK
KDWSSSSSSSSSSSSSSDK
KDWSSSSSSSSSSSSSSDK
KDSSSSSSSSSSSSSSSDK
KDSSSSSSSSSSSSSSSDK
.KDSSSSSSSSSSSSSDK.
.KDSSSSSSSSSSSSSDK.
..KDSSSSSSSSSSSDK..
...KDDSSSSSSSDDK...
....KKDDDDDDDKK....
......KKKKKKK......)");
        canvas.Stamp(8, 6, R"(.K.....K.
..K...K..
...MMM...
K.MMMMM.K
.KMRMRMK.
..MMMMM..
KKMRMRMKK
..MMMMM..
.KMRMRMK.
K.MMMMM.K
...MMM...)");
    });
}

QImage DrawSetup() {
    return Button("SETUP", [](PixelCanvas& canvas) {
        // The board with its gold edge connector along the foot.
        for (int x = 8; x <= 30; x += 3)
            canvas.Fill(x, 27, x + 1, 29, Yellow);
        canvas.Fill(3, 3, 37, 26, Green);
        canvas.Frame(3, 3, 37, 26, Black);
        for (int x : {5, 35})
            for (int y : {5, 24})
                canvas.Put(x, y, White);
        // Traces under the parts.
        canvas.Line(9, 14, 9, 25, Olive);
        canvas.Line(13, 14, 13, 25, Olive);
        canvas.Line(17, 14, 17, 20, Olive);
        canvas.Line(17, 20, 27, 20, Olive);
        canvas.Line(27, 20, 27, 25, Olive);
        canvas.Line(30, 14, 30, 18, Olive);
        canvas.Line(30, 18, 34, 18, Olive);
        canvas.Line(21, 5, 21, 7, Olive);
        canvas.Line(21, 5, 34, 5, Olive);
        // Two chips, a crystal and a capacitor.
        for (int x = 7; x <= 15; x += 2) {
            canvas.Put(x, 7, White);
            canvas.Put(x, 13, White);
        }
        canvas.Fill(6, 8, 16, 12, Black);
        canvas.Put(6, 10, Grey);
        for (int x = 21; x <= 31; x += 2) {
            canvas.Put(x, 8, White);
            canvas.Put(x, 14, White);
        }
        canvas.Fill(20, 9, 32, 13, Black);
        canvas.Put(20, 11, Grey);
        canvas.Stamp(19, 17, R"(SSSS
SWWS
SSSS)");
        canvas.Stamp(31, 21, R"(.B.
BBB
BNB
BBB)");
    });
}

QImage DrawHelp() {
    return Button("HELP", [](PixelCanvas& canvas) {
        // A closed book, seen from the front: pages showing along the right and the foot.
        canvas.Fill(13, 5, 32, 30, White);
        canvas.Frame(13, 5, 32, 30, Black);
        for (int y = 8; y <= 28; y += 2)
            canvas.Put(31, y, Grey);
        for (int x = 16; x <= 30; x += 2)
            canvas.Put(x, 29, Grey);
        canvas.Fill(9, 3, 29, 28, Blue);
        canvas.Frame(9, 3, 29, 28, Black);
        canvas.Fill(10, 4, 12, 27, Navy);
        canvas.Line(13, 4, 13, 27, Black);
        canvas.Line(14, 4, 28, 4, White);
        canvas.Stamp(16, 8, R"(..KKKKK..
.KYYYYYK.
KYYKKKYYK
KYYK.KYYK
.KK.KYYK.
...KYYK..
...KYYK..
....KK...
...KKKK..
...KYYK..
...KYYK..
....KK...)");
    });
}

QImage DrawExit() {
    return Button("EXIT", [](PixelCanvas& canvas) {
        // The door frame with the dark doorway, the door swung open towards us.
        canvas.Fill(6, 3, 22, 30, Black);
        canvas.Fill(8, 5, 20, 30, Navy);
        canvas.Line(5, 31, 23, 31, Grey);
        // The door: its top swung towards us, the panel rows with the handle, its foot.
        canvas.Stamp(8, 4, R"(K.......
KKK.....
KOOKK...
KOOOOKK.
KOOOOOOK)");
        for (int row = 5; row <= 22; ++row)
            canvas.Stamp(8, 4 + row, row == 14 || row == 15 ? "KOMOYYOK" : "KOMOOOOK");
        canvas.Stamp(8, 27, R"(KOOOOOOK
KOOOOKK.
KOOKK...
KKK.....
K.......)");
        DrawRightArrow(canvas, 18, 37, 17, Lime, Green);
    });
}

} // namespace

QImage DrawButtonPicture(const QString& name) {
    if (name == QLatin1String("RUN_BUTTON")) return DrawRun();
    // The pulse sits between the pin's level and the low level; IRQ shows the repeating
    // requests of the interval clock, RESET a long hold.
    if (name == QLatin1String("IRQ_BUTTON"))
        return DrawSignalButton("IRQ", {{13, 10},
                                        {16, 10},
                                        {16, 20},
                                        {21, 20},
                                        {21, 10},
                                        {27, 10},
                                        {27, 20},
                                        {32, 20},
                                        {32, 10},
                                        {37, 10}});
    if (name == QLatin1String("NMI_BUTTON"))
        return DrawSignalButton("NMI", {{13, 10}, {22, 10}, {22, 20}, {26, 20}, {26, 10}, {37, 10}});
    if (name == QLatin1String("RESET_BUTTON"))
        return DrawSignalButton("RESET", {{13, 10}, {17, 10}, {17, 20}, {31, 20}, {31, 10}, {37, 10}});
    if (name == QLatin1String("LOAD_BUTTON")) return DrawLoadOrSave(true);
    if (name == QLatin1String("SAVE_BUTTON")) return DrawLoadOrSave(false);
    if (name == QLatin1String("CAPTURE_BUTTON")) return DrawCapture();
    if (name == QLatin1String("DEBUG_BUTTON")) return DrawDebug();
    if (name == QLatin1String("SETUP_BUTTON")) return DrawSetup();
    if (name == QLatin1String("HELP_BUTTON")) return DrawHelp();
    if (name == QLatin1String("QUIT_BUTTON")) return DrawExit();
    return {};
}

QImage DrawLedPicture(int colour) {
    // A round lamp in a sunken bezel: shadow above and left, highlight below and right.
    static constexpr std::string_view Shape = "..sssss..\n"
                                              ".sbbbbbh.\n"
                                              "sbwlffffh\n"
                                              "sblfffffh\n"
                                              "sffffffdh\n"
                                              "sffffffdh\n"
                                              "sfffffddh\n"
                                              ".hfdddddh\n"
                                              "..hhhhh..";
    const char* letters[3] = {"KKDK", "GLWG", "MRWM"}; // rim, lamp, glint, lower lamp
    const char* chosen = letters[colour < 0 || colour > 2 ? 0 : colour];
    std::string rows(Shape);
    for (char& letter : rows) {
        switch (letter) {
        case 's': letter = 'D'; break;
        case 'h': letter = 'W'; break;
        case 'b': letter = chosen[0]; break;
        case 'f': letter = chosen[1]; break;
        case 'w': letter = chosen[2]; break;
        case 'l': letter = chosen[1]; break;
        case 'd': letter = chosen[3]; break;
        default: break;
        }
    }
    PixelCanvas canvas(9, 9);
    canvas.Stamp(0, 0, rows);
    return canvas.Image();
}

std::vector<NamedPicture> DrawPanelPictures() {
    std::vector<NamedPicture> pictures;
    for (const char* name :
         {"RUN_BUTTON", "IRQ_BUTTON", "NMI_BUTTON", "RESET_BUTTON", "LOAD_BUTTON", "SAVE_BUTTON",
          "CAPTURE_BUTTON", "DEBUG_BUTTON", "SETUP_BUTTON", "HELP_BUTTON", "QUIT_BUTTON"})
        pictures.push_back({QString::fromLatin1(name), DrawButtonPicture(QString::fromLatin1(name))});
    const char* ledNames[3] = {"RND_LED_OFF", "RND_LED_GRN", "RND_LED_RED"};
    for (int led = 0; led < 3; ++led)
        pictures.push_back({QString::fromLatin1(ledNames[led]), DrawLedPicture(led)});
    pictures.push_back({QStringLiteral("CORVEL_LOGO"), DrawLogo()});
    // The window's icon as a keyed picture too, for a consumer that loads every picture alike.
    QImage keyedIcon(32, 32, QImage::Format_RGB32);
    keyedIcon.fill(palette::KeyCyan);
    {
        QPainter painter(&keyedIcon);
        painter.drawImage(0, 0, DrawIcon(32));
    }
    pictures.push_back({QStringLiteral("CORVEL_ICON"), keyedIcon});
    return pictures;
}

} // namespace corvel::artwork
