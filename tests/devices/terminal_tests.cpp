// The terminal's screen rules and the capture file, driven through the terminal register.
#include "corvel/devices/computer.h"
#include "corvel/devices/terminal_draw.h"
#include "corvel/test/fake_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvel::Capture;
using corvel::Computer;
using corvel::Terminal;

// A fresh computer with its terminal blanked as a start-up pass leaves it.
struct Screen {
    // The host must stay declared before the computer: members are built in this order and
    // destroyed in reverse, so the computer can use the host's interfaces for as long as it
    // exists. The terminal reference comes last because it is bound through the computer.
    corvel::test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    Terminal& terminal = computer->terminal;

    Screen() { terminal.TerminalInit(); }
    // Sends the text byte by byte to the terminal register, the way a running program would, so
    // screen, bell, sink and capture are all reached. The cast matters for bytes above 0x7F: where
    // char is signed, \xC1 would otherwise be a negative number.
    void Type(const std::string& text) {
        for (const char c : text)
            computer->BusWrite(0xA010, static_cast<std::uint8_t>(c));
    }
    std::string Row(int row) const { return std::string(terminal.RowText(row)); }
};

TEST(Terminal, StartsBlankWithTheCursorOnTheBottomRow) {
    Screen screen;
    // A row's text ends where its content ends, not at column 80: a visible row starts as a single
    // space, while the spare row holds a full 80 blanks.
    for (int row = 0; row < Terminal::VisibleRows; ++row)
        EXPECT_EQ(screen.Row(row), " ");
    EXPECT_EQ(screen.Row(Terminal::SpareRow), std::string(80, ' '));
    EXPECT_EQ(screen.terminal.cursorRow, 23);
    EXPECT_EQ(screen.terminal.cursorColumn, 0);
    EXPECT_EQ(screen.computer->BusRead(0xA010), 0x01);
    EXPECT_EQ(screen.terminal.screenDirty, 0) << "reading the status is not output";
}

// A surface that notes which text rows were drawn (by their top pixel).
struct RowRecorder final : corvel::Surface {
    void FillRectangle(const corvel::PixelRect&, corvel::Rgb) override { ++fills; }
    void DrawLine(corvel::PixelPoint, corvel::PixelPoint, corvel::Rgb) override {}
    void DrawText(const corvel::PixelRect& box, corvel::PixelPoint, std::string_view text, corvel::Rgb,
                  std::optional<corvel::Rgb>) override {
        // Turns the box's top back into a row number: with cells 16 pixels high, a box 368 pixels
        // below ScreenDrawTop is row 23.
        rows.push_back((box.top - corvel::ScreenDrawTop) / corvel::TextCellHeight);
        texts.emplace_back(text);
    }
    void DrawPicture(const corvel::Picture&, const corvel::PixelRect&, corvel::PixelPoint) override {}
    int fills = 0;
    std::vector<int> rows;
    std::vector<std::string> texts;
};

TEST(Terminal, OutputMarksTheRowsItChangedAndARowDrawPaintsOnlyThose) {
    Screen screen;
    // Forgets what is marked so far, so that the first case sees only the row its own output
    // changes.
    screen.terminal.MarkPainted();
    // The cases run in order on one screen, each going on from the cursor the last one left. The X
    // puts the cursor in column 1 and the line feed keeps it there, so the final backspace has a
    // cell to erase in row 23. A carriage return marks the screen dirty but changes no row.
    const struct {
        const char* output;
        std::vector<int> rows;
    } cases[] = {{"AB", {23}},
                 {"\r", {}},
                 {"X\n",
                  [] {
                      std::vector<int> all;
                      for (int r = 0; r < 24; ++r)
                          all.push_back(r);
                      return all;
                  }()},
                 {"\b", {23}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        screen.Type(c.output);
        EXPECT_EQ(screen.terminal.screenDirty, 1);
        RowRecorder surface;
        corvel::TerminalDraw(surface, screen.terminal, false, false);
        EXPECT_EQ(surface.rows, c.rows);
        EXPECT_EQ(surface.fills, 0) << "only a full draw clears the area";
        // Without this the 24 rows of the scroll would still be due when the backspace case draws.
        screen.terminal.MarkPainted();
    }
    RowRecorder full;
    corvel::TerminalDraw(full, screen.terminal, true, true);
    // The stepping banner is itself one of these 24 text draws, not a 25th.
    EXPECT_EQ(full.rows.size(), 24u);
    EXPECT_EQ(full.texts[0], corvel::SteppingBanner);
}

TEST(Terminal, LineRules) {
    // A scroll fills the bottom row with these 80 blanks, whereas a row untouched since start-up
    // reads as one space. The expected rows below tell the two apart.
    const std::string blank(80, ' ');
    struct Case {
        const char* name;
        std::string output;
        std::string row22, row23;
        int column;
    };
    const Case cases[] = {
        {"carriage return: later output cuts the rest of the line", "AB\rX", " ", "X", 1},
        {"line feed scrolls and keeps the column", "ABC\nD", "ABC", "   D", 4},
        {"backspace erases under the cursor", "ABC\b", " ", "AB", 2},
        {"backspace at column 0 without a wrap empties the row", "\rAB\r\b", " ", "", 0},
        {"bit 7 is ignored on screen", "\xC1\xC2\x8D\xC3\x8A", "C", blank, 1},
        {"tab, form feed and the other control codes change nothing", "A\t\f\x01\x1B\x0E", " ", "A", 1},
        {"DEL is printable", "\x7F", " ", "\x7F", 1},
        {"bell rings without touching the screen", "A\a", " ", "A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so the cursor starts at row 23, column 0 and the ring count
        // at zero.
        Screen screen;
        screen.Type(c.output);
        EXPECT_EQ(screen.Row(22), c.row22);
        EXPECT_EQ(screen.Row(23), c.row23);
        EXPECT_EQ(screen.terminal.cursorRow, 23);
        EXPECT_EQ(screen.terminal.cursorColumn, c.column);
        EXPECT_EQ(screen.terminal.screenDirty, 1) << "every byte marks the screen for painting";
        EXPECT_EQ(screen.host.bell.rings, c.output.find('\a') != std::string::npos ? 1 : 0);
    }
}

TEST(Terminal, WrapAndBackspaceOverTheWrap) {
    Screen screen;
    screen.Type("top\r\n");
    // The 80th A wraps at once, without waiting for an 81st character: the full line scrolls to
    // row 22, and "top", already in row 22 after its line feed, goes on to row 21.
    screen.Type(std::string(80, 'A'));
    EXPECT_EQ(screen.Row(22), std::string(80, 'A'));
    EXPECT_EQ(screen.Row(23), std::string(80, ' ')) << "the new bottom line comes from the spare row";
    EXPECT_EQ(screen.Row(21), "top");
    EXPECT_EQ(screen.terminal.cursorColumn, 0);
    EXPECT_EQ(screen.terminal.wrapPending, 1);

    // At column 0 with a wrap pending, the backspace climbs to the end of the row above and erases
    // its last A, using up the wrap.
    screen.Type("\b");
    EXPECT_EQ(screen.terminal.cursorRow, 22);
    EXPECT_EQ(screen.terminal.cursorColumn, 79);
    EXPECT_EQ(screen.terminal.wrapPending, 0);
    EXPECT_EQ(screen.Row(22), std::string(79, 'A'));

    screen.Type("B");
    EXPECT_EQ(screen.Row(22), std::string(79, 'A') + "B");
    EXPECT_EQ(screen.Row(21), "top") << "finishing the climbed-back line does not scroll";
    EXPECT_EQ(screen.terminal.cursorRow, 23);
    EXPECT_EQ(screen.terminal.cursorColumn, 0);
    EXPECT_EQ(screen.terminal.wrapPending, 1);

    screen.Type("\r\nC");
    EXPECT_EQ(screen.terminal.wrapPending, 1) << "only the backspace that uses the wrap clears it";
    // The first backspace erases the C and returns to column 0; the second finds the old wrap
    // still pending there and climbs.
    screen.Type("\b\b");
    EXPECT_EQ(screen.terminal.cursorRow, 22) << "a wrap left pending climbs back even after CR LF";
    EXPECT_EQ(screen.terminal.cursorColumn, 79);
}

TEST(Terminal, ScrollingMovesEveryRowUp) {
    Screen screen;
    for (int line = 0; line < 30; ++line)
        screen.Type("\r\nline " + std::to_string(line));
    for (int row = 0; row < 24; ++row)
        EXPECT_EQ(screen.Row(row), "line " + std::to_string(row + 6));
    EXPECT_EQ(screen.Row(Terminal::SpareRow), std::string(80, ' ')) << "the spare row is never written";
}

TEST(Terminal, StartUpBlankKeepsTheCursor) {
    Screen screen;
    screen.Type("ABCDE");
    screen.terminal.TerminalInit(); // a restart blanks the rows but the cursor stays at column 5
    // The blanked row's text ends after its one space, so a Z stored at column 5 lies beyond that
    // end and is not part of the text.
    screen.Type("Z");
    EXPECT_EQ(screen.Row(23), " ") << "output past the row's end stays invisible until CR or LF";
    screen.Type("\rQ");
    EXPECT_EQ(screen.Row(23), "Q");
}

TEST(Terminal, OutputSinkReceivesEveryByte) {
    Screen screen;
    std::vector<std::uint8_t> received;
    screen.terminal.outputSink = [&received](std::uint8_t byte) { received.push_back(byte); };
    // The sink gets the raw bytes: 0x8D and 0xFF arrive with bit 7 set, though the screen ignores
    // that bit.
    for (const int byte : {0x41, 0x8D, 0x00, 0xFF, 0x0A})
        screen.computer->BusWrite(0xA010, static_cast<std::uint8_t>(byte));
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0x41, 0x8D, 0x00, 0xFF, 0x0A}));
}

class CaptureTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-capture-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable buffer, and the
        // pattern holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    static std::string Contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(CaptureTest, AppendsExactlyTheBytesWritten) {
    const auto path = folder / "session.txt";
    // The temporary stream closes at the end of this statement, so the earlier text is on disk
    // before capture opens the file.
    std::ofstream(path, std::ios::binary) << "earlier\n";
    Screen screen;
    screen.Type("before capture");
    ASSERT_TRUE(screen.terminal.OpenCapture(path.string()));
    EXPECT_EQ(screen.terminal.CaptureState, Capture::On);
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
        screen.computer->BusWrite(0xA010, static_cast<std::uint8_t>(byte));
        expected.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(screen.terminal.capturedBytes, 256u) << "counted for the panel's light";
    // Asking for the activity also resets it: Busy is reported once for new bytes, then On, while
    // CaptureState itself stays On throughout.
    EXPECT_EQ(screen.terminal.TakeCaptureActivity(), Capture::Busy);
    EXPECT_EQ(screen.terminal.TakeCaptureActivity(), Capture::On) << "nothing new since the last look";
    EXPECT_EQ(screen.terminal.CaptureState, Capture::On);
    // Capture output is buffered, so the file is compared only after the close has written it out.
    EXPECT_TRUE(screen.terminal.CloseCapture());
    EXPECT_EQ(screen.terminal.CaptureState, Capture::Off);
    screen.Type("after capture");

    EXPECT_EQ(Contents(path), "earlier\n" + expected) << "all 8 bits, line feeds unchanged, appended";
}

TEST_F(CaptureTest, FailedOpenLeavesCaptureOff) {
    Screen screen;
    // Three ways to fail: an empty name, a file in a folder that does not exist, and a path that
    // is itself a folder.
    for (const std::string& path :
         {std::string(), (folder / "missing" / "x.txt").string(), folder.string()}) {
        SCOPED_TRACE(path);
        screen.terminal.CaptureState = Capture::On; // the panel command turns it on before the dialog
        EXPECT_FALSE(screen.terminal.OpenCapture(path));
        EXPECT_EQ(screen.terminal.CaptureState, Capture::Off);
        EXPECT_FALSE(screen.terminal.IsCaptureFileOpen());
        screen.Type("X"); // output goes on with capture off
    }
}

TEST_F(CaptureTest, CloseReportsOutputThatCouldNotBeWritten) {
    Screen screen;
    EXPECT_TRUE(screen.terminal.CloseCapture()) << "no file: nothing lost";
    ASSERT_TRUE(screen.terminal.OpenCapture("/dev/full")); // every write fails: the disk is full
    screen.Type("lost");
    // Opening /dev/full succeeds and the few bytes typed fit in the buffer, so the close is where
    // the loss is reported. It still ends with capture off and the file closed.
    EXPECT_FALSE(screen.terminal.CloseCapture());
    EXPECT_EQ(screen.terminal.CaptureState, Capture::Off);
    EXPECT_FALSE(screen.terminal.IsCaptureFileOpen());
}

TEST_F(CaptureTest, UnclosedFileIsFlushedWhenTheTerminalEnds) {
    const auto path = folder / "left-open.txt";
    {
        // The inner block destroys the screen, and the terminal with it, before the file is read
        // below.
        Screen screen;
        ASSERT_TRUE(screen.terminal.OpenCapture(path.string()));
        screen.Type("kept");
    } // the program ends without closing capture: the buffered bytes still reach the file
    EXPECT_EQ(Contents(path), "kept");
}

} // namespace
