// The title logo and the program icon. The logo is a line drawing of the board on black: the
// processor and its memory chips, the serial interface, a six-digit LED display, the hex keypad,
// the edge connector and the name. All lettering is drawn from strokes defined here, so the
// picture does not depend on the fonts installed where it is generated.
#include "artwork.h"
#include "pixel_canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <string_view>

namespace corvel::artwork {

namespace {

const QColor BoardEdge{40, 200, 70};
const QColor Trace{25, 105, 45};
const QColor ChipLine{235, 235, 235};
const QColor PinLine{150, 150, 150};
const QColor Marking{190, 190, 190};
const QColor LedOn{255, 55, 35};
const QColor LedOff{70, 14, 10};
const QColor KeyLine{215, 215, 215};
const QColor KeyLabel{255, 210, 90};
const QColor Gold{225, 180, 55};

// The seven segments a-g of a digit lit for each character that the display and labels use.
int SegmentsOf(char character) {
    enum : int { a = 1, b = 2, c = 4, d = 8, e = 16, f = 32, g = 64 };
    switch (character) {
    case '0': return a | b | c | d | e | f;
    case '1': return b | c;
    case '2': return a | b | g | e | d;
    case '3': return a | b | g | c | d;
    case '4': return f | g | b | c;
    case '5':
    case 'S': return a | f | g | c | d;
    case '6': return a | f | g | e | d | c;
    case '7': return a | b | c;
    case '8': return a | b | c | d | e | f | g;
    case '9': return a | b | c | d | f | g;
    case 'A': return a | b | c | e | f | g;
    case 'b': return c | d | e | f | g;
    case 'C': return a | d | e | f;
    case 'd': return b | c | d | e | g;
    case 'E': return a | d | e | f | g;
    case 'F': return a | e | f | g;
    case 'G': return a | c | d | e | f;
    case 'o': return c | d | e | g;
    case 'r': return e | g;
    case 't': return d | e | f | g;
    default: return 0;
    }
}

// One character in segment style with its top-left corner at (x, y); `gap` shortens each segment
// at both ends, as the separate bars of an LED digit.
void DrawSegmentCharacter(QPainter& painter, double x, double y, double width, double height, double gap,
                          char character) {
    const int segments = SegmentsOf(character);
    const double middle = y + height / 2;
    const QLineF lines[7] = {
        {x + gap, y, x + width - gap, y},                       // a
        {x + width, y + gap, x + width, middle - gap},          // b
        {x + width, middle + gap, x + width, y + height - gap}, // c
        {x + gap, y + height, x + width - gap, y + height},     // d
        {x, middle + gap, x, y + height - gap},                 // e
        {x, y + gap, x, middle - gap},                          // f
        {x + gap, middle, x + width - gap, middle},             // g
    };
    for (int segment = 0; segment < 7; ++segment)
        if (segments & (1 << segment)) painter.drawLine(lines[segment]);
}

// A text in segment style, characters `pitch` apart, centred on (centreX, centreY).
void DrawSegmentText(QPainter& painter, std::string_view text, double centreX, double centreY, double width,
                     double height, double pitch, double gap) {
    const double total = pitch * static_cast<double>(text.size() - 1) + width;
    double x = centreX - total / 2;
    for (char character : text) {
        DrawSegmentCharacter(painter, x, centreY - height / 2, width, height, gap, character);
        x += pitch;
    }
}

// A dual-in-line package seen from above: body, pins along both long sides, the notch at the
// left end, and its part number.
void DrawChip(QPainter& painter, const QRectF& body, int pinsPerSide, std::string_view marking) {
    painter.setPen(QPen(PinLine, 2.0, Qt::SolidLine, Qt::FlatCap));
    const double pitch = body.width() / pinsPerSide;
    for (int pin = 0; pin < pinsPerSide; ++pin) {
        const double x = body.left() + pitch * (pin + 0.5);
        painter.drawLine(QPointF(x, body.top() - 7), QPointF(x, body.top()));
        painter.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 7));
    }
    painter.setPen(QPen(ChipLine, 1.6));
    painter.setBrush(Qt::black);
    painter.drawRect(body);
    painter.setBrush(Qt::NoBrush);
    const double notchRadius = body.height() * 0.16;
    painter.drawArc(
        QRectF(body.left() - notchRadius, body.center().y() - notchRadius, 2 * notchRadius, 2 * notchRadius),
        -90 * 16, 180 * 16);
    painter.setPen(QPen(Marking, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double height = std::min(body.height() * 0.42, 16.0);
    DrawSegmentText(painter, marking, body.center().x(), body.center().y(), height * 0.55, height,
                    height * 0.95, 0.0);
}

// The board's name in stroked letters, capital C and small letters, with its baseline at `baseline`.
QPainterPath NamePath(double left, double baseline, double unit) {
    // Cap height 8 units, x-height 5 units; each letter is placed at its own left edge.
    QPainterPath path;
    auto at = [&](double x, double y) { return QPointF(left + x * unit, baseline - (8 - y) * unit); };
    auto rect = [&](double x, double y, double width, double height) {
        return QRectF(at(x, y), QSizeF(width * unit, height * unit));
    };
    // C
    path.arcMoveTo(rect(0, 0, 6.4, 8), 50);
    path.arcTo(rect(0, 0, 6.4, 8), 50, 260);
    // o
    path.addEllipse(rect(7.8, 3, 4.6, 5));
    // r
    path.moveTo(at(14.2, 3));
    path.lineTo(at(14.2, 8));
    path.moveTo(at(14.2, 5.2));
    path.cubicTo(at(14.8, 3.4), at(16.2, 2.9), at(17.6, 3.2));
    // v
    path.moveTo(at(18.6, 3));
    path.lineTo(at(20.9, 8));
    path.lineTo(at(23.2, 3));
    // e
    path.moveTo(at(24.6, 5.5));
    path.lineTo(at(29.2, 5.5));
    path.arcTo(rect(24.6, 3, 4.6, 5), 0, 310);
    // l
    path.moveTo(at(31.0, 0));
    path.lineTo(at(31.0, 7.0));
    path.quadTo(at(31.0, 8), at(32.2, 8));
    return path;
}

void DrawBoard(QPainter& painter) {
    // The board outline with a tab for the edge connector and four mounting holes.
    const double left = 22, top = 16, right = 540, bottom = 300;
    const double tabLeft = 62, tabRight = 318, tabBottom = 324;
    const double radius = 14;
    QPainterPath outline;
    outline.moveTo(left + radius, top);
    outline.lineTo(right - radius, top);
    outline.quadTo(right, top, right, top + radius);
    outline.lineTo(right, bottom - radius);
    outline.quadTo(right, bottom, right - radius, bottom);
    outline.lineTo(tabRight, bottom);
    outline.lineTo(tabRight, tabBottom);
    outline.lineTo(tabLeft, tabBottom);
    outline.lineTo(tabLeft, bottom);
    outline.lineTo(left + radius, bottom);
    outline.quadTo(left, bottom, left, bottom - radius);
    outline.lineTo(left, top + radius);
    outline.quadTo(left, top, left + radius, top);
    painter.setPen(QPen(BoardEdge, 2.2));
    painter.drawPath(outline);
    painter.setPen(QPen(BoardEdge, 1.6));
    for (QPointF hole : {QPointF(40, 34), QPointF(522, 34), QPointF(40, 282), QPointF(522, 282)}) {
        painter.drawEllipse(hole, 6.5, 6.5);
        painter.drawEllipse(hole, 2.0, 2.0);
    }

    // Traces first, so the parts sit on top of them: the address and data bus from the processor
    // down to the memories, the memories' lines to the edge connector, the serial lines to it,
    // and the keypad and display wiring.
    painter.setPen(QPen(Trace, 1.4));
    for (int line = 0; line < 14; ++line) {
        const double x = 62 + 11.5 * line;
        painter.drawLine(QPointF(x, 96), QPointF(x, 126));
        painter.drawLine(QPointF(x, 162), QPointF(x, 192));
        if (line % 2 == 0) {
            const double finger = 76 + 9.5 * line;
            painter.drawPolyline(QPolygonF{QPointF(x, 230), QPointF(x, 246 + line * 2.2),
                                           QPointF(finger, 262 + line * 1.0), QPointF(finger, 300)});
        }
    }
    for (int line = 0; line < 4; ++line) {
        const double x = 246 + 13 * line;
        painter.drawPolyline(QPolygonF{QPointF(x, 162), QPointF(x, 250 - line * 6),
                                       QPointF(210 + line * 28, 286), QPointF(210 + line * 28, 300)});
    }
    for (int line = 0; line < 5; ++line) {
        const double y = 112 + 34 * line;
        painter.drawPolyline(QPolygonF{QPointF(306, 60 + 6 * line), QPointF(318, 72 + 6 * line),
                                       QPointF(318, y + 12), QPointF(334, y + 12)});
    }
    for (int digit = 0; digit < 6; ++digit) {
        const double x = 350 + 30 * digit;
        painter.drawLine(QPointF(x, 100), QPointF(x, 112));
    }
    painter.drawLine(QPointF(350, 112), QPointF(500, 112));

    // The parts.
    DrawChip(painter, QRectF(56, 50, 240, 40), 20, "65C02");
    DrawChip(painter, QRectF(56, 132, 168, 34), 14, "27256");
    DrawChip(painter, QRectF(56, 198, 168, 34), 14, "62256");
    DrawChip(painter, QRectF(238, 132, 66, 26), 7, "6551");
    DrawChip(painter, QRectF(238, 198, 66, 26), 7, "6532");
    // The crystal and two capacitors.
    painter.setPen(QPen(ChipLine, 1.6));
    painter.drawRoundedRect(QRectF(246, 250, 40, 16), 8, 8);
    painter.drawLine(QPointF(256, 266), QPointF(256, 274));
    painter.drawLine(QPointF(276, 266), QPointF(276, 274));
    for (QPointF capacitor : {QPointF(34 + 12, 120), QPointF(34 + 12, 186)})
        painter.drawEllipse(capacitor, 5, 5);

    // The edge connector's gold fingers.
    painter.setPen(QPen(Gold, 1.4));
    for (int finger = 0; finger < 26; ++finger) {
        const double x = 70 + 9.5 * finger;
        painter.drawRect(QRectF(x, 302, 5, 18));
    }

    // The display: six LED digits behind a window, showing an address and the byte stored there.
    painter.setPen(QPen(ChipLine, 1.6));
    painter.drawRoundedRect(QRectF(332, 34, 188, 60), 4, 4);
    painter.setPen(QPen(LedOff, 3.2, Qt::SolidLine, Qt::RoundCap));
    for (int digit = 0; digit < 6; ++digit)
        DrawSegmentCharacter(painter, 344 + 29.5 * digit, 46, 16, 36, 2.6, '8');
    painter.setPen(QPen(LedOn, 3.2, Qt::SolidLine, Qt::RoundCap));
    const std::string_view shown = "80004C";
    for (int digit = 0; digit < 6; ++digit)
        DrawSegmentCharacter(painter, 344 + 29.5 * digit, 46, 16, 36, 2.6,
                             shown[static_cast<std::size_t>(digit)]);

    // The keypad: the sixteen hex keys and a column of command keys.
    const std::string_view labels[4][5] = {{"C", "d", "E", "F", "Go"},
                                           {"8", "9", "A", "b", "rSt"},
                                           {"4", "5", "6", "7", "Ad"},
                                           {"0", "1", "2", "3", "dA"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRectF key(336 + 37.5 * column, 116 + 42 * row, 31, 32);
            painter.setPen(QPen(KeyLine, 1.6));
            painter.drawRoundedRect(key, 4, 4);
            painter.setPen(QPen(KeyLabel, 1.6, Qt::SolidLine, Qt::RoundCap));
            const std::string_view label = labels[row][column];
            const double height = label.size() == 1 ? 13.0 : 9.0;
            DrawSegmentText(painter, label, key.center().x(), key.center().y(), height * 0.55, height,
                            height * 0.85, 0.0);
        }
    }
}

} // namespace

QImage DrawLogo() {
    QImage image(563, 394, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawBoard(painter);
        // The name, drawn twice: a broad gold stroke with a black core makes an outlined letter.
        const QPainterPath name = NamePath(352, 374, 5.6);
        painter.setPen(QPen(Gold, 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(name);
        painter.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(name);
    }
    // Only the top-left 561 x 385 pixels are shown; the key pixel marks the picture like the others.
    image.setPixelColor(0, 0, palette::KeyCyan);
    return image;
}

std::vector<int> IconSizes() {
    return {16, 32, 48, 64, 128, 256};
}

QImage DrawIcon(int size) {
    // Drawn on a 16-unit grid: a green board with a black chip, pins left and right, and a gold
    // edge connector; whole units at every size keep the small icons crisp.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const double unit = size / 16.0;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, size >= 64);
    painter.scale(unit, unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::Black);
    painter.drawRoundedRect(QRectF(0, 1, 16, 14), size >= 64 ? 1.5 : 0, size >= 64 ? 1.5 : 0);
    painter.setBrush(palette::Green);
    painter.drawRect(QRectF(1, 2, 14, 12));
    painter.setBrush(palette::Yellow);
    for (int finger = 0; finger < 4; ++finger)
        painter.drawRect(QRectF(3 + 3 * finger, 14, 1, 2));
    painter.setBrush(palette::Silver);
    for (int pin = 0; pin < 4; ++pin) {
        painter.drawRect(QRectF(3, 4 + 2 * pin, 2, 1));
        painter.drawRect(QRectF(11, 4 + 2 * pin, 2, 1));
    }
    painter.setBrush(palette::Black);
    painter.drawRect(QRectF(5, 3, 6, 9));
    painter.setBrush(palette::Grey);
    painter.drawRect(QRectF(5, 3, 6, 1));
    painter.setBrush(palette::Yellow);
    painter.drawRect(QRectF(6, 5, 1, 1));
    return image;
}

} // namespace corvel::artwork
