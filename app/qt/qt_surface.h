// The Surface on a QImage: the window's 572 x 465 backing image, drawn at once and only copied by
// paint events. Text uses the embedded 7 x 14 fixed font in 7 x 16 cells.
#pragma once

#include "corvel/devices/surface.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

namespace corvel {

// The terminal font: the embedded 7 x 14 bitmap font, loaded once per process.
QFont TerminalFont();

class QtImageSurface final : public Surface {
public:
    QtImageSurface(int width, int height);
    ~QtImageSurface() override;

    void FillRectangle(int left, int top, int right, int bottom, Rgb fill) override;
    void DrawLine(int x1, int y1, int x2, int y2, Rgb colour) override;
    void DrawText(int left, int top, int right, int bottom, int x, int y, std::string_view text,
                  Rgb textColour, std::optional<Rgb> background) override;
    void DrawPicture(const Picture& picture, int sourceX, int sourceY, int width, int height, int x,
                     int y) override;

    // The image with every pending drawing finished; valid until the next drawing call.
    const QImage& Image();

private:
    QPainter& Painter();

    QImage image;
    std::unique_ptr<QPainter> painter;
    QFont font;
    int fontAscent = 12;
    bool exactCells = true;
};

// The QString a run of machine bytes shows as (arrows and house for 0x18, 0x19, 0x7F).
QString MachineTextToString(std::string_view text);

} // namespace corvel
