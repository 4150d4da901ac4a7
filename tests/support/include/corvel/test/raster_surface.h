// A Surface that rasterises rectangles, lines and pictures into a pixel grid, and fills text
// boxes with their background without drawing glyphs: enough to check the panel's geometry.
#pragma once

#include "corvel/devices/surface.h"

#include <string>
#include <vector>

namespace corvel::test {

// Drawing calls write straight into one shared image, so later calls overwrite earlier ones, while
// drawn strings are kept apart in call order for a test to read.
class RasterSurface final : public Surface {
public:
    RasterSurface(int width, int height) : image(Picture::Filled(width, height, Rgb{1, 2, 3})) {}
    // Right and bottom are exclusive: left 2 and right 5 paint columns 2, 3 and 4.
    void FillRectangle(const PixelRect& area, Rgb fill) override {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                image.Set(x, y, fill);
    }
    void DrawLine(PixelPoint from, PixelPoint to, Rgb colour) override {
        const int stepX = to.x > from.x ? 1 : to.x < from.x ? -1 : 0;
        const int stepY = to.y > from.y ? 1 : to.y < from.y ? -1 : 0;
        // The end point stays unpainted: (0,0) to (3,0) sets x 0, 1 and 2. Both coordinates must
        // arrive together, so lines have to be horizontal, vertical or at exactly 45 degrees;
        // otherwise the loop steps past the end.
        for (int x = from.x, y = from.y; x != to.x || y != to.y; x += stepX, y += stepY)
            image.Set(x, y, colour);
    }
    void DrawText(const PixelRect& box, PixelPoint, std::string_view text, Rgb textColour,
                  std::optional<Rgb> background) override {
        if (background) FillRectangle(box, *background);
        // Records the box's corner, not the text position passed in.
        texts.push_back({std::string(text), textColour, box.left, box.top});
    }
    void DrawPicture(const Picture& picture, const PixelRect& source, PixelPoint at) override {
        for (int row = 0; row < source.Height(); ++row)
            for (int column = 0; column < source.Width(); ++column)
                image.Set(at.x + column, at.y + row, picture.At(source.left + column, source.top + row));
    }

    struct Text {
        std::string text;
        Rgb colour;
        int left;
        int top;
    };
    Picture image;
    std::vector<Text> texts;
};

} // namespace corvel::test
