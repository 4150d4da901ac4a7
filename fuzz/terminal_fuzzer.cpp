// The terminal's byte stream: whatever a program writes to 0xA010, the screen keeps its shape (the
// cursor on the bottom rows, every row a string of at most 80 characters, the spare row blank),
// painting stays inside the screen area, and the capture file receives every byte as written.
#include "corvel/devices/terminal.h"
#include "corvel/devices/terminal_draw.h"
#include "corvel/test/fake_host.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

using namespace corvel;

// A surface that only checks that everything drawn lies inside the screen area.
class BoundsSurface final : public Surface {
public:
    void FillRectangle(const PixelRect& area, Rgb) override { Inside(area); }
    void DrawLine(PixelPoint from, PixelPoint to, Rgb) override { Inside({from.x, from.y, to.x, to.y}); }
    void DrawText(const PixelRect& box, PixelPoint, std::string_view text, Rgb, std::optional<Rgb>) override {
        Inside(box);
        fuzz::Check(text.size() <= Terminal::Columns, "a painted row holds at most 80 characters");
        fuzz::Check(text.find('\0') == std::string_view::npos, "no NUL is painted");
    }
    void DrawPicture(const Picture&, const PixelRect&, PixelPoint) override {
        fuzz::Check(false, "the terminal paints no picture");
    }

private:
    static void Inside(const PixelRect& area) {
        fuzz::Check(area.left >= 0 && area.right <= ScreenAreaWidth && area.top >= ScreenDrawTop &&
                        area.bottom <= ScreenDrawTop + ScreenAreaHeight && area.left <= area.right &&
                        area.top <= area.bottom,
                    "painting stays inside the screen area");
    }
};

void CheckShape(const Terminal& terminal) {
    fuzz::Check(terminal.cursorRow == Terminal::BottomRow || terminal.cursorRow == Terminal::BottomRow - 1,
                "output goes to the bottom row, or the one above after a backspace over a wrap");
    fuzz::Check(terminal.cursorColumn >= 0 && terminal.cursorColumn < Terminal::Columns,
                "the column is 0-79");
    for (const auto& row : terminal.rows)
        fuzz::Check(std::memchr(row.data(), '\0', row.size()) != nullptr, "every row is a string");
    fuzz::Check(terminal.RowText(Terminal::SpareRow) == std::string(Terminal::Columns, ' '),
                "the spare row stays 80 spaces");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static test::RecordingBell bell;
    static fuzz::MemoryFile capture;
    if (size == 0) return 0;
    // The first byte sets the scene: reverse video, the stepping banner, a full or partial paint.
    const std::uint8_t scene = data[0];
    const std::string_view stream = fuzz::AsText(data + 1, size - 1);

    Terminal terminal(bell);
    terminal.TerminalInit();
    terminal.reverseVideo = scene & 1;
    fuzz::Check(terminal.OpenCapture(capture.Hold("")), "the capture file opens");
    BoundsSurface surface;
    for (std::size_t at = 0; at < stream.size(); ++at) {
        terminal.TerminalPutChar(static_cast<std::uint8_t>(stream[at]));
        CheckShape(terminal);
        // Now and then the picture is painted between bytes, as after a slice.
        if ((at & 0x3F) == 0x3F) {
            TerminalDraw(surface, terminal, (scene & 4) != 0, (scene & 2) != 0);
            terminal.MarkPainted();
        }
    }
    TerminalDraw(surface, terminal, (scene & 4) != 0, (scene & 2) != 0);
    fuzz::Check(terminal.FlushCapture(), "the capture file is written");
    fuzz::Check(capture.Read() == stream, "the capture file holds every byte, all 8 bits");
    fuzz::Check(terminal.CloseCapture(), "and closes");
    return 0;
}
