// The debugger screen in the Qt window, driven offscreen with real key events and checked on the
// backing image's pixels at the rectangles of the screen's layout: the PC bar and the breakpoint
// colours, the flag cells, the stack, the operand rows, the memory panel and a panel that goes.
#include "corvel/shell/panel_drawing.h"
#include "desktop_window.h"
#include "qt_app.h"
#include "shell_fakes.h"

#include <QTest>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

using namespace debugger_colour;

constexpr int RowTop(int row) {
    return ScreenDrawTop + 16 * row;
}

class NoPictures final : public PictureSource {
public:
    std::optional<Picture> LoadPicture(std::string_view) const override { return std::nullopt; }
};

// A rectangle of the screen surface (origin at the window's client point (5, 5)) in the image.
QRect OnImage(int left, int top, int right, int bottom) {
    return QRect(left + ScreenDrawOriginX, top + ScreenDrawOriginY, right - left, bottom - top);
}

int Count(const QImage& image, const QRect& area, Rgb colour) {
    const QRgb wanted = qRgb(colour.red, colour.green, colour.blue);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return count;
}

// True when every pixel of the area has `colour`.
bool Filled(const QImage& image, const QRect& area, Rgb colour) {
    return Count(image, area, colour) == area.width() * area.height();
}

// The pixels text items have when drawn on a fresh surface, in `area`.
QImage Drawn(const std::vector<ScreenItem>& items, const QRect& area) {
    QtImageSurface surface(WindowClientWidth, WindowClientHeight);
    OffsetSurface screen(surface, ScreenDrawOriginX, ScreenDrawOriginY);
    for (const ScreenItem& item : items)
        screen.DrawText(item.left, item.top, item.right, item.bottom, item.x, item.top, item.text,
                        item.colour, item.background);
    return surface.Image().copy(area);
}

struct DebuggerWindow : ::testing::Test {
    DebuggerWindow() {
        simulator.EndTitle();
        Machine& machine = simulator.Hardware().machine;
        // The fallback image's RAM is zeros (BRK): nine of them before the STA $A010 at PC.
        machine.memory[0x0300] = 0x8D;
        machine.memory[0x0301] = 0x10;
        machine.memory[0x0302] = 0xA0;
        machine.state.PC = 0x0300;
        machine.state.P = 0xA5; // N, R, I and C set
        machine.state.S = 0x01FF;
        QTest::keyClick(&window, Qt::Key_F9); // Debug
    }
    void Type(const char* line) {
        QTest::keyClicks(&window, QString::fromLatin1(line));
        QTest::keyClick(&window, Qt::Key_Return);
    }
    const QImage& Image() { return window.BackingImage(); }
    QRect ListingRow(int row, int left = 0, int right = 342) {
        return OnImage(left, RowTop(row), right, RowTop(row) + 16);
    }

    QApplication& application = App();
    PassStarted rig;
    Simulator& simulator = rig.simulator;
    EventKeyState keys;
    NoPictures pictures;
    DesktopWindow window{simulator, keys, pictures, QUrl()};
};

TEST_F(DebuggerWindow, TheScreensRowsShowTheMachineInTheirColours) {
    ASSERT_EQ(simulator.State(), RunState::Debugging);
    // The PC line, tenth of the listing, is a silver bar with navy text; the line above is navy.
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), Silver));
    EXPECT_GT(Count(Image(), ListingRow(9), Navy), 0);
    EXPECT_TRUE(Filled(Image(), ListingRow(8, 0, 12), Navy));
    EXPECT_GT(Count(Image(), ListingRow(8), Silver), 0);

    // P = 0xA5: N, R, I, C set in maroon; V, B, D, Z clear in navy.
    for (int cell = 0; cell < 8; ++cell) {
        const QRect area = OnImage(356 + 9 * cell, RowTop(18), 365 + 9 * cell, RowTop(18) + 16);
        const bool set = (0xA5 >> (7 - cell)) & 1;
        EXPECT_EQ(Count(Image(), area, Maroon) > 0, set) << cell;
        EXPECT_EQ(Count(Image(), area, Navy) > 0, !set) << cell;
    }
    EXPECT_TRUE(Filled(Image(), OnImage(342, RowTop(0), 560, RowTop(9)), Teal))
        << "S = 01FF: an empty stack, and no panel on the right";

    // STA $A010: the effective address is named and its register not read.
    const QRect operandRow = OnImage(356, RowTop(11), 456, RowTop(12));
    EXPECT_EQ(Image().copy(operandRow),
              Drawn({{356, RowTop(11), 396, RowTop(12), 356, Navy, Teal, "A010"},
                     {396, RowTop(11), 456, RowTop(12), 396, Maroon, Teal, "io page"}},
                    operandRow));
}

TEST_F(DebuggerWindow, BreakpointsColourTheListingAndTheirPanelGoesAtOnce) {
    Type("B 300 2FF");
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), Yellow)) << "the PC line on a breakpoint";
    EXPECT_GT(Count(Image(), ListingRow(9), Navy), 0);
    EXPECT_TRUE(Filled(Image(), ListingRow(8, 0, 12), Navy));
    EXPECT_GT(Count(Image(), ListingRow(8), Yellow), 0) << "another line on a breakpoint";
    EXPECT_GT(Count(Image(), OnImage(456, RowTop(1), 560, RowTop(2)), Yellow), 0) << "slot 1 enabled";

    Type("BD *");
    EXPECT_TRUE(Filled(Image(), ListingRow(9, 0, 12), Silver)) << "disabled: normal colours";
    EXPECT_EQ(Count(Image(), OnImage(456, RowTop(0), 560, RowTop(6)), Yellow), 0);
    EXPECT_GT(Count(Image(), OnImage(456, RowTop(1), 560, RowTop(2)), Navy), 0) << "listed in navy";

    Type("BC *");
    EXPECT_TRUE(Filled(Image(), OnImage(456, RowTop(0), 560, RowTop(6)), Teal)) << "the panel cleared";
}

TEST_F(DebuggerWindow, TheMemoryPanelNeverReadsTheDevicePage) {
    Machine& machine = simulator.Hardware().machine;
    for (std::uint8_t offset = 0; offset < 4; ++offset)
        machine.memory[0x9FFC + offset] = static_cast<std::uint8_t>(0x41 + offset);
    Type("D 9FFC");
    const QRect rows = OnImage(456, RowTop(14), 560, RowTop(19));
    std::vector<ScreenItem> expected{{456, RowTop(14), 560, RowTop(15), 456, Navy, Teal, "Mem at 9FFC"},
                                     {456, RowTop(15), 560, RowTop(16), 456, Maroon, Teal, "41 42 43 44 "}};
    for (int row = 16; row < 19; ++row)
        expected.push_back({456, RowTop(row), 560, RowTop(row + 1), 456, Maroon, Teal, "IO IO IO IO "});
    EXPECT_EQ(Image().copy(rows), Drawn(expected, rows));
}

} // namespace
} // namespace corvel::test
