// The main window's picture: the strip of twelve buttons, the framed 560 x 384 screen area and
// the status panel with its three LEDs and the CPU registers, all drawn on a Surface in client
// pixels of the 572 x 465 window.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/devices/surface.h"
#include "corvel/devices/terminal.h"
#include "corvel/shell/front_end.h"
#include "corvel/shell/run_state.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvel {

inline constexpr int WindowClientWidth = 572, WindowClientHeight = 465;
inline constexpr int PanelButtonCount = 12;
// The screen area (ScreenAreaWidth x ScreenAreaHeight) has its top-left pixel at client (5, 50).
// Screen drawing uses a surface with its origin at client (5, 5), so the area's top-left is
// (0, ScreenDrawTop) there.
inline constexpr int ScreenAreaLeft = 5, ScreenAreaTop = 50;
inline constexpr int ScreenDrawOriginX = 5, ScreenDrawOriginY = 5;
// The status panel: the full width from this row to the bottom of the window.
inline constexpr int StatusPanelTop = 439;
// Both as rectangles of client pixels.
inline constexpr PixelRect ScreenAreaPixels =
    PixelRect::Sized({ScreenAreaLeft, ScreenAreaTop}, ScreenAreaWidth, ScreenAreaHeight);
inline constexpr PixelRect StatusPanelPixels{0, StatusPanelTop, WindowClientWidth, WindowClientHeight};

// Left edge of button slot k; each slot is 47 pixels wide.
constexpr int ButtonSlotLeft(int index) {
    return 4 + 47 * index;
}

// The LED pictures by colour.
enum class LedColour : int { Off = 0, Green = 1, Red = 2 };

// The system colours the panel is drawn in.
struct PanelColours {
    Rgb face = color::LightGrey;
    Rgb highlight = color::White;
    Rgb shadow = color::DarkGrey;
};

// The pictures and colours of one window: created with the window, released with it. A missing
// button picture is drawn as its caption in dark blue; a missing LED or logo stays undrawn.
struct PanelGraphics {
    PanelColours colours;
    std::array<std::optional<Picture>, PanelButtonCount> buttons;
    std::array<std::optional<Picture>, 3> leds;
    std::optional<Picture> logo;
};

// Where the panel's pictures come from: a name such as "RUN_BUTTON" gives the picture as stored,
// or none.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // The stored picture of that name, unkeyed; none when there is no such picture.
    virtual std::optional<Picture> LoadPicture(std::string_view name) const = 0;
};

// The resource names of the button pictures by button index; slot 6 has none.
extern const std::array<std::string_view, PanelButtonCount> ButtonPictureNames;
// The short captions of the buttons, used when a button picture is missing.
extern const std::array<std::string_view, PanelButtonCount> ButtonCaptions;
// The LED resource names: off, green, red.
extern const std::array<std::string_view, 3> LedPictureNames;
inline constexpr std::string_view LogoPictureName = "CORVEL_LOGO";

// Loads the named picture and repaints every pixel of exactly its top-left pixel's colour with the
// button-face colour; none when the source has no such picture.
std::optional<Picture> LoadKeyedBitmap(const PictureSource& source, std::string_view name, Rgb buttonFace);

// The eleven button pictures, three LEDs and the logo, keyed to the colours' button face. A
// source without LED pictures gets drawn ones, so the lights show before any artwork exists.
PanelGraphics LoadPanelGraphics(const PictureSource& source, const PanelColours& colours);

// A round 9 x 9 LED on a button-face background, for when no LED artwork is available.
Picture DrawnLedPicture(LedColour led, Rgb buttonFace);

// Two lines of a bevel along the edges of `area`: raised has its light edge top-left, sunken
// bottom-right. Nothing is filled.
void DrawBevel(Surface& surface, const PanelColours& colours, const PixelRect& area, bool raised);

// Button `index` (0-11) in its slot, pressed or raised, with its picture or caption.
void DrawButton(Surface& surface, const PanelGraphics& graphics, int index, bool pressed);

// What the status panel shows.
struct StatusPanelValues {
    RunState state{};                    // the RunState the Run and Debug LEDs show
    Capture captureState = Capture::Off; // Busy: bytes were captured since the last look
    MachineState registers;

    // True when both light the same LEDs and show the same register and flag figures.
    bool ShowsSameAs(const StatusPanelValues& other) const;
};

// The status panel: with `full`, its background, bevel and labels too; otherwise only the LEDs,
// register values and flag letters.
void PaintStatusPanel(Surface& surface, const PanelGraphics& graphics, const StatusPanelValues& values,
                      bool full);
// Only the LEDs, register values and flag letters of `values` that differ from `shown`, the values
// the surface shows now: a machine waiting for a key mostly moves PC and a flag or two.
// Returns the area drawn, empty when nothing was.
PixelRect PaintStatusPanelChanges(Surface& surface, const PanelGraphics& graphics,
                                  const StatusPanelValues& values, const StatusPanelValues& shown);

// The frame, the button strip with `heldButton` (or -1) drawn pressed and the full status panel.
// The screen area's content is left to the caller.
void PaintPanelFrame(Surface& surface, const PanelGraphics& graphics, int heldButton,
                     const StatusPanelValues& values);

// The logo in the screen area, as shown while the machine is in Title.
void DrawLogo(Surface& surface, const PanelGraphics& graphics);

} // namespace corvel
