// The keyboard latch, its translation table and the device page around it, driven through the
// computer's bus as the firmware drives them.
#include "corvel/devices/computer.h"
#include "corvel/test/fake_host.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using corvel::Computer;
namespace vk = corvel::vk;

// Key-downs enter through KeyDown, and their effect is checked from two sides: the table-driven
// tests inspect the latch fields directly, while the others read 0xA000 and 0xA001 over the bus. A
// key-down sets the character and a waiting flag, which the data register shows as bit 7, and any
// access to 0xA001 clears that flag. Each fixture test starts with a fresh computer on a fake
// host, so the latch carries over only between steps of one test. The DevicePage tests build their
// own computer and check the rest of the page at 0xA000.
class KeyboardTest : public ::testing::Test {
protected:
    corvel::test::FakeHost host;
    // Declared after host because it is built from the host's interfaces. Members are destroyed in
    // reverse order, so the computer also goes before the host it refers to.
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());

    // The host's Caps Lock toggle as the key events report it.
    bool capsLockOn = false;

    // Passes no typed character, so the result comes from the key table alone. The capsLockOn
    // value travels with each event, but the machine's own toggle takes it over only on the Caps
    // Lock key.
    void Press(int virtualKey, bool ctrl = false, bool shift = false) {
        computer->keyboard.KeyDown(virtualKey, false, corvel::KeyModifiers{ctrl, shift, capsLockOn});
    }
};

TEST_F(KeyboardTest, TranslatesKeysByModifiers) {
    struct Case {
        int virtualKey;
        bool ctrl, shift, capsLock;
        std::uint8_t expected; // 0: no key waits
    };
    // A letter shows the pattern: 'A' gives 0x61 plain, 0x41 with Shift and 0x01 with Ctrl.
    // Ctrl+Shift+Z still gives 0x1A, yet the quote key has a value of its own for that pair, 0x20.
    // Rows expecting 0x00 must also clear what the row before them left, as all rows share one
    // computer.
    const Case cases[] = {
        {'A', false, false, false, 0x61},
        {'A', false, true, false, 0x41},
        {'A', true, false, false, 0x01},
        {'Z', true, true, false, 0x1A},
        {'A', false, false, true, 0x41},
        {'A', false, true, true, 0x41}, // Shift keeps capitals
        {'A', true, false, true, 0x01},
        {'1', false, true, true, 0x21}, // Caps Lock: letters only
        {'1', false, false, true, '1'},
        {vk::Oem1, false, false, true, ';'},
        {'1', false, true, false, 0x21},
        {'2', true, false, false, 0x00},
        {'2', false, true, false, 0x40},
        {'6', true, false, false, 0x1E},
        {'6', true, true, false, 0x1E},
        {'0', false, true, false, 0x29},
        {vk::OemMinus, true, false, false, 0x1F},
        {vk::OemMinus, false, true, false, 0x5F},
        {vk::Back, false, false, false, 0x08},
        {vk::Back, true, false, false, 0x7F},
        {vk::Oem1, false, false, false, 0x3B},
        {vk::Oem1, false, true, false, 0x3A},
        {vk::Oem7, false, true, false, 0x22},
        {vk::Oem7, true, true, false, 0x20},
        {vk::Oem3, false, true, false, 0x7E},
        {vk::Oem4, true, false, false, 0x1B},
        {vk::Oem5, false, true, false, 0x7C},
        {vk::Oem6, false, false, false, 0x5D},
        {vk::OemComma, false, true, false, 0x3C},
        {vk::Oem2, false, true, false, 0x3F},
        {vk::Left, false, false, false, 0x08},
        {vk::Up, false, false, false, 0x0B},
        {vk::Right, true, false, false, 0x15},
        {vk::Down, false, true, false, 0x0A},
        {vk::Delete, false, false, false, 0x7F},
        {vk::Return, false, false, false, 0x0D},
        {vk::Numpad0 + 7, false, true, false, '7'},
        {vk::Divide, true, false, false, '/'},
        {vk::Separator, false, false, false, 0x00},
        {vk::Shift, false, true, false, 0x00},
        {vk::Control, true, false, false, 0x00},
        {0x5B /* left Windows key shares the [ row */, false, false, false, '['},
    };
    for (const Case& c : cases) {
        // Sets the toggle directly. Press reports capsLockOn, which stays false in this test, so
        // without this call the Caps Lock rows would see the toggle off.
        computer->keyboard.RefreshCapsLock(c.capsLock);
        Press(c.virtualKey, c.ctrl, c.shift);
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.virtualKey << " ctrl " << c.ctrl
                                        << " shift " << c.shift << " caps " << c.capsLock);
        EXPECT_EQ(computer->keyboard.latch.keyCode, c.expected);
        // The comparison yields 0 or 1, so the flag must be exactly 1 when a character waits.
        EXPECT_EQ(computer->keyboard.latch.keyWaiting, c.expected != 0);
        // The virtual key is recorded even when it gives no character, as with Shift alone.
        EXPECT_EQ(computer->keyboard.latch.lastVirtualKey, c.virtualKey);
    }
}

// The character a host layout typed reaches the machine as it is; the letters' case, Ctrl and the
// keys that typed nothing printable keep the machine's own rules. The virtual key is where Qt puts
// the character on a US layout.
TEST_F(KeyboardTest, CharactersTypedOnAnyLayoutArriveAsTyped) {
    struct Case {
        const char* what;
        int virtualKey;
        bool ctrl, shift, capsLock;
        // Zero when the host reported no character.
        std::uint8_t typed;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"German Shift+7", vk::Oem2, false, true, false, '/', '/'},
        {"German AltGr+Q", '2', false, false, false, '@', '@'},
        {"German Shift+comma", vk::Oem1, false, true, false, ';', ';'},
        {"French & key", '7', false, false, false, '&', '&'},
        {"French Shift+& key", '1', false, true, false, '1', '1'},
        {"French Shift+& key, Caps Lock on", '1', false, true, true, '1', '1'},
        {"German z", 'Z', false, false, false, 'z', 'z'},
        {"letter with Caps Lock", 'Q', false, false, true, 'q', 'Q'},
        {"Shift with Caps Lock still capital", 'Q', false, true, true, 'q', 'Q'},
        {"space", vk::Space, false, false, false, ' ', ' '},
        {"Ctrl keeps the table", 'A', true, false, false, 'a', 0x01},
        {"Ctrl+Shift+quote", vk::Oem7, true, true, false, '"', 0x20},
        {"Ctrl+2 gives nothing", '2', true, false, false, '2', 0x00},
        {"no character: the table", vk::Oem2, false, true, false, 0, '?'},
        {"control character: the table", vk::Back, false, false, false, 0x08, 0x08},
        {"Delete", vk::Delete, false, false, false, 0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        computer->keyboard.RefreshCapsLock(c.capsLock);
        // A printable typed character wins over the table: German Shift+7 arrives as Oem2 with
        // '/', where the table would give '?'. With Ctrl down, or with a typed value such as 0x08,
        // the table decides instead.
        computer->keyboard.KeyDown(c.virtualKey, false, corvel::KeyModifiers{c.ctrl, c.shift, c.capsLock},
                                   c.typed);
        EXPECT_EQ(computer->keyboard.latch.keyCode, c.expected) << c.what;
        EXPECT_EQ(computer->keyboard.latch.keyWaiting, c.expected != 0) << c.what;
        EXPECT_EQ(computer->keyboard.latch.lastVirtualKey, c.virtualKey) << c.what;
    }
}

TEST_F(KeyboardTest, DataAndStrobeRegisters) {
    // Held keys are separate from key-down events, so the test sets both. The strobe register
    // takes its bit 7 from here.
    host.keys.heldKeys = {'A'};
    Press('A');
    // 0x61 for 'a' plus 0x80 for the waiting flag.
    EXPECT_EQ(computer->BusRead(0xA000), 0xE1);
    EXPECT_EQ(computer->BusRead(0xA000), 0xE1) << "reading the data register takes nothing";
    EXPECT_EQ(computer->BusRead(0xA001), 0xE1) << "bit 7: the key is still held";
    EXPECT_EQ(computer->BusRead(0xA000), 0x61) << "the strobe acknowledged the key";

    // Released before the strobe is read, so the same register that gave 0xE1 for a held key now
    // gives plain 0x62.
    host.keys.heldKeys.clear();
    Press('B');
    computer->BusWrite(0xA001, 0x00); // a write strobes just as a read does
    EXPECT_EQ(computer->BusRead(0xA000), 0x62);
    EXPECT_EQ(computer->BusRead(0xA001), 0x62) << "released key: bit 7 clear";
    EXPECT_EQ(computer->machine.memory[0xA000], 0x00) << "the latch never touches memory";
}

TEST_F(KeyboardTest, EachKeyDownReplacesTheLatch) {
    Press('A');
    Press(vk::Shift, false, true); // a modifier pressed before the firmware read the key
    // Shift gives no character, so both the code and the waiting bit of the unread 'A' are gone.
    EXPECT_EQ(computer->BusRead(0xA000), 0x00);

    Press('A');
    Press('B');
    EXPECT_EQ(computer->BusRead(0xA000), 0xE2) << "one key only: the newer replaces the older";

    Press(vk::F1); // function keys stop before the latch
    // Still 0xE2, since the read above did not acknowledge the key and F1 did not replace it.
    EXPECT_EQ(computer->BusRead(0xA000), 0xE2);
    EXPECT_EQ(computer->keyboard.latch.lastVirtualKey, 'B');
}

TEST_F(KeyboardTest, CapsLockKeyRefreshesTheToggle) {
    capsLockOn = true;
    Press('Q');
    EXPECT_EQ(computer->keyboard.latch.keyCode, 'q') << "the toggle is read only on Caps Lock's own key-down";
    // This event carries the true set above, and the latch copies it. The same 'Q' then gives a
    // capital.
    Press(vk::Capital);
    EXPECT_EQ(computer->keyboard.latch.capsLock, 1);
    EXPECT_EQ(computer->keyboard.latch.keyWaiting, 0) << "Caps Lock itself gives no character";
    Press('Q');
    EXPECT_EQ(computer->keyboard.latch.keyCode, 'Q');
}

TEST_F(KeyboardTest, ResetKeysResetOnlyTheCpu) {
    // The reset vector is stored low byte first, so these two bytes make 0x1234.
    computer->machine.memory[0xFFFC] = 0x34;
    computer->machine.memory[0xFFFD] = 0x12;
    computer->machine.memory[0x0200] = 0x99;
    // Tells whether the program counter sits at the reset address, then moves it away to 0x4000.
    // Each call therefore covers only the keys pressed since the one before, and a second reset
    // can be told from the first.
    auto cpuWasReset = [this] {
        const bool reset = computer->machine.state.PC == 0x1234;
        computer->machine.state.PC = 0x4000;
        return reset;
    };
    computer->machine.state.PC = 0x4000;

    Press('A');
    Press(vk::F12);
    EXPECT_FALSE(cpuWasReset()) << "F12 alone does nothing";
    // 0xE1 is the unread 'A'. It is not acknowledged, so it can show below whether Ctrl+F12
    // disturbs the latch.
    EXPECT_EQ(computer->BusRead(0xA000), 0xE1);

    Press(vk::F12, true);
    EXPECT_TRUE(cpuWasReset());
    EXPECT_EQ(computer->BusRead(0xA000), 0xE1) << "F12 never reaches the latch";

    Press(vk::Cancel, true);
    EXPECT_TRUE(cpuWasReset());
    EXPECT_EQ(computer->BusRead(0xA000), 0x00) << "Break's empty translation replaces the key";
    EXPECT_EQ(computer->machine.memory[0x0200], 0x99) << "memory survives the reset";

    Press(vk::Cancel);
    EXPECT_FALSE(cpuWasReset()) << "Break without Ctrl does not reset";
}

TEST(DevicePage, UnclaimedOffsetsReadZeroAndIgnoreWrites) {
    corvel::test::FakeHost host;
    auto computer = std::make_unique<Computer>(host.Interfaces());
    for (int offset = 0; offset < 256; ++offset) {
        // The eleven offsets that devices answer, leaving 245 to check. A register added to the
        // page has to be excluded here if it reads nonzero or has side effects.
        if (offset == 0x00 || offset == 0x01 || offset == 0x10 || offset == 0x20 ||
            (offset >= 0x30 && offset <= 0x33) || (offset >= 0x40 && offset <= 0x42))
            continue;
        const auto address = static_cast<std::uint16_t>(0xA000 + offset);
        // A marker in the memory beneath the page: reading 0x00 rather than 0x77 shows that the
        // bus does not fall through to memory, and the surviving 0x77 shows that the write of 0x55
        // did not either.
        computer->machine.memory[address] = 0x77;
        computer->BusWrite(address, 0x55);
        EXPECT_EQ(computer->BusRead(address), 0x00) << std::hex << address;
        EXPECT_EQ(computer->machine.memory[address], 0x77) << std::hex << address;
    }
    // No device may have noticed the sweep. An offset wrongly decoded as the speaker, for
    // instance, would have raised clickCount.
    EXPECT_EQ(computer->terminal.screenDirty, 0);
    EXPECT_EQ(computer->speaker.clickCount, 0u);
    EXPECT_TRUE(host.parallelPort.log.empty());
    EXPECT_EQ(host.serialPort.openCount, 0);
}

TEST(DevicePage, SpeakerClicksOnReadAndWrite) {
    corvel::test::FakeHost host;
    auto computer = std::make_unique<Computer>(host.Interfaces());
    EXPECT_EQ(computer->BusRead(0xA020), 0xFF);
    // The value written is zero and still counts, so the access itself clicks, once for the read
    // and once for the write.
    computer->BusWrite(0xA020, 0x00);
    EXPECT_EQ(computer->speaker.clickCount, 2u);
}

} // namespace
