// Whole programs on the computer: small 65C02 routines of the kind the firmware uses, run by
// the CPU against the devices, with the host faked.
#include "corvel/devices/computer.h"
#include "corvel/test/fake_host.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvel::Computer;

class ProgramTest : public ::testing::Test {
protected:
    corvel::test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());

    // Places `code` at 0x0200, points the reset vector at it and resets the CPU.
    void Load(std::initializer_list<std::uint8_t> code) {
        std::uint16_t address = 0x0200;
        for (const std::uint8_t byte : code)
            computer->machine.memory[address++] = byte;
        computer->machine.memory[0xFFFC] = 0x00;
        computer->machine.memory[0xFFFD] = 0x02;
        computer->machine.ResetMachine();
        computer->terminal.TerminalInit();
    }
    // Runs `count` instructions; returns the cycles they took.
    std::uint32_t Run(int count) {
        std::uint32_t cycles = 0;
        for (int i = 0; i < count; ++i)
            cycles += computer->machine.ExecuteInstruction();
        return cycles;
    }
};

TEST_F(ProgramTest, KeyboardEchoLoopTypesOntoTheScreen) {
    Load({
        0xAD, 0x00, 0xA0, // wait: LDA $A000    a key waits when bit 7 is set
        0x10, 0xFB,       //       BPL wait
        0xAD, 0x01, 0xA0, //       LDA $A001    take it
        0x29, 0x7F,       //       AND #$7F
        0x8D, 0x10, 0xA0, //       STA $A010    echo it
        0x4C, 0x00, 0x02, //       JMP wait
    });
    struct Key {
        int virtualKey;
        bool shift;
    };
    for (const Key key : {Key{'H', true}, Key{'I', false}, Key{corvel::vk::Oem1, true}, Key{'X', false},
                          Key{corvel::vk::Back, false}, Key{'1', true}}) {
        computer->keyboard.KeyDown(key.virtualKey, false, corvel::KeyModifiers{false, key.shift, false});
        Run(50);
        EXPECT_EQ(computer->keyboard.latch.keyWaiting, 0) << "the program took the key";
    }
    EXPECT_EQ(computer->terminal.RowText(23), "Hi:!");
    Run(50);
    EXPECT_EQ(computer->terminal.RowText(23), "Hi:!") << "no key, no output";
}

TEST_F(ProgramTest, SerialEchoLoopAnswersTheFarEndAndShowsWhatCame) {
    Load({
        0xAD, 0x31, 0xA0, // wait: LDA $A031    status
        0x29, 0x08,       //       AND #$08     a byte received?
        0xF0, 0xF9,       //       BEQ wait
        0xAD, 0x30, 0xA0, //       LDA $A030
        0x8D, 0x30, 0xA0, //       STA $A030    send it back
        0x8D, 0x10, 0xA0, //       STA $A010    and show it
        0x4C, 0x00, 0x02, //       JMP wait
    });
    computer->serial.SerialPort = 1;
    const std::string message = "hello, far end";
    host.serialPort.incoming.assign(message.begin(), message.end());
    // Slices as the run scheduler makes them, each followed by the idle check.
    for (int slice = 0; slice < 20; ++slice)
        computer->serial.SerialIdleCheck(Run(3000));
    EXPECT_EQ(std::string(host.serialPort.written.begin(), host.serialPort.written.end()), message);
    EXPECT_EQ(computer->terminal.RowText(23), message);
    EXPECT_TRUE(computer->serial.IsOpen()) << "a program polling the status keeps the port open";
    EXPECT_EQ(host.serialPort.openCount, 1);
}

} // namespace
