// The Surface on a QImage, with one painter kept open between paint events.
#include "qt_surface.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace corvel {

// Draws the surface in two ways that share one image: direct pixel writes, which serve rectangles,
// straight lines, pictures and normal text, and a lazily opened QPainter for slanted lines and
// substitute fonts. Each direct path first clips to the image and closes the painter, because the
// raw row pointers check no bounds and must not overlap an open painter. Text goes from machine
// bytes to a QString, then through cached glyph masks to pixels. The font measured at construction
// decides which text path runs.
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

// Each byte gives exactly one QChar, so an index in the result is also a cell number for DrawText.
// The remaining control codes and 0x80 to 0x9F become spaces and still take up their cell.
QString MachineTextToString(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char byte : text) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would be negative and
        // pass the test for codes below 0x20.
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
QRect ToQRect(const PixelRect& area) {
    return QRect(area.left, area.top, area.Width(), area.Height());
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

// Members are destroyed in reverse order of declaration, so the painter ends before the image it
// paints on; keep `image` declared ahead of `painter`.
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

QRect QtImageSurface::Clipped(const QRect& area) const {
    return area.intersected(image.rect());
}

// The returned reference stays good while further glyphs are added, since an unordered_map never
// moves its elements when it grows. A blank glyph is cached too, as an empty mask.
const QtImageSurface::GlyphMask& QtImageSurface::MaskOf(QChar character) {
    const auto found = masks.find(character.unicode());
    if (found != masks.end()) return found->second;
    // Rendered with room around the cell, so a glyph that reaches past its cell keeps those pixels.
    constexpr int marginX = TextCellWidth;
    constexpr int marginY = TextCellHeight / 2;
    QImage canvas(3 * TextCellWidth, 2 * TextCellHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The inner scope ends this painter before the canvas is read back.
        QPainter p(&canvas);
        p.setFont(font);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(Qt::white);
        p.drawText(marginX, marginY + GlyphTopInCell + fontAscent, QString(character));
    }
    GlyphMask mask;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Canvas pixel (7, 8) is the cell's corner and is stored as (0, 0); offsets run from
            // -7 to 13 across and from -8 to 23 down.
            if (row[x] != qRgb(0, 0, 0)) mask.pixels.emplace_back(x - marginX, y - marginY);
        }
    }
    return masks.emplace(character.unicode(), std::move(mask)).first->second;
}

void QtImageSurface::FillRectangle(const PixelRect& filled, Rgb fill) {
    const QRect area = Clipped(ToQRect(filled));
    if (area.isEmpty()) return;
    painter.reset();
    const QRgb pixel = qRgb(fill.red, fill.green, fill.blue);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // QRect's right edge is inclusive, hence the + 1: an area with left 10 and width 5 has
        // right() 14, and the fill stops before 15.
        std::fill(row + area.left(), row + area.right() + 1, pixel);
    }
}

void QtImageSurface::DrawLine(PixelPoint from, PixelPoint to, Rgb colour) {
    // Lines are horizontal or vertical; drawn as one-pixel rectangles without their end point.
    if (from.y == to.y) {
        if (from.x == to.x) return;
        // The start pixel is drawn whichever way the line runs: 5 to 10 fills 5 through 9, while
        // 10 to 5 fills 6 through 10.
        const int left = from.x < to.x ? from.x : to.x + 1;
        const int right = from.x < to.x ? to.x : from.x + 1;
        FillRectangle({left, from.y, right, from.y + 1}, colour);
    } else if (from.x == to.x) {
        const int top = from.y < to.y ? from.y : to.y + 1;
        const int bottom = from.y < to.y ? to.y : from.y + 1;
        FillRectangle({from.x, top, from.x + 1, bottom}, colour);
    } else {
        QPainter& p = Painter();
        p.setPen(ToQColor(colour));
        p.drawLine(from.x, from.y, to.x, to.y);
    }
}

void QtImageSurface::DrawText(const PixelRect& clip, PixelPoint at, std::string_view text, Rgb textColour,
                              std::optional<Rgb> background) {
    if (clip.Empty()) return;
    // The background covers the whole clip rectangle, not just the cells that hold text.
    if (background) FillRectangle(clip, *background);
    const QString string = MachineTextToString(text);
    if (!exactCells) {
        // A substitute font: the painter places each character in its cell.
        QPainter& p = Painter();
        // The painter outlives this call, so the clip must be undone or it would cut later
        // drawing.
        p.save();
        p.setClipRect(ToQRect(clip));
        p.setPen(ToQColor(textColour));
        for (qsizetype i = 0; i < string.size(); ++i)
            p.drawText(at.x + static_cast<int>(i) * TextCellWidth, at.y + GlyphTopInCell + fontAscent,
                       QString(string[i]));
        p.restore();
        return;
    }
    // Needed even after a background fill, which returns early when its area is empty and does not
    // run at all without a background.
    painter.reset();
    const QRect box = Clipped(ToQRect(clip));
    const QRgb pixel = qRgb(textColour.red, textColour.green, textColour.blue);
    for (qsizetype i = 0; i < string.size(); ++i) {
        const int cellX = at.x + static_cast<int>(i) * TextCellWidth;
        // A glyph may reach 7 pixels left of its cell. With box.right() at 69, a cell at 70 is
        // still drawn, but one at 77 can no longer touch the box.
        if (cellX - TextCellWidth > box.right()) break;
        for (const auto& [dx, dy] : MaskOf(string[i]).pixels) {
            const QPoint pixelAt(cellX + dx, at.y + dy);
            if (box.contains(pixelAt))
                reinterpret_cast<QRgb*>(image.scanLine(pixelAt.y()))[pixelAt.x()] = pixel;
        }
    }
}

void QtImageSurface::DrawPicture(const Picture& picture, const PixelRect& source, PixelPoint at) {
    if (picture.pixels.empty()) return;
    // Only the picture's own pixels: a source reaching past its edge is cut there.
    const int sourceX = source.left;
    const int sourceY = source.top;
    const int width = std::min(source.Width(), picture.width - sourceX);
    const int height = std::min(source.Height(), picture.height - sourceY);
    // A source starting left of or above the picture draws nothing at all; it is not shifted or
    // cut.
    if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0) return;
    const QRect target = Clipped(QRect(at.x, at.y, width, height));
    if (target.isEmpty()) return;
    painter.reset();
    for (int row = target.top(); row <= target.bottom(); ++row) {
        // Clipping on the left or top skips as many source pixels: with at.x = -5 and sourceX =
        // 20, target.left() is 0 and copying starts at source column 25.
        const std::uint32_t* from = picture.pixels.data() +
                                    static_cast<std::size_t>(sourceY + row - at.y) * picture.width +
                                    (sourceX + target.left() - at.x);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(row)) + target.left();
        std::copy(from, from + target.width(), to);
    }
}

} // namespace corvel
