// Drawing of the main window's button strip, screen frame and status panel, and the loading and
// colour keying of the panel's pictures.
#include "corvel/shell/panel_drawing.h"

#include "corvel/core/text.h"
#include "corvel/shell/host_services.h"

#include <algorithm>

namespace corvel {

// Indexed by button number, in step with ButtonCaptions and the `buttons` slots of PanelGraphics.
// The empty name at index 6 means that no picture is looked up for that button.
const std::array<std::string_view, PanelButtonCount> ButtonPictureNames = {
    "RUN_BUTTON", "IRQ_BUTTON",     "NMI_BUTTON",   "RESET_BUTTON", "LOAD_BUTTON", "SAVE_BUTTON",
    "",           "CAPTURE_BUTTON", "DEBUG_BUTTON", "SETUP_BUTTON", "HELP_BUTTON", "QUIT_BUTTON"};

// DrawButton falls back on these when a button has no picture. Index 6 is empty here too, so that
// button shows a blank face.
const std::array<std::string_view, PanelButtonCount> ButtonCaptions = {
    "RUN", "IRQ", "NMI", "RESET", "LOAD", "SAVE", "", "CAPTURE", "DEBUG", "SETUP", "HELP", "EXIT"};

// Indexed by LedColour cast to a number, as are `lit` in DrawnLedPicture and the `leds` slots of
// PanelGraphics, so the order off, green, red has to match in all three.
const std::array<std::string_view, 3> LedPictureNames = {"RND_LED_OFF", "RND_LED_GRN", "RND_LED_RED"};

// Gives a picture the button face as its background: the colour of its first pixel is replaced
// wherever it occurs, so artwork must not use that colour for anything it wants to keep. A picture
// that is missing or has no pixels gives nullopt, and the first pixel is read only after that
// check.
std::optional<Picture> LoadKeyedBitmap(const PictureSource& source, std::string_view name, Rgb buttonFace) {
    std::optional<Picture> picture = source.LoadPicture(name);
    if (!picture || picture->pixels.empty()) return std::nullopt;
    // The key is compared on the whole pixel, so a colour one step off the key stays as drawn.
    const std::uint32_t key = picture->pixels.front();
    const std::uint32_t face = PackPixel(buttonFace);
    // The key has to be a copy, because the first pass through this loop may already overwrite the
    // pixel it came from.
    for (std::uint32_t& pixel : picture->pixels) {
        if (pixel == key) pixel = face;
    }
    return picture;
}

// Used when an LED picture cannot be loaded. Pixels outside the disc keep the face colour, which
// matches what LoadKeyedBitmap does to a picture's background.
Picture DrawnLedPicture(LedColour led, Rgb buttonFace) {
    static constexpr Rgb lit[3] = {{48, 64, 48}, {0, 224, 0}, {224, 0, 0}};
    const Rgb body = lit[static_cast<int>(led)];
    Picture picture = Picture::Filled(9, 9, buttonFace);
    // A disc of radius 4.5 around the centre of the 9 x 9 cell, with a dark rim.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Offsets are doubled so that half-pixel radii stay whole numbers: 81 is 9 squared,
            // for radius 4.5, and 49 is 7 squared, for radius 3.5. Pixel (2, 2) gives 16 + 16 = 32
            // and is body, (1, 1) gives 36 + 36 = 72 and is rim, and the corner (0, 0) gives 128
            // and stays face.
            const int dx = 2 * x - 8;
            const int dy = 2 * y - 8;
            const int distance = dx * dx + dy * dy;
            if (distance <= 49)
                picture.Set(x, y, body);
            else if (distance <= 81)
                picture.Set(x, y, color::Black);
        }
    }
    return picture;
}

// Afterwards each LED slot holds a picture, but button and logo slots may be empty, and DrawButton
// and DrawLogo deal with that when they draw. The face colour is written into the pixels here, so
// a change of colours needs the graphics loaded again.
PanelGraphics LoadPanelGraphics(const PictureSource& source, const PanelColours& colours) {
    PanelGraphics graphics;
    graphics.colours = colours;
    for (int index = 0; index < PanelButtonCount; ++index) {
        const std::string_view name = ButtonPictureNames[static_cast<std::size_t>(index)];
        if (!name.empty())
            graphics.buttons[static_cast<std::size_t>(index)] = LoadKeyedBitmap(source, name, colours.face);
    }
    for (int led = 0; led < 3; ++led) {
        auto& slot = graphics.leds[static_cast<std::size_t>(led)];
        slot = LoadKeyedBitmap(source, LedPictureNames[static_cast<std::size_t>(led)], colours.face);
        if (!slot) slot = DrawnLedPicture(static_cast<LedColour>(led), colours.face);
    }
    graphics.logo = LoadKeyedBitmap(source, LogoPictureName, colours.face);
    return graphics;
}

// `area` excludes its right column and bottom row. Light falls from the top left: a raised edge
// has its highlight there, a sunken one its shadow.
void DrawBevel(Surface& surface, const PanelColours& colours, const PixelRect& area, bool raised) {
    const Rgb bottomRight = raised ? colours.shadow : colours.highlight;
    const Rgb topLeft = raised ? colours.highlight : colours.shadow;
    // Each polyline's corner point is drawn by its first segment; only the last end point is left
    // out, as a pen line does.
    const int left = area.left;
    const int top = area.top;
    const int lastColumn = area.right - 1;
    const int lastRow = area.bottom - 1;
    surface.DrawLine({left, lastRow}, {lastColumn, lastRow}, bottomRight);
    surface.DrawLine({lastColumn, lastRow}, {lastColumn, top}, bottomRight);
    // The top-left colour is drawn second and so wins the two corners both colours touch: bottom
    // left here, and top right in the next line, which runs to `area.right` because its end point
    // is left out.
    surface.DrawLine({left, lastRow}, {left, top}, topLeft);
    surface.DrawLine({left, top}, {area.right, top}, topLeft);
}

// Repaints one button completely, so it can be called alone when a button is pressed or released.
// An index outside the strip draws nothing.
void DrawButton(Surface& surface, const PanelGraphics& graphics, int index, bool pressed) {
    if (index < 0 || index >= PanelButtonCount) return;
    const int left = ButtonSlotLeft(index);
    surface.DrawLine({left, 1}, {left, 45}, color::Black);
    surface.DrawLine({left, 45}, {left + 46, 45}, color::Black);
    // The face between the bevels is repainted so that a picture moving by two pixels leaves
    // no trace of its other place.
    surface.FillRectangle({left + 1, 1, left + 47, 45}, graphics.colours.face);
    int pictureX;
    int pictureY;
    int sourceOffset;
    // The three sunken bevels share their right and bottom edges, so the shadow is three pixels
    // thick at the top left while the highlight stays one pixel thick. The raised look nests two
    // bevels on all four sides.
    if (pressed) {
        DrawBevel(surface, graphics.colours, {left + 1, 1, left + 47, 45}, false);
        DrawBevel(surface, graphics.colours, {left + 2, 2, left + 47, 45}, false);
        DrawBevel(surface, graphics.colours, {left + 3, 3, left + 47, 45}, false);
        pictureX = left + 4;
        pictureY = 4;
        sourceOffset = 0;
    } else {
        DrawBevel(surface, graphics.colours, {left + 1, 1, left + 47, 45}, true);
        DrawBevel(surface, graphics.colours, {left + 2, 2, left + 46, 44}, true);
        pictureX = left + 3;
        pictureY = 3;
        // Raised, the picture is shown from its pixel (1, 1) at left + 3, which puts its pixel (0,
        // 0) in effect at left + 2. Pressed, pixel (0, 0) itself stands at left + 4, so the
        // artwork shifts by two pixels although the drawing position moves by one.
        sourceOffset = 1;
    }
    const auto& picture = graphics.buttons[static_cast<std::size_t>(index)];
    if (picture) {
        surface.DrawPicture(*picture, PixelRect::Sized({sourceOffset, sourceOffset}, 40, 40),
                            {pictureX, pictureY});
        return;
    }
    const std::string_view caption = ButtonCaptions[static_cast<std::size_t>(index)];
    if (caption.empty()) return;
    // Without artwork the caption stands where the picture's caption would: bottom right.
    const int textWidth = static_cast<int>(caption.size()) * TextCellWidth;
    // Leaves one free column at the right: a caption 24 pixels wide starts at pictureX + 15 and
    // ends at pictureX + 38. One of 40 pixels or more would come out at pictureX - 1, which the
    // drawing call below moves back to pictureX.
    const int textX = pictureX + 40 - 1 - (textWidth < 40 ? textWidth : 40);
    surface.DrawText(PixelRect::Sized({pictureX, pictureY}, 40, 40),
                     {textX < pictureX ? pictureX : textX, pictureY + 40 - TextCellHeight}, caption,
                     color::Navy, std::nullopt);
}

namespace {

// Fixed texts of the status panel, drawn on a full paint only. Their positions leave room for the
// LEDs and figures whose columns are set in PaintStatusParts.
struct StatusLabel {
    int x;
    std::string_view text;
};
constexpr StatusLabel statusLabels[] = {{7, "Run"},   {55, "Debug"}, {115, "Capture"},
                                        {200, "PC="}, {263, "A="},   {305, "X="},
                                        {347, "Y="},  {389, "SP="},  {452, "PS="}};
constexpr int StatusTextTop = 444;
constexpr int StatusTextBottom = 460;

// RunLed and DebugLed split one RunState between two LEDs: no state lights both, and a state that
// neither names leaves both off.
LedColour RunLed(RunState state) {
    if (state == RunState::Running) return LedColour::Green;
    if (state == RunState::Suspended) return LedColour::Red;
    return LedColour::Off;
}

LedColour DebugLed(RunState state) {
    if (state == RunState::Stepping) return LedColour::Green;
    if (state == RunState::Debugging) return LedColour::Red;
    return LedColour::Off;
}

LedColour CaptureLed(Capture captureState) {
    if (captureState == Capture::On) return LedColour::Green;
    if (captureState == Capture::Busy) return LedColour::Red;
    return LedColour::Off;
}

// The picture covers the same 9 x 9 cell for each colour, so a new LED replaces the old one
// without clearing first.
void DrawLed(Surface& surface, const PanelGraphics& graphics, LedColour led, int x) {
    const auto& picture = graphics.leds[static_cast<std::size_t>(led)];
    if (picture) surface.DrawPicture(*picture, {0, 0, 9, 9}, {x, 447});
}

// The background colour is needed here: changed figures are drawn straight over the old ones,
// which would otherwise show through.
void DrawValue(Surface& surface, int left, int right, std::string_view text, Rgb colour) {
    surface.DrawText({left, StatusTextTop, right, StatusTextBottom}, {left, StatusTextTop}, text, colour,
                     color::LightGrey);
}

} // namespace

// Compares the inputs of PaintStatusParts, with `state` standing for both the Run and the Debug
// LED. An item added to the panel has to be added here as well, or its changes go unnoticed.
bool StatusPanelValues::ShowsSameAs(const StatusPanelValues& other) const {
    const MachineState& mine = registers;
    const MachineState& theirs = other.registers;
    return state == other.state && captureState == other.captureState && mine.PC == theirs.PC &&
           mine.A == theirs.A && mine.X == theirs.X && mine.Y == theirs.Y && mine.S == theirs.S &&
           mine.P == theirs.P;
}

namespace {

// The LEDs, figures and flag letters of `values`; with `shown`, only those that differ from it.
// Returns the area drawn, empty when nothing was.
PixelRect PaintStatusParts(Surface& surface, const PanelGraphics& graphics, const StatusPanelValues& values,
                           const StatusPanelValues* shown) {
    // Starts inside out, with left at the window width and right at 0, so the first call of `note`
    // sets both sides and an untouched rectangle can be recognised at the end.
    PixelRect drawn{WindowClientWidth, StatusTextTop, 0, StatusTextBottom};
    const auto note = [&drawn](int left, int right) {
        drawn.left = std::min(drawn.left, left);
        drawn.right = std::max(drawn.right, right);
    };
    const auto ledsOf = [](const StatusPanelValues& of) {
        return std::array<LedColour, 3>{RunLed(of.state), DebugLed(of.state), CaptureLed(of.captureState)};
    };
    const std::array<LedColour, 3> leds = ledsOf(values);
    // Without `shown` these defaults are not consulted, since each comparison below tests `shown`
    // first. Colours are compared rather than states: going from Running to Suspended redraws the
    // Run LED but not the Debug LED, which is off in both.
    const std::array<LedColour, 3> ledsBefore = shown ? ledsOf(*shown) : std::array<LedColour, 3>{};
    constexpr int ledLefts[3] = {34, 95, 170};
    for (std::size_t led = 0; led < leds.size(); ++led) {
        if (shown && leds[led] == ledsBefore[led]) continue;
        DrawLed(surface, graphics, leds[led], ledLefts[led]);
        note(ledLefts[led], ledLefts[led] + 9);
    }

    const MachineState& registers = values.registers;
    // Left and right allow 7 pixels a digit: 28 for the four digits of PC and SP, 14 for the two
    // of A, X and Y.
    struct Figure {
        unsigned value;
        unsigned previous;
        int digits, left, right;
    };
    const MachineState previous = shown ? shown->registers : MachineState{};
    const Figure figures[] = {{registers.PC, previous.PC, 4, 221, 249},
                              {registers.A, previous.A, 2, 277, 291},
                              {registers.X, previous.X, 2, 319, 333},
                              {registers.Y, previous.Y, 2, 361, 375},
                              {registers.S, previous.S, 4, 410, 438}};
    for (const Figure& figure : figures) {
        if (shown && figure.value == figure.previous) continue;
        DrawValue(surface, figure.left, figure.right, Hex(figure.value, figure.digits), color::Navy);
        note(figure.left, figure.right);
    }

    // Bit 7 stands leftmost at 473 and bit 0 at 529. The letter is the same whether the flag is
    // set or clear, and its colour tells which. If P goes from 0x24 to 0x25, the exclusive or is
    // 0x01 and only the letter at 529 is redrawn.
    for (int bit = 0; bit < 8; ++bit) {
        if (shown && (((registers.P ^ previous.P) >> bit) & 1) == 0) continue;
        const bool set = (registers.P >> bit) & 1;
        const int left = 529 - 8 * bit;
        const char letter = FlagLetter(bit);
        DrawValue(surface, left, left + 8, std::string_view(&letter, 1), set ? color::Maroon : color::Navy);
        note(left, left + 8);
    }
    // The result is one box around all parts drawn, so it can include unchanged ones: a change in
    // PC and in bit 0 gives 221 to 537.
    if (drawn.right <= drawn.left) return PixelRect{};
    return drawn;
}

} // namespace

// Without `full` the LEDs, figures and flags are still all redrawn, but over a background, bevel
// and labels that an earlier full paint must have left.
void PaintStatusPanel(Surface& surface, const PanelGraphics& graphics, const StatusPanelValues& values,
                      bool full) {
    if (full) {
        surface.FillRectangle(StatusPanelPixels, graphics.colours.face);
        DrawBevel(surface, graphics.colours, {4, 441, 568, 462}, false);
        for (const StatusLabel& label : statusLabels)
            surface.DrawText(StatusPanelPixels, {label.x, StatusTextTop}, label.text, color::Black,
                             std::nullopt);
    }
    PaintStatusParts(surface, graphics, values, nullptr);
}

// `shown` must be what the surface displays now. If it is not, a part that is out of date but
// equal in both sets is skipped.
PixelRect PaintStatusPanelChanges(Surface& surface, const PanelGraphics& graphics,
                                  const StatusPanelValues& values, const StatusPanelValues& shown) {
    return PaintStatusParts(surface, graphics, values, &shown);
}

// Paints everything around the screen area but leaves its inside alone. A `heldButton` that
// matches no index, such as -1, draws all buttons raised.
void PaintPanelFrame(Surface& surface, const PanelGraphics& graphics, int heldButton,
                     const StatusPanelValues& values) {
    DrawBevel(surface, graphics.colours, {3, 48, 568, 436}, false);
    DrawBevel(surface, graphics.colours, {2, 47, 569, 437}, false);
    // Outlines only: the four edges of each rectangle in the face colour.
    for (const int inset : {1, 0}) {
        const int left = inset;
        const int top = 45 + inset;
        const int right = 571 - inset;
        const int bottom = 439 - inset;
        surface.FillRectangle({left, top, right, top + 1}, graphics.colours.face);
        surface.FillRectangle({left, bottom - 1, right, bottom}, graphics.colours.face);
        surface.FillRectangle({left, top, left + 1, bottom}, graphics.colours.face);
        surface.FillRectangle({right - 1, top, right, bottom}, graphics.colours.face);
    }
    // Must come before the buttons, which are drawn on top of it.
    surface.FillRectangle({0, 0, WindowClientWidth, 46}, graphics.colours.face);
    for (int index = PanelButtonCount - 1; index >= 0; --index) {
        DrawButton(surface, graphics, index, index == heldButton);
    }
    PaintStatusPanel(surface, graphics, values, true);
}

// Draws at most 561 x 385 pixels of the logo. A smaller logo leaves the rest of the area as it
// was, since only the text version fills it with black.
void DrawLogo(Surface& surface, const PanelGraphics& graphics) {
    if (graphics.logo) {
        const int width = graphics.logo->width < 561 ? graphics.logo->width : 561;
        const int height = graphics.logo->height < 385 ? graphics.logo->height : 385;
        surface.DrawPicture(*graphics.logo, {0, 0, width, height}, {ScreenAreaLeft, ScreenAreaTop});
        return;
    }
    // Without artwork: the title on black, centred.
    surface.FillRectangle(ScreenAreaPixels, color::Black);
    constexpr std::string_view title = SimulatorCaption;
    const int x = ScreenAreaLeft + (ScreenAreaWidth - static_cast<int>(title.size()) * TextCellWidth) / 2;
    const int y = ScreenAreaTop + (ScreenAreaHeight - TextCellHeight) / 2;
    surface.DrawText(ScreenAreaPixels, {x, y}, title, color::White, std::nullopt);
}

} // namespace corvel
