// The terminal, the status panel and the title drawn on the Qt backing image, checked on pixels.
#include "corvel/devices/terminal_draw.h"
#include "corvel/shell/panel_drawing.h"
#include "qt_app.h"
#include "qt_surface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace corvel {
namespace {

using test::App;

// Carries a copied-out image together with the counting and cell lookups the tests need. It is a
// plain aggregate, so a piece cut from another drawing can be wrapped in place, as in
// Drawn{firstA}, and counted in its own coordinates starting at (0, 0).
struct Drawn {
    QImage image;
    // The pixels of terminal cell (row, column): 7 x 16 starting at client (5 + 7c, 50 + 16r).
    QImage Cell(int row, int column) const {
        return image.copy(ScreenAreaLeft + TextCellWidth * column, ScreenAreaTop + TextCellHeight * row,
                          TextCellWidth, TextCellHeight);
    }
    // Counts exact matches of the whole QRgb, alpha included, so colours built with qRgb are
    // opaque and match only opaque pixels. QRect's right() and bottom() are the last pixels inside
    // the area, which is why both loops run with <=. The area must lie within the image.
    int CountColour(const QRect& area, QRgb colour) const {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) == colour;
        return count;
    }
};

// A terminal whose rows hold the given texts.
struct Rows {
    // Members are initialised in declaration order, so the bell has to stand before the terminal
    // that is constructed with it.
    NoBell bell;
    Terminal terminal{bell};
    Rows() { terminal.TerminalInit(); }
    // Overwrites the start of a row and ends it with a zero byte; cells beyond that byte keep what
    // they held. There is no bounds check: a full 80-character text puts the zero at index 80, so
    // the row needs room for one more than its 80 columns.
    void Set(int row, std::string_view text) {
        std::copy(text.begin(), text.end(), terminal.rows[static_cast<std::size_t>(row)].begin());
        terminal.rows[static_cast<std::size_t>(row)][text.size()] = '\0';
    }
};

Drawn DrawTerminal(const Terminal& terminal, bool stepping) {
    App();
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    // This dark grey is neither the black nor the white the terminal is drawn in, so a pixel that
    // still has it afterwards was not painted by TerminalDraw.
    surface.FillRectangle({0, 0, WindowClientWidth, WindowClientHeight}, Rgb{9, 9, 9});
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    TerminalDraw(screen, terminal, true, stepping);
    // The surface ends with this function; copy() gives the result pixels of its own.
    return Drawn{surface.Image().copy()};
}

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// The same text as the font draws it through a painter: the reference the surface's glyph copies
// must equal pixel for pixel, clipped to the box and over or without a background.
QImage PainterText(const QImage& under, QRect box, QPoint at, std::string_view text, QColor colour,
                   std::optional<QColor> background) {
    QImage image = under.copy();
    QPainter painter(&image);
    painter.setFont(TerminalFont());
    // Without smoothing a glyph pixel is either the text colour or left alone, which exact
    // comparison and the colour counts rely on.
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The clip covers the text as well as the background fill, so glyph parts outside the box
    // leave the image beneath unchanged.
    painter.setClipRect(box);
    if (background) painter.fillRect(box, *background);
    painter.setPen(colour);
    // QPainter places text by its baseline, while `at` is the top of the text cell; the font's
    // ascent plus one pixel leads from one to the other.
    painter.drawText(at.x(), at.y() + 1 + QFontMetrics(TerminalFont()).ascent(), MachineTextToString(text));
    return image;
}

TEST(QtSurface, TextMatchesThePaintersRenderingOfTheFont) {
    App();
    std::string every;
    // The counter is an int because an 8-bit one could never reach 0x100 and the loop would not
    // end. It yields 224 characters, the house at 0x7F among them.
    for (int byte = 0x20; byte < 0x100; ++byte)
        every.push_back(static_cast<char>(byte));
    // The two arrows lie below 0x20, so the loop misses them; with them the string has 226
    // characters.
    every += "\x18\x19";
    const struct {
        QRect box;
        QPoint at;
        std::optional<QColor> background;
    } cases[] = {
        {QRect(0, 0, 572, 465), QPoint(2, 3), QColor(0, 0, 128)},
        {QRect(10, 20, 200, 9), QPoint(4, 17), std::nullopt}, // cut through the glyphs' middle
        {QRect(0, 100, 572, 16), QPoint(-3, 100), QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        QtImageSurface surface(WindowClientWidth, WindowClientHeight);
        surface.FillRectangle({0, 0, WindowClientWidth, WindowClientHeight}, Rgb{40, 90, 10});
        const QImage before = surface.Image().copy();
        // Rows of 80 characters start at 0, 80 and 160, and substr shortens the last one to the 66
        // that remain. Each row is drawn 16 pixels below the one before.
        for (std::size_t start = 0; start < every.size(); start += 80) {
            const std::string_view part = std::string_view(every).substr(start, 80);
            const int y = c.at.y() + static_cast<int>(start / 80) * TextCellHeight;
            const auto bg = c.background
                                ? std::optional<Rgb>(Rgb{static_cast<std::uint8_t>(c.background->red()),
                                                         static_cast<std::uint8_t>(c.background->green()),
                                                         static_cast<std::uint8_t>(c.background->blue())})
                                : std::nullopt;
            // QRect names its last pixel, the surface's rectangle the first one past it, hence the
            // + 1. The box QRect(10, 20, 200, 9) has right() 209 and bottom() 28 and becomes {10,
            // 20, 210, 29}.
            surface.DrawText({c.box.left(), c.box.top(), c.box.right() + 1, c.box.bottom() + 1},
                             {c.at.x(), y}, part, Rgb{128, 0, 0}, bg);
        }
        // Each part is painted over the result of the previous one, in the same order as on the
        // surface, so both images build up alike.
        QImage expected = before;
        for (std::size_t start = 0; start < every.size(); start += 80) {
            const int y = c.at.y() + static_cast<int>(start / 80) * TextCellHeight;
            expected =
                PainterText(expected, c.box, QPoint(c.at.x(), y), std::string_view(every).substr(start, 80),
                            QColor(128, 0, 0), c.background);
        }
        EXPECT_EQ(surface.Image(), expected) << c.box.top();
    }
}

TEST(QtTerminalDrawing, CharactersSitInExactSevenBySixteenCells) {
    Rows rows;
    rows.Set(0, std::string("A") + std::string(78, ' ') + "A");
    rows.Set(5, "HELLO, WORLD");
    rows.Set(23, "\x18\x19\x7F ");
    const Drawn drawn = DrawTerminal(rows.terminal, false);

    // The screen area is exactly covered: the pixels around it are untouched.
    EXPECT_EQ(drawn.image.pixel(4, 50), qRgb(9, 9, 9));
    // The area ends at x = 5 + 7 * 80 = 565 and y = 50 + 16 * 24 = 434, both exclusive. So 565 and
    // 434 are the first untouched positions, and (564, 433) is the last pixel inside.
    EXPECT_EQ(drawn.image.pixel(565, 433), qRgb(9, 9, 9));
    EXPECT_EQ(drawn.image.pixel(5, 434), qRgb(9, 9, 9));
    EXPECT_EQ(drawn.image.pixel(564, 433), Black);

    const QImage firstA = drawn.Cell(0, 0);
    EXPECT_GT(Drawn{firstA}.CountColour(firstA.rect(), White), 10);
    EXPECT_EQ(drawn.Cell(0, 79), firstA) << "column 79 holds the same glyph, 553 pixels on";
    EXPECT_EQ(drawn.Cell(5, 2), drawn.Cell(5, 10)) << "both L's of HELLO, WORLD look alike";
    EXPECT_NE(drawn.Cell(5, 0), drawn.Cell(5, 1));
    // The text fills columns 0 to 11, so column 12 is the first after its end; row 6 was never set
    // and serves as the blank reference.
    EXPECT_EQ(drawn.Cell(5, 12), drawn.Cell(6, 0)) << "after the text the band is background";
    EXPECT_EQ(drawn.CountColour(QRect(5, 50 + 16 * 6, 560, 16), White), 0);

    // Arrow up, arrow down and the house are distinct visible glyphs.
    const QImage up = drawn.Cell(23, 0);
    const QImage down = drawn.Cell(23, 1);
    const QImage house = drawn.Cell(23, 2);
    const QImage blank = drawn.Cell(23, 3);
    EXPECT_NE(up, blank);
    EXPECT_NE(down, blank);
    EXPECT_NE(house, blank);
    EXPECT_NE(up, down);
    EXPECT_EQ(up.mirrored(false, true).copy(0, 2, 7, 12), down.copy(0, 2, 7, 12))
        << "the arrows are mirror images";
}

TEST(QtTerminalDrawing, ReverseVideoAndSteppingBanner) {
    Rows rows;
    rows.Set(0, "TOP ROW TEXT");
    rows.terminal.reverseVideo = 1;
    const Drawn reversed = DrawTerminal(rows.terminal, false);
    // This pixel lies in row 9, column 42, where no text was set, so it shows pure background.
    EXPECT_EQ(reversed.image.pixel(300, 200), White) << "reverse video paints black on white";
    EXPECT_GT(reversed.CountColour(QRect(5, 50, 7 * 12, 16), Black), 20);

    rows.terminal.reverseVideo = 0;
    const Drawn stepping = DrawTerminal(rows.terminal, true);
    EXPECT_EQ(stepping.CountColour(QRect(5, 50, 7 * 64, 16), White), 0) << "the row's own text is hidden";
    // The banner takes columns 64 to 77 of the top row, x 453 to 550. Column 78 must be blank
    // again, which the last check compares with an empty cell of row 1.
    const QImage banner = stepping.image.copy(5 + 7 * 64, 50, 7 * 14, 16);
    EXPECT_GT(Drawn{banner}.CountColour(banner.rect(), White), 60);
    EXPECT_EQ(stepping.Cell(0, 64), stepping.Cell(0, 65)) << "the banner starts with dots";
    EXPECT_EQ(stepping.Cell(0, 78), stepping.Cell(1, 0));
}

TEST(QtStatusPanel, LedsRegistersAndFlagColours) {
    App();
    struct Case {
        RunState state;
        Capture capture;
        QRgb run;
        QRgb debug;
        QRgb captureLed;
    };
    const PanelColours colours;
    // The expected colours are read from the drawn LED pictures instead of being written out, at
    // offset (4, 4). The checks below read the panel at the same offset from each LED's corner:
    // the Run LED at (34, 447) is tested at (38, 451).
    const Rgb off = DrawnLedPicture(LedColour::Off, colours.face).At(4, 4);
    const Rgb green = DrawnLedPicture(LedColour::Green, colours.face).At(4, 4);
    const Rgb red = DrawnLedPicture(LedColour::Red, colours.face).At(4, 4);
    const auto q = [](Rgb c) { return qRgb(c.red, c.green, c.blue); };
    const Case cases[] = {{RunState::Title, Capture::Off, q(off), q(off), q(off)},
                          {RunState::Running, Capture::On, q(green), q(off), q(green)},
                          {RunState::Suspended, Capture::Busy, q(red), q(off), q(red)},
                          {RunState::Debugging, Capture::Off, q(off), q(red), q(off)},
                          {RunState::Stepping, Capture::Off, q(off), q(green), q(off)}};
    // Finds no picture for any name, so the LEDs on the panel are compared with the drawn ones.
    // The override is private here but is still reached through the PictureSource base.
    class NoPictures final : public PictureSource {
        std::optional<Picture> LoadPicture(std::string_view) const override { return std::nullopt; }
    } none;
    const PanelGraphics graphics = LoadPanelGraphics(none, colours);
    for (const Case& c : cases) {
        QtImageSurface surface(WindowClientWidth, WindowClientHeight);
        StatusPanelValues values;
        values.state = c.state;
        values.captureState = c.capture;
        values.registers.P = 0xA5;
        values.registers.S = 0x01FF;
        PaintStatusPanel(surface, graphics, values, true);
        const QImage image = surface.Image().copy();
        EXPECT_EQ(image.pixel(34 + 4, 447 + 4), c.run) << static_cast<int>(c.state);
        EXPECT_EQ(image.pixel(95 + 4, 447 + 4), c.debug) << static_cast<int>(c.state);
        EXPECT_EQ(image.pixel(170 + 4, 447 + 4), c.captureLed) << static_cast<int>(c.state);

        // Each flag box holds its letter in maroon (set) or navy (clear), on light grey.
        const Drawn drawn{image};
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 0 has the rightmost box, at x = 529, and each higher bit stands 8 pixels further
            // left, down to bit 7 at 473. 0xA5 sets bits 0, 2, 5 and 7, so those four letters are
            // expected in maroon.
            const QRect box(529 - 8 * bit, 444, 8, 16);
            const bool set = (0xA5 >> bit) & 1;
            EXPECT_GT(drawn.CountColour(box, set ? qRgb(128, 0, 0) : qRgb(0, 0, 128)), 5) << bit;
            EXPECT_EQ(drawn.CountColour(box, set ? qRgb(0, 0, 128) : qRgb(128, 0, 0)), 0) << bit;
            EXPECT_GT(drawn.CountColour(box, qRgb(192, 192, 192)), 40) << bit;
        }
        // SP shows four navy digits in its 28-pixel box; the label before it is black.
        EXPECT_GT(drawn.CountColour(QRect(410, 444, 28, 16), qRgb(0, 0, 128)), 20);
        EXPECT_GT(drawn.CountColour(QRect(389, 444, 21, 16), Black), 10);
    }
}

// Every label, value and flag letter of the status panel stands where the layout puts it: each,
// drawn again at its own place, in its colour and box, changes no pixel. The status byte 0xB1 reads
// differently from the right, so flags drawn in each other's boxes show.
TEST(QtStatusPanel, EveryFieldStandsInItsPlace) {
    App();
    class NoPictures final : public PictureSource {
        std::optional<Picture> LoadPicture(std::string_view) const override { return std::nullopt; }
    } none;
    StatusPanelValues values;
    values.state = RunState::Running;
    values.registers.PC = 0x8A3F;
    values.registers.A = 0x5C;
    values.registers.X = 0x3E;
    values.registers.Y = 0x07;
    values.registers.S = 0x01C4;
    values.registers.P = 0xB1;
    const PanelGraphics graphics = LoadPanelGraphics(none, PanelColours{});

    // One piece of text with its horizontal limits, `right` being exclusive, and the text starts
    // at `left`. Labels have no background and a box reaching to the window's edge, so they are
    // not cut; figures and flags refill their own box.
    struct Field {
        int left, right;
        std::string text;
        Rgb colour;
        std::optional<Rgb> background;
    };
    std::vector<Field> fields;
    const std::pair<int, const char*> labels[] = {{7, "Run"},   {55, "Debug"}, {115, "Capture"},
                                                  {200, "PC="}, {263, "A="},   {305, "X="},
                                                  {347, "Y="},  {389, "SP="},  {452, "PS="}};
    for (const auto& [x, text] : labels)
        fields.push_back({x, WindowClientWidth, text, color::Black, std::nullopt});
    const std::tuple<int, int, const char*> figures[] = {
        {221, 249, "8A3F"}, {277, 291, "5C"}, {319, 333, "3E"}, {361, 375, "07"}, {410, 438, "01C4"}};
    for (const auto& [left, right, text] : figures)
        fields.push_back({left, right, text, color::Navy, color::LightGrey});
    // The string is indexed by bit number, so C belongs to bit 0 and N to bit 7. 0xB1 sets bits 0,
    // 4, 5 and 7: C, B, R and N are maroon, the others navy. 0xA5 would not do here, as its bits
    // read the same from both ends.
    for (int bit = 0; bit < 8; ++bit) {
        const bool set = (0xB1 >> bit) & 1;
        fields.push_back({529 - 8 * bit, 537 - 8 * bit, std::string(1, "CZIDBRVN"[bit]),
                          set ? color::Maroon : color::Navy, color::LightGrey});
    }
    // The panel is painted afresh for each field, so a mismatch in one cannot carry over into the
    // next.
    for (const Field& field : fields) {
        QtImageSurface surface(WindowClientWidth, WindowClientHeight);
        PaintStatusPanel(surface, graphics, values, true);
        // The snapshot needs its own pixels, because the same surface is drawn on again before the
        // two are compared.
        const QImage drawn = surface.Image().copy();
        surface.DrawText({field.left, 444, field.right, 460}, {field.left, 444}, field.text, field.colour,
                         field.background);
        EXPECT_EQ(surface.Image(), drawn) << field.text << " is not at x " << field.left;
    }
}

} // namespace
} // namespace corvel
