// The pixel canvas and its caption font: five rows high, most letters four columns wide, with one
// blank column between letters.
#include "pixel_canvas.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace corvel::artwork {

namespace {

// The width isn't stored but read from the first row, so `rows` needs at least one '\n' and rows
// of equal length, with no '\n' after the last.
struct Glyph {
    char letter;
    std::string_view rows; // five rows of equal width, '#' set
};

// Order is free, since lookup scans from the front and the first match wins. Keep the count in
// step with the entries: too large a count leaves blank glyphs with letter '\0' and no rows.
constexpr std::array<Glyph, 30> CaptionFont{{
    {'A', ".##.\n#..#\n####\n#..#\n#..#"},
    {'B', "###.\n#..#\n###.\n#..#\n###."},
    {'C', ".###\n#...\n#...\n#...\n.###"},
    {'D', "###.\n#..#\n#..#\n#..#\n###."},
    {'E', "####\n#...\n###.\n#...\n####"},
    {'G', ".###\n#...\n#.##\n#..#\n.###"},
    {'H', "#..#\n#..#\n####\n#..#\n#..#"},
    {'I', "###\n.#.\n.#.\n.#.\n###"},
    {'L', "#...\n#...\n#...\n#...\n####"},
    {'M', "#...#\n##.##\n#.#.#\n#...#\n#...#"},
    {'N', "#..#\n##.#\n#.##\n#..#\n#..#"},
    {'O', ".##.\n#..#\n#..#\n#..#\n.##."},
    {'P', "###.\n#..#\n###.\n#...\n#..."},
    {'Q', ".##.\n#..#\n#..#\n#.#.\n.#.#"},
    {'R', "###.\n#..#\n###.\n#.#.\n#..#"},
    {'S', ".###\n#...\n.##.\n...#\n###."},
    {'T', "###\n.#.\n.#.\n.#.\n.#."},
    {'U', "#..#\n#..#\n#..#\n#..#\n.##."},
    {'V', "#...#\n#...#\n.#.#.\n.#.#.\n..#.."},
    {'X', "#...#\n.#.#.\n..#..\n.#.#.\n#...#"},
    {'0', "###\n#.#\n#.#\n#.#\n###"},
    {'1', ".#.\n##.\n.#.\n.#.\n###"},
    {'2', "###\n..#\n###\n#..\n###"},
    {'5', "###\n#..\n###\n..#\n###"},
    {'6', "###\n#..\n###\n#.#\n###"},
    {'c', "###\n#..\n#..\n#..\n###"}, // the narrow C of chip markings
    {'?', "###\n..#\n.##\n...\n.#."},
    {' ', "..\n..\n..\n..\n.."},
    {'-', "...\n...\n###\n...\n..."},
    {'/', "..#\n..#\n.#.\n#..\n#.."},
}};

// Matching is case-sensitive: 'C' gives the four-column letter and 'c' the three-column one. The
// pointer refers to the constant table, so it stays valid and is not to be freed.
const Glyph* FindGlyph(char letter) {
    for (const Glyph& glyph : CaptionFont)
        if (glyph.letter == letter) return &glyph;
    return nullptr;
}

// The offset of the first '\n' equals the length of the top row: 5 for 'M', 3 for 'I'.
int GlyphWidth(const Glyph& glyph) {
    return static_cast<int>(glyph.rows.find('\n'));
}

} // namespace

QColor PaletteColour(char letter) {
    switch (letter) {
    case 'K': return palette::Black;
    case 'N': return palette::Navy;
    case 'G': return palette::Green;
    case 'T': return palette::Teal;
    case 'M': return palette::Maroon;
    case 'P': return palette::Purple;
    case 'O': return palette::Olive;
    case 'S': return palette::Silver;
    case 'D': return palette::Grey;
    case 'B': return palette::Blue;
    case 'L': return palette::Lime;
    case 'c': return palette::KeyCyan;
    case 'R': return palette::Red;
    case 'F': return palette::Fuchsia;
    case 'Y': return palette::Yellow;
    case 'W': return palette::White;
    default: return {};
    }
}

PixelCanvas::PixelCanvas(int width, int height) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(palette::KeyCyan);
}

// The other drawing methods set their pixels through here, so this one check clips shapes that run
// over an edge.
void PixelCanvas::Put(int x, int y, const QColor& colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    image_.setPixelColor(x, y, colour);
}

// Corners must come in ascending order; if x2 < x1 or y2 < y1, nothing is drawn.
void PixelCanvas::Fill(int x1, int y1, int x2, int y2, const QColor& colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            Put(x, y, colour);
}

void PixelCanvas::Frame(int x1, int y1, int x2, int y2, const QColor& colour) {
    Line(x1, y1, x2, y1, colour);
    Line(x1, y2, x2, y2, colour);
    Line(x1, y1, x1, y2, colour);
    Line(x2, y1, x2, y2, colour);
}

// Bresenham's integer line: `error` tracks the drift from the ideal line, with dy held negative.
// From (0, 0) to (3, 1), dx = 3, dy = -1 and error starts at 2; the pixels are (0, 0), (1, 0), (2,
// 1), (3, 1). The ends may come in either order.
void PixelCanvas::Line(int x1, int y1, int x2, int y2, const QColor& colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Put(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        // Taken once before both tests, so that the x step's change to `error` can't affect the y
        // decision; when both pass, the move is diagonal.
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x1 += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y1 += stepY;
        }
    }
}

void PixelCanvas::Stamp(int x, int y, std::string_view rows) {
    int column = 0;
    int row = 0;
    for (char letter : rows) {
        if (letter == '\n') {
            ++row;
            column = 0;
            continue;
        }
        const QColor colour = PaletteColour(letter);
        if (colour.isValid()) Put(x + column, y + row, colour);
        // Skipped letters advance too, so '.' keeps the pixels after it in their columns.
        ++column;
    }
}

int PixelCanvas::CaptionWidth(std::string_view text) {
    int width = 0;
    for (char letter : text) {
        const Glyph* glyph = FindGlyph(letter);
        // Letters outside the font take no room; CaptionRightAligned must skip the same ones, or
        // captions would miss their right edge.
        if (glyph == nullptr) continue;
        width += GlyphWidth(*glyph) + 1;
    }
    // Drops the gap counted after the last glyph: "RUN" is 3 * (4 + 1) - 1 = 14.
    return width > 0 ? width - 1 : 0;
}

int PixelCanvas::CaptionRightAligned(std::string_view text, int right, int bottom, const QColor& colour) {
    // With `right` = 40, "RUN" starts at 40 - 14 + 1 = 27 and fills columns 27 to 40. An empty
    // caption draws nothing and returns right + 1.
    const int left = right - CaptionWidth(text) + 1;
    int x = left;
    for (char letter : text) {
        const Glyph* glyph = FindGlyph(letter);
        if (glyph == nullptr) continue;
        int column = 0;
        int row = 0;
        for (char bit : glyph->rows) {
            if (bit == '\n') {
                ++row;
                column = 0;
                continue;
            }
            // Row 0 lands on bottom - 4 and row 4 on `bottom`; clear bits leave the background as
            // it was.
            if (bit == '#') Put(x + column, bottom - 4 + row, colour);
            ++column;
        }
        x += GlyphWidth(*glyph) + 1;
    }
    return left;
}

} // namespace corvel::artwork
