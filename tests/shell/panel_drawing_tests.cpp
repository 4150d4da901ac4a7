// The panel's picture keying and the geometry of its buttons, frame and status panel.
#include "corvel/shell/panel_drawing.h"
#include "corvel/test/raster_surface.h"

#include <gtest/gtest.h>
#include <map>

namespace corvel::test {
namespace {

// Serves pictures from memory, so that a test decides which artwork exists; a name without an
// entry comes back empty. The tests hand such a source to LoadPanelGraphics, or use empty
// graphics, paint the result on a RasterSurface and read back its pixels and recorded texts. Two
// of them paint twice and compare: a button pressed and released again has to match the first
// picture, and a partial status update has to match a full paint. Expected colours come from the
// same PanelColours the graphics or bevels were made with.
class MapPictureSource final : public PictureSource {
public:
    // The name is copied into a std::string because the map's default ordering looks up only its
    // own key type. The picture is returned as a copy, so keying it later leaves the map's entry
    // as the test made it.
    std::optional<Picture> LoadPicture(std::string_view name) const override {
        const auto found = pictures.find(std::string(name));
        if (found == pictures.end()) return std::nullopt;
        return found->second;
    }
    std::map<std::string, Picture> pictures;
};

TEST(PanelPictures, KeyColourTakesTheButtonFaceExactly) {
    MapPictureSource source;
    // Filled with the key colour throughout, so each pixel that is not set below has to come out
    // as the face colour, the corners (0, 0) and (40, 40) included.
    Picture button = Picture::Filled(41, 41, color::Cyan);
    button.Set(10, 10, Rgb{0, 255, 254}); // one step off the key: stays
    button.Set(20, 20, color::Navy);
    source.pictures["RUN_BUTTON"] = button;
    Picture logo = Picture::Filled(563, 394, color::Black);
    logo.Set(5, 5, color::Cyan);
    source.pictures["CORVEL_LOGO"] = logo;

    // Given explicitly and unlike the other colours used here, so a replaced pixel cannot be
    // mistaken for one that was kept.
    const Rgb face{212, 208, 200};
    const PanelGraphics graphics =
        LoadPanelGraphics(source, PanelColours{face, color::White, color::DarkGrey});
    ASSERT_TRUE(graphics.buttons[0]);
    EXPECT_EQ(graphics.buttons[0]->At(0, 0), face);
    EXPECT_EQ(graphics.buttons[0]->At(40, 40), face);
    EXPECT_EQ(graphics.buttons[0]->At(10, 10), (Rgb{0, 255, 254}));
    EXPECT_EQ(graphics.buttons[0]->At(20, 20), color::Navy);
    EXPECT_FALSE(graphics.buttons[1]) << "a missing picture stays absent";
    EXPECT_FALSE(graphics.buttons[6]);
    ASSERT_TRUE(graphics.logo);
    EXPECT_EQ(graphics.logo->At(0, 0), face) << "the logo's key is its own top-left colour, black";
    // Cyan is the buttons' key but not the logo's; it would turn into the face colour here if one
    // fixed key served all pictures.
    EXPECT_EQ(graphics.logo->At(5, 5), color::Cyan);
    for (const auto& led : graphics.leds) {
        ASSERT_TRUE(led) << "LEDs are drawn when no artwork exists";
        EXPECT_EQ(led->At(0, 0), face);
    }
    // Run states have to be told apart by their LEDs. Both can be dereferenced: an absent LED
    // would have ended the test in the loop above.
    EXPECT_NE(graphics.leds[1]->At(4, 4), graphics.leds[2]->At(4, 4));
}

TEST(PanelDrawing, PressingAButtonChangesOnlyItsSlotAndSinksItsBevel) {
    MapPictureSource source;
    Picture picture = Picture::Filled(41, 41, color::Cyan);
    for (int i = 1; i < 40; ++i)
        picture.Set(i, i, color::Navy); // a diagonal shows where it sits
    // The picture has to belong to slot 1, the one drawn below: RUN_BUTTON fills index 0 and
    // IRQ_BUTTON index 1.
    source.pictures["IRQ_BUTTON"] = picture;
    const PanelColours colours;
    const PanelGraphics graphics = LoadPanelGraphics(source, colours);
    RasterSurface surface(WindowClientWidth, WindowClientHeight);
    // -1 names no button, so slot 1 is painted raised. The image is copied next, before DrawButton
    // paints over the same surface.
    PaintPanelFrame(surface, graphics, -1, StatusPanelValues{});
    const Picture raised = surface.image;
    DrawButton(surface, graphics, 1, true);
    const Picture pressed = surface.image;

    const int left = ButtonSlotLeft(1);
    for (int y = 0; y < WindowClientHeight; ++y) {
        for (int x = 0; x < WindowClientWidth; ++x) {
            // The pixels allowed to change are columns left + 1 to left + 46 and rows 1 to 44.
            // Column left, the dividing line, is outside and has to stay.
            if (x > left && x < left + 47 && y >= 1 && y < 45) continue;
            // ASSERT ends the test at the first wrong pixel; EXPECT would report each of them.
            ASSERT_EQ(raised.At(x, y), pressed.At(x, y)) << x << "," << y;
        }
    }
    // The top left and bottom right corners of the bevel swap colours between raised and pressed,
    // which is what makes the button look sunk.
    EXPECT_EQ(raised.At(left + 1, 1), colours.highlight);
    EXPECT_EQ(raised.At(left + 46, 44), colours.shadow);
    EXPECT_EQ(pressed.At(left + 1, 1), colours.shadow);
    EXPECT_EQ(pressed.At(left + 46, 44), colours.highlight);
    EXPECT_EQ(raised.At(left, 30), color::Black) << "the slot's dividing line";
    // Picture pixel (5, 5) sits at (L + 7, 7) raised and two pixels further pressed.
    EXPECT_EQ(raised.At(left + 7, 7), color::Navy);
    // The picture shows Navy here only if it moved as far across as down, since the diagonal holds
    // pixels with equal coordinates.
    EXPECT_EQ(pressed.At(left + 9, 9), color::Navy);
    // With the pressed picture's corner at (left + 4, 4), this is picture pixel (4, 3), beside the
    // diagonal: key colour in the source, so face colour here.
    EXPECT_EQ(pressed.At(left + 8, 7), colours.face);

    // Releasing has to cover all that pressing drew. The comparison takes in the dividing line and
    // rows 0 and 45 too, so a redraw that spills over is also caught.
    DrawButton(surface, graphics, 1, false);
    for (int y = 0; y < 46; ++y)
        for (int x = left; x < left + 47; ++x)
            ASSERT_EQ(surface.image.At(x, y), raised.At(x, y)) << x << "," << y;
}

// Every pixel of a bevel around columns 2-7 and rows 1-4: each outline's corners are drawn by their
// first line, only the last end point is left out, and nothing inside is touched.
TEST(PanelDrawing, ABevelOutlinesItsRectangleAsAPenDraws) {
    const PanelColours colours;
    for (const bool raised : {true, false}) {
        RasterSurface surface(10, 6);
        DrawBevel(surface, colours, {2, 1, 8, 5}, raised);
        const char* const expected[] = {"..........", //
                                        "..LLLLLL..", //
                                        "..L....D..", //
                                        "..L....D..", //
                                        "..LDDDDD..", //
                                        ".........."};
        // A sunken bevel is the raised one with its two colours exchanged, so one expected drawing
        // serves both passes of the loop.
        const Rgb light = raised ? colours.highlight : colours.shadow;
        const Rgb dark = raised ? colours.shadow : colours.highlight;
        for (int y = 0; y < 6; ++y) {
            std::string row;
            for (int x = 0; x < 10; ++x) {
                const Rgb pixel = surface.image.At(x, y);
                // {1, 2, 3} is what the surface holds where nothing was drawn. Any other colour
                // becomes '?', so a failing row shows where it is.
                row += pixel == light ? 'L' : pixel == dark ? 'D' : pixel == Rgb{1, 2, 3} ? '.' : '?';
            }
            EXPECT_EQ(row, expected[y]) << "row " << y << (raised ? " raised" : " sunken");
        }
    }
}

TEST(PanelDrawing, FrameSurroundsTheScreenAreaWithSunkenBevels) {
    const PanelColours colours;
    RasterSurface surface(WindowClientWidth, WindowClientHeight);
    // Without any pictures the frame still has to be painted in full.
    PaintPanelFrame(surface, PanelGraphics{}, -1, StatusPanelValues{});
    // Shadow at the top left and highlight at the bottom right make a bevel sunken. Columns 2 and
    // 568, checked next, belong to the outline one pixel further out.
    EXPECT_EQ(surface.image.At(3, 48), colours.shadow);
    EXPECT_EQ(surface.image.At(567, 435), colours.highlight);
    EXPECT_EQ(surface.image.At(2, 100), colours.shadow);
    EXPECT_EQ(surface.image.At(568, 100), colours.highlight);
    EXPECT_EQ(surface.image.At(0, 100), colours.face);
    EXPECT_EQ(surface.image.At(570, 100), colours.face);
    EXPECT_EQ(surface.image.At(5, 50), (Rgb{1, 2, 3})) << "the screen area is left to its owner";
    EXPECT_EQ(surface.image.At(564, 433), (Rgb{1, 2, 3}));
    EXPECT_EQ(surface.image.At(300, 464), colours.face);
    EXPECT_EQ(surface.image.At(4, 441), colours.shadow) << "status panel's sunken bevel";
}

TEST(PanelDrawing, StatusPanelShowsRegistersAndFlagColours) {
    RasterSurface surface(WindowClientWidth, WindowClientHeight);
    StatusPanelValues values;
    values.registers.PC = 0x8A3F;
    values.registers.A = 0x05;
    values.registers.S = 0x01FD;
    // 0xA5 is 1010 0101. Read from the lowest bit, C, I, R and N are set and drawn in Maroon; Z,
    // D, B and V are clear and drawn in Navy, which gives "mnmnnmnm".
    values.registers.P = 0xA5;
    PaintStatusPanel(surface, PanelGraphics{}, values, false);
    std::string flags;
    std::string flagColours;
    std::vector<std::string> values4;
    for (const auto& text : surface.texts) {
        // Length alone sorts the texts: a flag is one letter, while a register has at least two
        // hex digits, leading zeros included.
        if (text.text.size() == 1) {
            flags += text.text;
            flagColours += text.colour == color::Maroon ? 'm' : text.colour == color::Navy ? 'n' : '?';
        } else {
            values4.push_back(text.text);
        }
    }
    EXPECT_EQ(flags, "CZIDBRVN");
    EXPECT_EQ(flagColours, "mnmnnmnm");
    EXPECT_EQ(values4, (std::vector<std::string>{"8A3F", "05", "00", "00", "01FD"}));
}

// What the status panel shows as a whole: its pixels, and the text last drawn at each place.
std::pair<Picture, std::map<int, std::pair<std::string, Rgb>>> ShownStatus(const RasterSurface& surface) {
    // Texts with the same left edge count as one place, so a later one replaces the earlier, as it
    // does on the screen.
    std::map<int, std::pair<std::string, Rgb>> shown;
    for (const auto& text : surface.texts)
        shown[text.left] = {text.text, text.colour};
    return {surface.image, shown};
}

TEST(PanelDrawing, StatusChangesDrawnAloneShowTheSameAsAFullPaint) {
    // No artwork is needed: the LEDs are drawn without it, so a changed state still shows in the
    // pixels.
    const PanelGraphics graphics = LoadPanelGraphics(MapPictureSource{}, PanelColours{});
    StatusPanelValues before;
    before.state = RunState::Running;
    before.registers.PC = 0x8A3F;
    before.registers.P = 0xA5;
    struct Case {
        const char* change;
        void (*apply)(StatusPanelValues&);
        // How many texts the partial update may draw. Without this count, a version that repainted
        // everything would pass the comparison with the full paint.
        std::size_t textsDrawn;
    };
    // 0xA5 ^ 0x82 is 0x27: N goes off and Z comes on, so two letters are redrawn. Run state and
    // capture show only as LEDs, hence no texts.
    const Case cases[] = {
        {"PC only", [](StatusPanelValues& v) { v.registers.PC = 0x8A41; }, 1},
        {"two flags", [](StatusPanelValues& v) { v.registers.P ^= 0x82; }, 2},
        {"A and S",
         [](StatusPanelValues& v) {
             v.registers.A = 0x7F;
             v.registers.S = 0x01F0;
         },
         2},
        {"run state and capture",
         [](StatusPanelValues& v) {
             v.state = RunState::Debugging;
             v.captureState = Capture::Busy;
         },
         0},
        {"nothing", [](StatusPanelValues&) {}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        // A fresh copy for each case, so that changes do not add up from one case to the next.
        StatusPanelValues after = before;
        test.apply(after);
        RasterSurface changed(WindowClientWidth, WindowClientHeight);
        PaintStatusPanel(changed, graphics, before, true);
        // The surface keeps the texts of the first full paint, so only those added after this
        // count belong to the update.
        const std::size_t textsBefore = changed.texts.size();
        PaintStatusPanelChanges(changed, graphics, after, before);
        EXPECT_EQ(changed.texts.size() - textsBefore, test.textsDrawn);
        RasterSurface full(WindowClientWidth, WindowClientHeight);
        PaintStatusPanel(full, graphics, after, true);
        const auto [changedImage, changedTexts] = ShownStatus(changed);
        const auto [fullImage, fullTexts] = ShownStatus(full);
        EXPECT_EQ(changedTexts, fullTexts);
        // Compared inside EXPECT_TRUE so that a failure prints the message and not every pixel of
        // both images.
        EXPECT_TRUE(changedImage.pixels == fullImage.pixels) << "an LED was left as it was";
    }
}

} // namespace
} // namespace corvel::test
