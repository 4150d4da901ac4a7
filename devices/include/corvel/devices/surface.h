// The drawing surface the front panel, the terminal and the debugger screen paint on: filled
// rectangles, one-pixel lines, clipped text in 7 x 16 cells and pictures, placed by pixel points
// and rectangles. The desktop front end
// implements it on its backing image; tests implement it on their own. It lives beside the
// devices because the terminal draws its own screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvel {

// A colour as 8-bit red, green and blue.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

namespace color {
inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Navy{0, 0, 128};
inline constexpr Rgb Maroon{128, 0, 0};
inline constexpr Rgb LightGrey{192, 192, 192};
inline constexpr Rgb DarkGrey{128, 128, 128};
inline constexpr Rgb Cyan{0, 255, 255};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb Teal{0, 128, 128};
} // namespace color

// Width and height of one text cell in pixels: 80 columns fill the 560-pixel screen area.
inline constexpr int TextCellWidth = 7;
inline constexpr int TextCellHeight = 16;
// The font's glyphs are 14 pixels high: in a 16-pixel cell drawn from y their top lies one pixel
// down, so the terminal's rows have a pixel of space above and below their text.
inline constexpr int GlyphTopInCell = 1;

// The screen area the terminal and the debugger draw into: 560 x 384 pixels. They draw on a screen
// surface whose origin is the window's client point (5, 5), so the area's top-left is (0, 45).
inline constexpr int ScreenAreaWidth = 560;
inline constexpr int ScreenAreaHeight = 384;
inline constexpr int ScreenDrawTop = 45;

// A pixel's place: x to the right, y down from the surface's origin.
struct PixelPoint {
    int x = 0;
    int y = 0;

    // The point `dx` pixels right and `dy` down.
    constexpr PixelPoint Moved(int dx, int dy) const { return {x + dx, y + dy}; }
    friend constexpr bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A rectangle of pixels: left and top are its first column and row, right and bottom lie just past
// its last ones, so {0, 0, 7, 16} is one text cell.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The rectangle of `width` x `height` pixels whose top-left pixel is `at`.
    static constexpr PixelRect Sized(PixelPoint at, int width, int height) {
        return {at.x, at.y, at.x + width, at.y + height};
    }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // True when it holds no pixel.
    constexpr bool Empty() const { return right <= left || bottom <= top; }
    // The rectangle `dx` pixels right and `dy` down.
    constexpr PixelRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A picture as rows of pixels, each 0xFFRRGGBB, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // A picture of the given size filled with one colour.
    static Picture Filled(int width, int height, Rgb fill);
    // The colour of pixel (x, y); the caller keeps x and y inside the picture.
    Rgb At(int x, int y) const;
    // Sets pixel (x, y); coordinates outside the picture are ignored.
    void Set(int x, int y, Rgb colour);
};

// Packs a colour as a 0xFFRRGGBB pixel, and back.
constexpr std::uint32_t PackPixel(Rgb colour) {
    return 0xFF000000u | static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}
constexpr Rgb UnpackPixel(std::uint32_t pixel) {
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

class Surface {
public:
    virtual ~Surface() = default;
    // Fills `area` with one colour.
    virtual void FillRectangle(const PixelRect& area, Rgb fill) = 0;
    // A one-pixel horizontal or vertical line from `from` towards `to`; `to` itself is not drawn.
    virtual void DrawLine(PixelPoint from, PixelPoint to, Rgb colour) = 0;
    // Writes the bytes of `text` in 7 x 16 cells from `at` (the glyphs GlyphTopInCell pixels
    // below it), clipped to `box`. With a background the whole box is filled with it first;
    // without, the text is drawn over what is there. Bytes are the machine's characters: 0x18,
    // 0x19 and 0x7F show as arrow up, arrow down and a house; 0x20-0x7E as ASCII; 0xA0-0xFF as
    // Latin-1.
    virtual void DrawText(const PixelRect& box, PixelPoint at, std::string_view text, Rgb textColour,
                          std::optional<Rgb> background) = 0;
    // Copies the `source` pixels of the picture with their top-left pixel to `at`.
    virtual void DrawPicture(const Picture& picture, const PixelRect& source, PixelPoint at) = 0;
};

// A view of another surface with its origin moved: drawing at (x, y) lands at (x + dx, y + dy).
class OffsetSurface final : public Surface {
public:
    OffsetSurface(Surface& targetSurface, int offsetX, int offsetY)
        : target(targetSurface), dx(offsetX), dy(offsetY) {}
    void FillRectangle(const PixelRect& area, Rgb fill) override {
        target.FillRectangle(area.Moved(dx, dy), fill);
    }
    void DrawLine(PixelPoint from, PixelPoint to, Rgb colour) override {
        target.DrawLine(from.Moved(dx, dy), to.Moved(dx, dy), colour);
    }
    void DrawText(const PixelRect& box, PixelPoint at, std::string_view text, Rgb textColour,
                  std::optional<Rgb> background) override {
        target.DrawText(box.Moved(dx, dy), at.Moved(dx, dy), text, textColour, background);
    }
    void DrawPicture(const Picture& picture, const PixelRect& source, PixelPoint at) override {
        target.DrawPicture(picture, source, at.Moved(dx, dy));
    }

private:
    Surface& target;
    int dx;
    int dy;
};

} // namespace corvel
