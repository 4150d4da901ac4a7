// The terminal's screen rules and its capture file.
#include "corvel/devices/terminal.h"

#include <cstring>

namespace corvel {

namespace {

// The length of a row's string, never past its last byte.
std::size_t RowLength(const char* row, std::size_t capacity) {
    const void* terminator = std::memchr(row, '\0', capacity);
    return terminator ? static_cast<std::size_t>(static_cast<const char*>(terminator) - row) : capacity;
}

} // namespace

void Terminal::TerminalPutChar(std::uint8_t byte) {
    if (outputSink) outputSink(byte);

    if (CaptureState == Capture::On) {
        // Counted for the panel's light, which looks once the instructions have run.
        ++capturedBytes;
        // The file gets all 8 bits; a write error shows when the file is flushed.
        if (captureFile) {
            std::fputc(byte, captureFile.get());
            captureUnflushed = true;
        }
    }

    const auto character = static_cast<std::uint8_t>(byte & 0x7F);
    switch (character) {
    case 0x0A: // line feed: the column stays
        cursorRow = BottomRow;
        TerminalScroll();
        break;
    case 0x0D: // carriage return: nothing scrolls
        cursorColumn = 0;
        cursorRow = BottomRow;
        break;
    case 0x07: bell.Ring(); break;
    case 0x08: // backspace erases the character under the cursor and everything to its right
        --cursorColumn;
        if (cursorColumn < 0) {
            cursorColumn = 0;
            if (wrapPending) {
                cursorColumn = Columns - 1;
                wrapPending = 0;
                cursorRow = BottomRow - 1;
            }
        }
        rows[cursorRow][cursorColumn] = '\0';
        dirtyRows |= 1u << cursorRow;
        break;
    default:
        if (character >= 0x20) { // printable, 0x7F included (drawn as the font's glyph)
            rows[cursorRow][cursorColumn] = static_cast<char>(character);
            ++cursorColumn;
            rows[cursorRow][cursorColumn] = '\0';
            dirtyRows |= 1u << cursorRow;
            if (cursorColumn == Columns) {
                cursorColumn = 0;
                // After a backspace climbed onto row 22, the line goes on in the row below,
                // which already holds its continuation.
                if (cursorRow == BottomRow) {
                    TerminalScroll();
                } else {
                    cursorRow = BottomRow;
                }
                wrapPending = 1;
            }
        }
        // The other control codes (Tab and form feed among them) leave the screen alone.
        break;
    }
    screenDirty = 1;
}

void Terminal::TerminalInit() {
    for (int row = 0; row < VisibleRows; ++row) {
        rows[row][0] = ' ';
        rows[row][1] = '\0';
    }
    std::memset(rows[SpareRow].data(), ' ', Columns);
    rows[SpareRow][Columns] = '\0';
    dirtyRows = AllRows;
}

void Terminal::CopyRow(int from, int to) {
    // A string copy: bytes after the source's NUL are not carried, as they cannot be shown.
    const std::size_t length = RowLength(rows[from].data(), Columns);
    std::memcpy(rows[to].data(), rows[from].data(), length);
    rows[to][length] = '\0';
}

void Terminal::TerminalScroll() {
    for (int row = 0; row < VisibleRows; ++row)
        CopyRow(row + 1, row);
    dirtyRows = AllRows;
}

std::string_view Terminal::RowText(int row) const {
    if (row < 0 || row > SpareRow) return {};
    return {rows[row].data(), RowLength(rows[row].data(), Columns + 1)};
}

bool Terminal::OpenCapture(const std::string& path) {
    CloseCapture();
    // Text mode is byte-for-byte on this host: a line feed is stored as the one byte 0x0A.
    captureFile.reset(path.empty() ? nullptr : std::fopen(path.c_str(), "a"));
    CaptureState = captureFile ? Capture::On : Capture::Off;
    return captureFile != nullptr;
}

bool Terminal::CloseCapture() {
    CaptureState = Capture::Off;
    if (!captureFile) return true;
    // Output is buffered: a write error usually shows only now, when the buffer is flushed.
    const bool written = std::ferror(captureFile.get()) == 0;
    const bool closed = std::fclose(captureFile.release()) == 0;
    capturedBytes = 0;
    captureUnflushed = false;
    return written && closed;
}

bool Terminal::FlushCapture() {
    if (!captureFile || !captureUnflushed) return true;
    captureUnflushed = false;
    return std::fflush(captureFile.get()) == 0 && std::ferror(captureFile.get()) == 0;
}

} // namespace corvel
