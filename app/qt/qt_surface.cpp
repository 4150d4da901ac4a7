// The Surface on a QImage, with one painter kept open between paint events.
#include "qt_surface.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace corvel {

QFont TerminalFont() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/corvel/fonts/fixed-7x14.pcf.gz"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        return families.isEmpty() ? QStringLiteral("Monospace") : families.front();
    }();
    QFont font(family);
    font.setPixelSize(14);
    font.setStyleHint(QFont::TypeWriter);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setFixedPitch(true);
    return font;
}

QString MachineTextToString(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code == 0x18)
            result.append(QChar(0x2191));
        else if (code == 0x19)
            result.append(QChar(0x2193));
        else if (code == 0x7F)
            result.append(QChar(0x2302));
        else if (code < 0x20 || (code >= 0x80 && code < 0xA0))
            result.append(QChar(' '));
        else
            result.append(QChar(code));
    }
    return result;
}

namespace {
QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}
} // namespace

QtImageSurface::QtImageSurface(int width, int height)
    : image(width, height, QImage::Format_RGB32), font(TerminalFont()) {
    image.fill(Qt::black);
    const QFontMetrics metrics(font);
    fontAscent = metrics.ascent();
    // A substitute font without 7-pixel advances is drawn cell by cell to keep 80 columns.
    exactCells = metrics.horizontalAdvance(QChar('W')) == TextCellWidth &&
                 metrics.horizontalAdvance(QChar(0x2302)) == TextCellWidth;
}

QtImageSurface::~QtImageSurface() = default;

QPainter& QtImageSurface::Painter() {
    if (!painter) {
        painter = std::make_unique<QPainter>(&image);
        painter->setFont(font);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *painter;
}

const QImage& QtImageSurface::Image() {
    painter.reset();
    return image;
}

void QtImageSurface::FillRectangle(int left, int top, int right, int bottom, Rgb fill) {
    if (right <= left || bottom <= top) return;
    Painter().fillRect(QRect(left, top, right - left, bottom - top), ToQColor(fill));
}

void QtImageSurface::DrawLine(int x1, int y1, int x2, int y2, Rgb colour) {
    // Lines are horizontal or vertical; drawn as one-pixel rectangles without their end point.
    if (y1 == y2) {
        if (x1 == x2) return;
        const int left = x1 < x2 ? x1 : x2 + 1;
        const int right = x1 < x2 ? x2 : x1 + 1;
        FillRectangle(left, y1, right, y1 + 1, colour);
    } else if (x1 == x2) {
        const int top = y1 < y2 ? y1 : y2 + 1;
        const int bottom = y1 < y2 ? y2 : y1 + 1;
        FillRectangle(x1, top, x1 + 1, bottom, colour);
    } else {
        QPainter& p = Painter();
        p.setPen(ToQColor(colour));
        p.drawLine(x1, y1, x2, y2);
    }
}

void QtImageSurface::DrawText(int left, int top, int right, int bottom, int x, int y, std::string_view text,
                              Rgb textColour, std::optional<Rgb> background) {
    if (right <= left || bottom <= top) return;
    QPainter& p = Painter();
    const QRect box(left, top, right - left, bottom - top);
    p.save();
    p.setClipRect(box);
    if (background) p.fillRect(box, ToQColor(*background));
    p.setPen(ToQColor(textColour));
    // The 14-pixel glyphs sit one pixel below the top of their 16-pixel cell.
    const int baseline = y + 1 + fontAscent;
    const QString string = MachineTextToString(text);
    if (exactCells) {
        p.drawText(x, baseline, string);
    } else {
        for (qsizetype i = 0; i < string.size(); ++i) {
            p.drawText(x + static_cast<int>(i) * TextCellWidth, baseline, QString(string[i]));
        }
    }
    p.restore();
}

void QtImageSurface::DrawPicture(const Picture& picture, int sourceX, int sourceY, int width, int height,
                                 int x, int y) {
    if (picture.pixels.empty()) return;
    // A view of the picture's own pixels, without copying them.
    const QImage view(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      picture.width * 4, QImage::Format_RGB32);
    Painter().drawImage(QPoint(x, y), view, QRect(sourceX, sourceY, width, height));
}

} // namespace corvel
