// The terminal at device-page offset 0x10: a 24 x 80 glass-teletype screen buffer (output always
// lands on the bottom line, a line feed scrolls, a full line wraps), and the capture file that
// receives every byte written while capture is on.
//
// The terminal only records what changed (the rows to repaint, the bytes captured); whoever shows
// it looks after a run of instructions, never from inside one.
#pragma once

#include "corvel/core/file_handle.h"
#include "corvel/devices/host_interfaces.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvel {

enum class Capture : std::uint8_t {
    Off = 0,
    On = 1,
    Busy = 2, // bytes were captured since the panel last looked: the panel shows its third light
};

class Terminal {
public:
    static constexpr int VisibleRows = 24;
    static constexpr int Columns = 80;
    static constexpr int BottomRow = VisibleRows - 1;
    // Row 24 is a spare of 80 spaces that scrolling copies into the bottom row.
    static constexpr int SpareRow = VisibleRows;
    static constexpr std::uint32_t AllRows = (1u << VisibleRows) - 1;

    // A terminal that rings `bell` at a BEL. Rows start empty, cursor at row 23 column 0.
    explicit Terminal(Bell& bellToRing) : bell(bellToRing) {}
    ~Terminal() { CloseCapture(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Each row is a NUL-terminated string: only the bytes before its first NUL are shown.
    std::array<std::array<char, Columns + 1>, VisibleRows + 1> rows{};
    int cursorRow = BottomRow; // 23, or 22 after a backspace stepped back over a wrap
    int cursorColumn = 0;
    std::uint8_t wrapPending = 0;  // a line wrapped; the next backspace at column 0 climbs back
    std::uint8_t screenDirty = 0;  // output waits to be painted; MarkPainted clears it
    std::uint32_t dirtyRows = 0;   // bit r: row r changed since it was last painted
    std::uint8_t reverseVideo = 0; // 0 white on black, 1 black on white
    Capture CaptureState = Capture::Off;
    // The name last typed into the capture dialog; kept for the whole run, not in the settings.
    std::string CaptureFileName;
    // Bytes captured since TakeCaptureActivity last looked.
    std::uint32_t capturedBytes = 0;
    // Bytes went to the capture file since it was last flushed.
    bool captureUnflushed = false;

    // Called with every byte written to the terminal register, all 8 bits, before the screen
    // sees it (the headless front end prints them).
    std::function<void(std::uint8_t)> outputSink;

    // Offset 0x10 read: the terminal is always ready.
    static std::uint8_t TerminalStatus() { return 0x01; }
    // Offset 0x10 write: captures the byte, then applies its low 7 bits to the screen.
    void TerminalPutChar(std::uint8_t byte);
    // Blanks the screen for a start-up pass: rows 0-23 one space, row 24 eighty spaces. The
    // cursor, wrap, dirty and reverse-video flags and the capture stay as they are.
    void TerminalInit();
    // Moves rows 1-24 up one place; the spare row becomes a blank bottom line. Cursor unmoved.
    void TerminalScroll();
    // The visible text of row `row` (0-24): its bytes up to the first NUL.
    std::string_view RowText(int row) const;
    // The screen was painted: nothing waits any more.
    void MarkPainted() {
        screenDirty = 0;
        dirtyRows = 0;
    }

    // Opens `path` for appending (created when missing); capture is On when it opened and Off,
    // with no file, when it did not. Returns whether it opened.
    bool OpenCapture(const std::string& path);
    // Flushes and closes the capture file if one is open; capture is Off afterwards. Returns
    // false when buffered output could not be written (a full disk), so the user can be told.
    bool CloseCapture();
    // Hands what was captured since the last flush to the file, so a reader following the file
    // (tail -f) sees it. Returns false when it could not be written (a full disk).
    bool FlushCapture();
    // True while a capture file is open.
    bool IsCaptureFileOpen() const { return captureFile != nullptr; }
    // The capture state as the panel's light shows it: Busy when bytes were captured since the
    // last look. The count starts again.
    Capture TakeCaptureActivity() {
        const bool active = capturedBytes != 0;
        capturedBytes = 0;
        return CaptureState == Capture::On && active ? Capture::Busy : CaptureState;
    }

private:
    void CopyRow(int from, int to);

    Bell& bell;
    FileHandle captureFile;
};

} // namespace corvel
