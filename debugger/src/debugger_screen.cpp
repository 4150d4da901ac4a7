// The debugger screen: its model composed from the debugger's state, drawn on a Surface, and
// printed as text.
//
// The listing fills x 0-342 of the upper rows with navy; the middle column (stack, operands,
// registers, flags) and the right column (breakpoints, watches, memory) lie on teal.
#include "corvel/debugger/debugger_screen.h"

#include "corvel/core/text.h"
#include "corvel/debugger/debugger.h"

namespace corvel {

namespace {

// The screen's colours: navy, silver, yellow, teal and maroon above, white on black below.
constexpr Rgb Navy = color::Navy, Silver = color::LightGrey, Yellow = color::Yellow, Teal = color::Teal,
              Maroon = color::Maroon, White = color::White, Black = color::Black;

constexpr int RowHeight = 16;
constexpr int UpperTop = ScreenDrawTop;
// The panels place their text on rows 0 to 18, so ListingRows must stay at 19 or more, or their
// last rows would run into the command lines that begin here.
constexpr int UpperBottom = UpperTop + DebuggerScreen::ListingRows * RowHeight; // 349
constexpr int ScreenRight = ScreenAreaWidth;
constexpr int ListingRight = 342;
constexpr int ListingTextX = 12;
constexpr int MiddleLabel = 356;
constexpr int MiddleValue = 396;
constexpr int PanelLeft = 456;
constexpr int WatchValue = 520;
constexpr int FlagCellWidth = 9;
constexpr int PromptRight = 12;

// Converts a row number into the pixel top of that row. DebuggerScreenText divides by RowHeight to
// get the row back, so items must start exactly on these tops.
constexpr int RowTop(int row) {
    return UpperTop + RowHeight * row;
}

constexpr int CommandLineTop(std::size_t line) {
    return UpperBottom + RowHeight * (static_cast<int>(DebuggerScreen::CommandLineCount) - 1) -
           RowHeight * static_cast<int>(line);
}

// The items of command line `line`: a prompt and the text, or a message without its first space.
std::vector<ScreenItem> CommandLineItems(const std::string& text, std::size_t line) {
    const int top = CommandLineTop(line);
    const int bottom = top + RowHeight;
    // A leading space is what tells a message from a typed command. Only that one space is
    // dropped, so further indentation survives. An empty line fails this test and gets the prompt,
    // as a typed one does.
    if (!text.empty() && text[0] == ' ')
        return {{{0, top, ScreenRight, bottom}, 0, White, Black, text.substr(1)}};
    return {{{0, top, PromptRight, bottom}, 1, White, Black, ">"},
            {{PromptRight, top, ScreenRight, bottom}, ListingTextX, White, Black, text}};
}

} // namespace

// ---- The model --------------------------------------------------------------------------------

const DebuggerScreen& Debugger::Screen() const {
    // Only the command lines are refreshed on each call; the items stay as the last Compose left
    // them. A change to the machine or the view therefore shows up only after another Compose.
    screen.commandArea = commandArea.Lines();
    return screen;
}

// Rebuilds the list of items from the present state. Shown calls it for the two redraws that cover
// the whole screen and passes the engine as the branch test; Shutdown passes the quiet one, so
// that looking at the machine has no effect on the engine's state.
void Debugger::Compose(BranchTest& branches) {
    // Whatever draws the screen puts the debugger back in view.
    view.outputInView = false;
    // KeyDown relies on this: a key that leaves a long result only asks for a full redraw, and the
    // view is closed here on the way.
    view.textView.Close();
    const MachineState& state = machine.state;
    const Breakpoints& breakpoints = engine.BreakpointSlots();
    const Watches& watches = engine.WatchSlots();
    std::vector<ScreenItem>& items = screen.items;
    items.clear();
    // `left` and `right` bound the box, while `x` is where the text starts inside it; the listing
    // indents its text, the panels do not.
    const auto add = [&items](int row, int left, int right, int x, Rgb colour, Rgb background,
                              std::string text) {
        items.push_back(
            {{left, RowTop(row), right, RowTop(row) + RowHeight}, x, colour, background, std::move(text)});
    };
    // A label and a value usually form a pair of neighbouring cells. Empty text still makes an
    // item, so that the cell is drawn again with its background and an old value does not linger
    // when the panels are not cleared first.
    const auto label = [&](int row, int left, int right, std::string text) {
        add(row, left, right, left, Navy, Teal, std::move(text));
    };
    const auto value = [&](int row, int left, int right, std::string text) {
        add(row, left, right, left, Maroon, Teal, std::move(text));
    };

    // The listing: the PC line is a silver bar, a line on a breakpoint yellow.
    const OperandAddressSet operands = OperandAddresses(machine);
    std::uint16_t address = view.listingTop;
    for (int row = 0; row < DebuggerScreen::ListingRows; ++row) {
        // Past the end of memory the listing wraps to address 0, so this compares 16-bit
        // addresses. `operands` describes the instruction at PC, which is why no other row hands
        // it to Hit.
        const bool pcLine = address == state.PC;
        const bool onBreakpoint =
            breakpoints.defined && breakpoints.Hit(address, pcLine ? &operands : nullptr);
        std::string text;
        const std::uint8_t length = AppendListingLine(text, machine, engine.Symbols(), address, &branches);
        // Four looks come out of these two lines: silver on navy for a plain line, yellow on navy
        // for a breakpoint, navy on silver for PC, navy on yellow for PC on a breakpoint.
        // DebuggerScreenText reads its row marks back from these colours, so change both together.
        const Rgb colour = pcLine ? Navy : onBreakpoint ? Yellow : Silver;
        const Rgb background = pcLine ? (onBreakpoint ? Yellow : Silver) : Navy;
        add(row, 0, ListingRight, ListingTextX, colour, background, std::move(text));
        // The row's instruction length leads to the next row, and the cast wraps it: a three-byte
        // instruction at FFFE is followed by 0001.
        address = static_cast<std::uint16_t>(address + length);
    }

    // The stack from its top down, nothing above page one.
    for (int row = 0; row < 9; ++row) {
        // S holds the full address in page one and points at the free byte, so the newest value
        // lies at S + 1. With S at 01FD the rows show 01FE and 01FF and the other seven are blank;
        // with S at 01FF all nine are.
        const unsigned at = state.S + 1u + static_cast<unsigned>(row);
        const bool shown = at <= 0x01FF;
        label(row, MiddleLabel, MiddleValue, shown ? Hex(at, 4) : "");
        value(row, MiddleValue, PanelLeft, shown ? Hex(machine.memory[at], 2) : "");
    }

    // The operand's pointer and effective address; the device page is named, never read. The
    // pointer of an indexed mode is only a base: its row shows no value, in the device page too.
    const auto operandRow = [&](int row, const std::optional<std::uint16_t>& at, bool pointer) {
        std::string name;
        std::string content;
        if (at) name = Hex(*at, 4);
        if (at && (!pointer || operands.pointerContent)) {
            if (InDevicePage(*at))
                content = "io page";
            else
                content = pointer ? Hex(machine.ReadWord(*at), 4) : Hex(machine.memory[*at], 2);
        }
        // Both cells are added even when there is no address, which blanks what the previous
        // instruction showed.
        label(row, MiddleLabel, MiddleValue, std::move(name));
        value(row, MiddleValue, PanelLeft, std::move(content));
    };
    operandRow(10, operands.pointer, true);
    operandRow(11, operands.effective, false);

    const struct {
        const char* name;
        unsigned value;
        int digits;
    } registers[] = {
        {"A", state.A, 2}, {"X", state.X, 2}, {"Y", state.Y, 2}, {"PC", state.PC, 4}, {"SP", state.S, 4}};
    // The five registers take rows 13 to 17; the flags follow on row 18. SP is printed with four
    // digits because S includes its page.
    for (int index = 0; index < 5; ++index) {
        label(13 + index, MiddleLabel, MiddleValue, registers[index].name);
        value(13 + index, MiddleValue, PanelLeft, Hex(registers[index].value, registers[index].digits));
    }
    // Bit 7 of P comes first, so FlagLetters must run from the highest bit to the lowest. Each
    // flag is its own item, as each needs its own colour.
    for (int cell = 0; cell < 8; ++cell) {
        const int left = MiddleLabel + FlagCellWidth * cell;
        const bool set = (state.P >> (7 - cell)) & 1;
        add(18, left, left + FlagCellWidth, left, set ? Maroon : Navy, Teal,
            std::string(1, FlagLetters[cell]));
    }

    // Slots start at row 1 and the watches' title sits on row 7, which leaves room for six
    // breakpoint slots. In the same way the watches have rows 8 to 13 before the memory panel's
    // title on row 14.
    if (breakpoints.defined) {
        label(0, PanelLeft, ScreenRight, "Breakpoints");
        for (std::size_t slot = 0; slot < Breakpoints::SlotCount; ++slot) {
            const BreakpointSlot& breakpoint = breakpoints.entries[slot];
            std::string text;
            if (breakpoint.InUse()) {
                text = std::to_string(slot + 1) + ": " + Hex(breakpoint.start, 4);
                // The end shown is the last address covered, not the one after it: start 0300 with
                // length 4 gives 0300-0303. A single address is shown without a range.
                if (breakpoint.length > 1) text += "-" + Hex(breakpoint.start + breakpoint.length - 1u, 4);
            }
            add(1 + static_cast<int>(slot), PanelLeft, ScreenRight, PanelLeft,
                breakpoint.enabled ? Yellow : Navy, Teal, std::move(text));
        }
    }
    if (watches.defined) {
        label(7, PanelLeft, ScreenRight, "Watches");
        for (std::size_t slot = 0; slot < Watches::SlotCount; ++slot) {
            const auto& watched = watches.entries[slot];
            const int row = 8 + static_cast<int>(slot);
            label(row, PanelLeft, WatchValue,
                  watched ? std::to_string(slot + 1) + ": " + Hex(*watched, 4) : "");
            value(row, WatchValue, ScreenRight, watched ? Hex(machine.memory[*watched], 2) : "");
        }
    }
    if (view.memoryPanelShown) {
        label(14, PanelLeft, ScreenRight, "Mem at " + Hex(view.memoryPanelAddress, 4));
        for (int row = 0; row < 4; ++row) {
            std::string text;
            for (int column = 0; column < 4; ++column) {
                // Sixteen bytes in four rows of four, wrapping at the top of memory: from FFFA,
                // the third byte of the second row is 0000.
                const auto at = static_cast<std::uint16_t>(view.memoryPanelAddress + 4 * row + column);
                // "IO " is as wide as two digits and a space, so the columns stay aligned where
                // the device page begins or ends.
                text += InDevicePage(at) ? "IO " : Hex(machine.memory[at], 2) + " ";
            }
            value(15 + row, PanelLeft, ScreenRight, std::move(text));
        }
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

// The debugger's text has the top of its glyphs at the top of its rectangle; the terminal's sits
// lower in its row (see GlyphTopInCell).
void DrawItem(Surface& surface, const ScreenItem& item) {
    surface.DrawText(item.box, {item.x, item.box.top - GlyphTopInCell}, item.text, item.colour,
                     item.background);
}

} // namespace

void DrawDebuggerScreen(Surface& surface, const DebuggerScreen& model, bool clearPanels) {
    // Items do not cover the whole upper area: some rows have none, and an undefined breakpoint,
    // watch or memory panel adds none. Without this fill, text of a panel that has just gone would
    // remain.
    if (clearPanels) {
        surface.FillRectangle({0, UpperTop, ListingRight, UpperBottom}, Navy);
        surface.FillRectangle({ListingRight, UpperTop, ScreenRight, UpperBottom}, Teal);
    }
    for (const ScreenItem& item : model.items)
        DrawItem(surface, item);
    for (std::size_t line = DebuggerScreen::CommandLineCount; line-- > 0;)
        DrawCommandLine(surface, model, line);
}

void DrawCommandLine(Surface& surface, const DebuggerScreen& model, std::size_t line) {
    if (line >= DebuggerScreen::CommandLineCount) return;
    for (const ScreenItem& item : CommandLineItems(model.commandArea[line], line))
        DrawItem(surface, item);
}

// ---- Text -------------------------------------------------------------------------------------

std::string DebuggerScreenText(const DebuggerScreen& model) {
    // The page is a grid of character cells; `place` maps pixel positions onto it and cuts text at
    // the box's right edge, so the printout keeps the layout of the drawn screen.
    constexpr int Columns = ScreenAreaWidth / TextCellWidth;
    constexpr int Rows = DebuggerScreen::ListingRows + static_cast<int>(DebuggerScreen::CommandLineCount);
    std::vector<std::string> rows(Rows, std::string(Columns, ' '));
    const auto place = [&rows](const ScreenItem& item, std::string_view text) {
        const int row = (item.box.top - UpperTop) / RowHeight;
        if (row < 0 || row >= Rows) return;
        std::string& line = rows[static_cast<std::size_t>(row)];
        for (std::size_t index = 0; index < text.size(); ++index) {
            const int x = item.x + TextCellWidth * static_cast<int>(index);
            const int column = x / TextCellWidth;
            if (x >= item.box.right || column >= Columns) break;
            char c = text[index];
            // These two control codes are replaced before the check for printable characters,
            // which would turn them into '?'.
            if (c == '\x18') c = '^';
            if (c == '\x19') c = 'v';
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
            line[static_cast<std::size_t>(column)] = c;
        }
    };
    for (const ScreenItem& item : model.items) {
        // Colour is lost in text, so a clear flag prints as a dot and a set one keeps its letter.
        // The flag cells are recognised by their width alone, so no other navy item may be
        // FlagCellWidth wide.
        const bool clearFlag = item.box.Width() == FlagCellWidth && item.colour == Navy;
        place(item, clearFlag ? std::string_view(".") : std::string_view(item.text));
        // A listing row is known by its box, from 0 to ListingRight. Its mark goes into column 0
        // after the text is placed: '>' for PC, '*' for a breakpoint, '#' for both.
        if (item.box.left == 0 && item.box.right == ListingRight) {
            const bool pcLine = item.background != Navy;
            const bool onBreakpoint = item.colour == Yellow || item.background == Yellow;
            if (pcLine || onBreakpoint) {
                rows[static_cast<std::size_t>((item.box.top - UpperTop) / RowHeight)][0] =
                    pcLine && onBreakpoint ? '#'
                    : pcLine               ? '>'
                                           : '*';
            }
        }
    }
    for (std::size_t line = 0; line < DebuggerScreen::CommandLineCount; ++line)
        for (const ScreenItem& item : CommandLineItems(model.commandArea[line], line))
            place(item, item.text);
    std::string text;
    for (std::string& row : rows) {
        // On a blank row the search returns npos, and npos + 1 is 0, so the whole row is erased
        // and only its line end remains.
        row.erase(row.find_last_not_of(' ') + 1);
        text += row;
        text += '\n';
    }
    return text;
}

} // namespace corvel
