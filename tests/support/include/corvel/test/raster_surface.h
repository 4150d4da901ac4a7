// A Surface that rasterises rectangles, lines and pictures into a pixel grid, and fills text
// boxes with their background without drawing glyphs: enough to check the panel's geometry.
#pragma once

#include "corvel/devices/surface.h"

#include <string>
#include <vector>

namespace corvel::test {

// Draws into image so that a test can read back single pixels, and keeps each text with its colour
// and top left corner in texts. Rectangles leave out their right and bottom edges, and a text's
// background is painted through the same rectangle code. Pixels nothing has drawn on keep the
// colour the constructor filled in.
class RasterSurface final : public Surface {
public:
    RasterSurface(int width, int height) : image(Picture::Filled(width, height, Rgb{1, 2, 3})) {}
    void FillRectangle(int left, int top, int right, int bottom, Rgb fill) override {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                image.Set(x, y, fill);
    }
    void DrawLine(int x1, int y1, int x2, int y2, Rgb colour) override {
        const int stepX = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
        const int stepY = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
        // The end point is not drawn: from (0, 0) to (3, 0) sets x = 0, 1 and 2. Both coordinates
        // must reach the end together, so lines have to be horizontal, vertical or at 45 degrees.
        for (int x = x1, y = y1; x != x2 || y != y2; x += stepX, y += stepY)
            image.Set(x, y, colour);
    }
    void DrawText(int left, int top, int right, int bottom, int, int, std::string_view text, Rgb textColour,
                  std::optional<Rgb> background) override {
        if (background) FillRectangle(left, top, right, bottom, *background);
        texts.push_back({std::string(text), textColour, left, top});
    }
    void DrawPicture(const Picture& picture, int sourceX, int sourceY, int width, int height, int x,
                     int y) override {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                image.Set(x + column, y + row, picture.At(sourceX + column, sourceY + row));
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
