// The demo programs and the build's symbol file: each demo loaded into the headless simulator
// does what it says, and corvel.sym names the firmware's routines in the simulator's format.
#include "headless_session.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace corvel::test {
namespace {

// Each test types G 200 into a fresh session and compares the whole terminal transcript for
// equality, so the monitor's banner, echo and prompts count as much as the demo's own text. The
// cycle count passed to Run decides where the transcript is cut off. ReadSymbols checks the layout
// of corvel.sym while parsing it, and its map then lets tests compare the firmware's routine
// addresses with monitor output and with the vectors in the ROM image.
const std::string Banner = "\r\nCorvel Monitor 1.0\r\nType ? for help.\r\n> ";
const std::string ClockIntro = "G 200\r\nClock on the IRQ clock; any key stops it.\r\n";

TEST(DemoHello, GreetsAndReturnsToTheMonitor) {
    HeadlessSession session;
    EXPECT_EQ(session.Run("G 200\n", 400'000, {"--load", "HELLO.RAM"}).terminal,
              Banner + "G 200\r\nHello from the 65C02!\r\nThese are the characters the terminal shows:\r\n"
                       " !\"#$%&'()*+,-./0123456789:;<=>?\r\n"
                       "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\r\n"
                       "`abcdefghijklmnopqrstuvwxyz{|}~\r\n"
                       "Back to the monitor.\r\n> ");
}

TEST(DemoClock, CountsSecondsOnTheIrqClock) {
    HeadlessSession session;
    session.SetSetting("IRQ Clock", "10000"); // 100 interrupts a second at 1 MHz
    // At 10000 cycles an interrupt, one second is 1 000 000 cycles, so 3 500 000 cycles end
    // between the third second and the fourth. The half second left over absorbs the time the boot
    // and the typed command take. Each time starts with \r alone because the clock rewrites one
    // line.
    EXPECT_EQ(session.Run("G 200\n", 3'500'000, {"--load", "CLOCK.RAM"}).terminal,
              Banner + ClockIntro + "\r00:00:00\r00:00:01\r00:00:02\r00:00:03");
}

TEST(DemoClock, SaysSoWhenTheIrqClockIsOff) {
    HeadlessSession session;
    EXPECT_EQ(session.Run("G 200\n", 2'000'000, {"--load", "CLOCK.RAM"}).terminal,
              Banner + ClockIntro +
                  "No interrupts: set the IRQ clock to 10000 cycles and run this again.\r\n> ");
}

// The symbol file as address by name.
std::map<std::string, unsigned> ReadSymbols() {
    std::ifstream in(BuildBinFolder() / "corvel.sym");
    std::map<std::string, unsigned> symbols;
    std::string line;
    unsigned previous = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string address, name, rest;
        fields >> address >> name;
        EXPECT_EQ(address.size(), 4u) << line;
        // Reading a third field must fail: a line is an address and a name of 1 to 12 characters,
        // nothing more.
        EXPECT_FALSE(name.empty() || name.size() > 12 || (fields >> rest)) << line;
        const unsigned value = static_cast<unsigned>(std::stoul(address, nullptr, 16));
        // Starting from 0 and requiring a strict rise rejects two names for one address, and also
        // an entry at 0000.
        EXPECT_GT(value, previous) << "not ascending or a duplicate: " << line;
        previous = value;
        symbols[name] = value;
    }
    return symbols;
}

TEST(DemoClock, AKeyStopsItAndPutsTheMonitorsIrqVectorBack) {
    HeadlessSession session;
    session.SetSetting("IRQ Clock", "10000");
    const unsigned defaultIrq = ReadSymbols().at("default_irq");
    char expected[16];
    // A600 holds the low byte of the vector, so only that half of default_irq is compared: an
    // address of E123 would give "A600  23  .".
    std::snprintf(expected, sizeof expected, "A600  %02X  .", defaultIrq & 0xFF);
    // The key typed after G 200 waits in the latch; the clock sees it once it runs.
    const std::string terminal =
        session.Run("G 200\nxM A600\n.\n", 1'000'000, {"--load", "CLOCK.RAM"}).terminal;
    // The x stops the clock without being echoed, and the rest of the input reaches the monitor as
    // its next command.
    EXPECT_EQ(terminal, Banner + ClockIntro + "\r00:00:00\r\n> M A600\r\n" + expected + "\r\n> ");
}

TEST(DemoTune, NamesEachNoteAndReturns) {
    HeadlessSession session;
    EXPECT_EQ(session.Run("G 200\n", 7'000'000, {"--load", "TUNE.RAM"}).terminal,
              Banner + "G 200\r\nPlaying: E E F G G F E D C C D E E D D \r\n> ");
}

TEST(FirmwareSymbols, NameTheRoutinesAtTheirAddresses) {
    const auto symbols = ReadSymbols();
    std::ifstream rom(BuildBinFolder() / "corvel.rom", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(rom)), {});
    // The image covers 8000 to FFFF, so this must hold before the lambda indexes it: FFFC is read
    // at offset 7FFC.
    ASSERT_EQ(image.size(), 0x8000u);
    auto vector = [&](unsigned address) {
        // Low byte first, as the 65C02 stores vectors. The casts keep bytes of 80 and above from
        // being sign-extended where char is signed.
        return static_cast<unsigned>(static_cast<unsigned char>(image[address - 0x8000]) |
                                     static_cast<unsigned char>(image[address - 0x8000 + 1]) << 8);
    };
    EXPECT_EQ(symbols.at("reset"), vector(0xFFFC));
    EXPECT_EQ(symbols.at("nmi_entry"), vector(0xFFFA));
    EXPECT_EQ(symbols.at("irq_entry"), vector(0xFFFE));
    EXPECT_EQ(symbols.at("irq_vector"), 0xA600u);
    EXPECT_EQ(symbols.at("jump_table"), 0xE000u);
}

} // namespace
} // namespace corvel::test
