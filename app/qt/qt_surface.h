// The Surface on a QImage: the window's 572 x 465 backing image, drawn at once and only copied by
// paint events. Text uses the embedded 7 x 14 fixed font in 7 x 16 cells. Rectangles, pictures and
// text are written straight into the image's pixels: each glyph is rendered once into a mask and
// then copied, so a figure of the status panel costs a few hundred pixel writes, not a painter.
#pragma once

#include "corvel/devices/surface.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvel {

// The terminal font: the embedded 7 x 14 bitmap font, loaded once per process.
QFont TerminalFont();

class QtImageSurface final : public Surface {
public:
    QtImageSurface(int width, int height);
    ~QtImageSurface() override;

    void FillRectangle(const PixelRect& area, Rgb fill) override;
    void DrawLine(PixelPoint from, PixelPoint to, Rgb colour) override;
    void DrawText(const PixelRect& box, PixelPoint at, std::string_view text, Rgb textColour,
                  std::optional<Rgb> background) override;
    void DrawPicture(const Picture& picture, const PixelRect& source, PixelPoint at) override;

    // The image with every pending drawing finished; valid until the next drawing call.
    const QImage& Image();

private:
    // The pixels a glyph sets, relative to the top-left of its 7 x 16 cell.
    struct GlyphMask {
        std::vector<std::pair<int, int>> pixels;
    };
    QPainter& Painter();
    const GlyphMask& MaskOf(QChar character);
    // `area` cut to the image.
    QRect Clipped(const QRect& area) const;

    QImage image;
    std::unique_ptr<QPainter> painter; // only for what the pixels cannot do alone
    QFont font;
    int fontAscent = 12;
    bool exactCells = true;
    std::unordered_map<char16_t, GlyphMask> masks;
};

// The QString a run of machine bytes shows as (arrows and house for 0x18, 0x19, 0x7F).
QString MachineTextToString(std::string_view text);

} // namespace corvel
