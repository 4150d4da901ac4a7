// The tune demo's sound: run on a whole computer with the firmware, its speaker clicks are timed
// in CPU cycles, grouped into notes by the silences between them, and each note's pitch measured.
#include "corvel/devices/computer.h"
#include "corvel/test/fake_host.h"
#include "headless_session.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace corvel::test {
namespace {

std::string ReadBuilt(const char* name) {
    std::ifstream in(BuildBinFolder() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(DemoTune, PlaysItsNotesAtTheirPitchAtOneMegahertz) {
    FakeHost host;
    auto computer = std::make_unique<Computer>(host.Interfaces());
    Machine& machine = computer->machine;
    const std::string rom = ReadBuilt("corvel.rom");
    const std::string tune = ReadBuilt("TUNE.RAM");
    ASSERT_EQ(rom.size(), 0x8000u);
    ASSERT_GT(tune.size(), 4u);
    for (std::size_t i = 0; i < rom.size(); ++i)
        machine.memory[0x8000 + i] = static_cast<std::uint8_t>(rom[i]);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(tune[i]); };
    const unsigned start = byte(0) | byte(1) << 8;
    ASSERT_EQ(tune.size(), 4u + (byte(2) | byte(3) << 8));
    for (std::size_t i = 4; i < tune.size(); ++i)
        machine.memory[start + i - 4] = byte(i);

    // Start the program as G does, with its RTS leading to an STP that ends the run.
    machine.ResetMachine();
    machine.memory[0x7000] = 0xDB; // STP
    machine.PushByte(0x6F);
    machine.PushByte(0xFF);
    machine.state.PC = static_cast<std::uint16_t>(start);

    std::vector<std::uint64_t> clickCycles;
    std::uint64_t cycles = 0;
    while (!machine.state.stopped && cycles < 20'000'000) {
        const std::uint64_t before = computer->speaker.clickCount;
        cycles += machine.ExecuteInstruction();
        if (computer->speaker.clickCount != before) clickCycles.push_back(cycles);
    }
    ASSERT_TRUE(machine.state.stopped) << "the tune did not return";

    // Notes are runs of clicks; a silence of more than 5000 cycles separates two of them.
    std::vector<double> pitches;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= clickCycles.size(); ++i) {
        if (i == clickCycles.size() || clickCycles[i] - clickCycles[i - 1] > 5000) {
            const double halfPeriod = static_cast<double>(clickCycles[i - 1] - clickCycles[first]) /
                                      static_cast<double>(i - 1 - first);
            pitches.push_back(1'000'000.0 / (2.0 * halfPeriod));
            first = i;
        }
    }
    // E E F G G F E D C C D E E D D, fifth octave.
    const std::vector<double> expected = {659, 659, 698, 784, 784, 698, 659, 587,
                                          523, 523, 587, 659, 659, 587, 587};
    ASSERT_EQ(pitches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(pitches[i], expected[i], expected[i] * 0.01) << "note " << i;
    }
}

} // namespace
} // namespace corvel::test
