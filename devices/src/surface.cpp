// Pictures as plain pixel arrays.
#include "corvel/devices/surface.h"

namespace corvel {

Picture Picture::Filled(int width, int height, Rgb fill) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // Both factors are widened before multiplying, so the pixel count is not worked out in int.
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                          PackPixel(fill));
    return picture;
}

Rgb Picture::At(int x, int y) const {
    return UnpackPixel(pixels[static_cast<std::size_t>(y * width + x)]);
}

void Picture::Set(int x, int y, Rgb colour) {
    // Points outside are dropped; unchecked, x == width would land on the next row's first pixel.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y * width + x)] = PackPixel(colour);
}

} // namespace corvel
