// The debugger screen's model: the text items of its upper rows with their rectangles and colours,
// and the five lines of the command area. The Debugger composes it (debugger_screen.cpp); a window
// draws it on a Surface, a text front end prints it.
//
// The screen area is 560 x 384 pixels from (0, 45): 19 upper rows of 16 pixels (row r from
// y = 45 + 16r) and five command lines below (line k from y = 413 - 16k).
#pragma once

#include "corvel/debugger/command_line.h"
#include "corvel/debugger/listing.h"
#include "corvel/debugger/text_view.h"
#include "corvel/devices/surface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

// One text item of the debugger screen: the box it fills with its background and the text drawn
// from x at the top of the box, clipped to it. Coordinates are those of the screen surface, whose
// screen area starts at (0, 45).
struct ScreenItem {
    PixelRect box;
    int x = 0;
    Rgb colour;
    Rgb background;
    std::string text;
};

// The debugger screen as DrawDebuggerScreen draws it and a text front end prints it.
struct DebuggerScreen {
    static constexpr std::size_t CommandLineCount = CommandArea::LineCount;
    static constexpr int ListingRows = ListingLineCount;
    // The upper rows: the listing, the middle column and the panels, in drawing order.
    std::vector<ScreenItem> items;
    // Line 0 is the input line at the bottom; a line that starts with a space is a message.
    std::array<std::string, CommandLineCount> commandArea;
};

// What the debugger screen shows besides the machine and the engine's state, kept for the whole
// run: keys and commands change it, composing the screen reads it.
struct ScreenState {
    std::uint16_t listingTop = 0; // the address of the listing's first line
    bool memoryPanelShown = false;
    std::uint16_t memoryPanelAddress = 0;
    // The machine's terminal is shown in place of the debugger screen (VO, a run of steps).
    bool outputInView = false;
    // A long result shown in place of the debugger screen until the next key (text_view.h).
    TextView textView;
};

// Draws the debugger screen on `screen`, a surface whose screen area starts at (0, 45). With
// `clearPanels` the panels' backgrounds are filled first, so a panel that went away disappears.
void DrawDebuggerScreen(Surface& screen, const DebuggerScreen& model, bool clearPanels);
// Draws line `line` of the command area alone.
void DrawCommandLine(Surface& screen, const DebuggerScreen& model, std::size_t line);
// The screen as 24 lines of at most 80 columns, each item at the column its pixel position gives
// (x / 7): the 19 upper rows, then the command lines from the oldest down to the input line.
// Column 0 of a listing row marks the PC line ">", a line on a breakpoint "*", both "#"; a clear
// flag shows as "."; the arrow bytes 0x18 and 0x19 as "^" and "v". Trailing blanks are dropped.
std::string DebuggerScreenText(const DebuggerScreen& model);

} // namespace corvel
