// A small pixel-art canvas for the panel's pictures: exact pixels in the 16-colour palette that the
// front panel's pictures share, straight lines, rectangles, character-grid sprites and a tiny
// 5-row caption font. Nothing is antialiased, so every picture holds palette colours only.
#pragma once

#include <QColor>
#include <QImage>
#include <string_view>

namespace corvel::artwork {

// The 16-colour palette of the panel pictures, with one letter each for character-grid sprites.
namespace palette {
inline const QColor Black{0, 0, 0};        // K
inline const QColor Navy{0, 0, 128};       // N
inline const QColor Green{0, 128, 0};      // G
inline const QColor Teal{0, 128, 128};     // T
inline const QColor Maroon{128, 0, 0};     // M
inline const QColor Purple{128, 0, 128};   // P
inline const QColor Olive{128, 128, 0};    // O
inline const QColor Silver{192, 192, 192}; // S
inline const QColor Grey{128, 128, 128};   // D
inline const QColor Blue{0, 0, 255};       // B
inline const QColor Lime{0, 255, 0};       // L
inline const QColor KeyCyan{0, 255, 255};  // c: the key colour, background only
inline const QColor Red{255, 0, 0};        // R
inline const QColor Fuchsia{255, 0, 255};  // F
inline const QColor Yellow{255, 255, 0};   // Y
inline const QColor White{255, 255, 255};  // W
} // namespace palette

// The palette colour of a sprite letter; '.' and unknown letters give an invalid colour (skip).
QColor PaletteColour(char letter);

class PixelCanvas {
public:
    // A canvas of the given size filled with the key colour.
    PixelCanvas(int width, int height);

    // One pixel; pixels outside the canvas are ignored.
    void Put(int x, int y, const QColor& colour);
    // A filled rectangle with both corners inclusive.
    void Fill(int x1, int y1, int x2, int y2, const QColor& colour);
    // The outline of a rectangle with both corners inclusive.
    void Frame(int x1, int y1, int x2, int y2, const QColor& colour);
    // A one-pixel line between two points, both ends drawn.
    void Line(int x1, int y1, int x2, int y2, const QColor& colour);
    // A sprite whose rows are separated by '\n'; each letter is a palette colour, '.' is skipped.
    void Stamp(int x, int y, std::string_view rows);
    // A caption in the 5-row font with its last column at `right` and its bottom row at `bottom`;
    // returns the caption's left column.
    int CaptionRightAligned(std::string_view text, int right, int bottom, const QColor& colour);
    // The caption's width in pixels.
    static int CaptionWidth(std::string_view text);

    const QImage& Image() const { return image_; }

private:
    QImage image_;
};

} // namespace corvel::artwork
