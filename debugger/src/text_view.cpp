// The text view of long results: its pages, its drawing and its text.
#include "corvel/debugger/text_view.h"

#include <algorithm>

namespace corvel {

namespace {

// Holds a list of lines and shows it a screen page at a time. Opening stores the lines and starts
// at the top, and paging moves the top by whole pages. The drawing and the page's text take their
// rows from the same helper, so they agree on what is visible, while the dump gives the lines
// uncut and unpaged.
constexpr Rgb Text = color::LightGrey, Background = color::Navy, StatusText = color::Navy,
              StatusBackground = color::Teal;

// The status row of a longer result: which lines are shown, of how many, and the keys.
std::string StatusRow(const TextView& view) {
    const std::size_t first = view.Top() + 1;
    const std::size_t last = std::min(view.Lines().size(), view.Top() + view.PageLines());
    return " Lines " + std::to_string(first) + "-" + std::to_string(last) + " of " +
           std::to_string(view.Lines().size()) + "   Page Up, Page Down: move   any other key: back";
}

// The rows of the page as drawn: the lines shown and, for a longer result, the status row.
std::vector<std::string> PageRows(const TextView& view) {
    std::vector<std::string> rows;
    const std::vector<std::string>& lines = view.Lines();
    for (std::size_t index = view.Top(); index < lines.size() && rows.size() < view.PageLines(); ++index)
        rows.push_back(lines[index].substr(0, TextView::Columns));
    if (lines.size() > static_cast<std::size_t>(TextView::Rows)) {
        // Pads a short last page with empty rows, so that the status row stays on the bottom row
        // of the screen.
        rows.resize(view.PageLines());
        rows.push_back(StatusRow(view).substr(0, TextView::Columns));
    }
    return rows;
}

} // namespace

void TextView::Open(std::vector<std::string> result) {
    lines = std::move(result);
    top = 0;
    shown = true;
    ++serial;
}

void TextView::Close() {
    shown = false;
    lines = {};
    top = 0;
}

// A row is given up to the status row only when the lines do not fit: exactly Rows lines still
// fill the screen without one.
std::size_t TextView::PageLines() const {
    return lines.size() > static_cast<std::size_t>(Rows) ? Rows - 1 : Rows;
}

bool TextView::PageUp() {
    if (top == 0) return false;
    top -= std::min(top, PageLines());
    return true;
}

// The last page is not pulled back to be full: with 24 lines to a page and 60 lines in all, the
// tops are 0, 24 and 48, and at 48 the sum 72 passes 60, so nothing moves.
bool TextView::PageDown() {
    if (top + PageLines() >= lines.size()) return false;
    top += PageLines();
    return true;
}

void DrawTextView(Surface& screen, const TextView& view) {
    const std::vector<std::string> rows = PageRows(view);
    screen.FillRectangle({0, ScreenDrawTop, ScreenAreaWidth, ScreenDrawTop + ScreenAreaHeight}, Background);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int y = ScreenDrawTop + TextCellHeight * static_cast<int>(row);
        const bool status =
            view.Lines().size() > static_cast<std::size_t>(TextView::Rows) && row + 1 == rows.size();
        screen.DrawText({0, y, ScreenAreaWidth, y + TextCellHeight}, {0, y - GlyphTopInCell}, rows[row],
                        status ? StatusText : Text, status ? StatusBackground : Background);
    }
}

std::string TextViewPageText(const TextView& view) {
    std::string text;
    for (std::string& row : PageRows(view)) {
        // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        text += row;
        text += '\n';
    }
    return text;
}

std::string TextViewDump(const TextView& view) {
    std::string text = "--- view ---\n";
    for (const std::string& line : view.Lines()) {
        text += line;
        text += '\n';
    }
    return text + "--- end ---\n";
}

} // namespace corvel
