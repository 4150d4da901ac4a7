// The tune demo's sound: run on a whole computer with the firmware, its speaker clicks are timed
// in CPU cycles, grouped into notes by the silences between them, and each note's pitch measured;
// and the whole program's recording of it, whose notes sound at the pitches and for the times the
// demo's source gives.
#include "corvel/devices/computer.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/sound_analysis.h"
#include "headless_session.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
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

// The melody as tune.s writes it: "note 'E', 659, 300" is E at 659 Hz for 300 ms.
struct SourceNote {
    double hertz;
    double milliseconds;
};
std::vector<SourceNote> MelodyOfTheSource() {
    std::ifstream in(CORVEL_SOURCE_DIR "/firmware/demos/tune.s");
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    static const std::regex note(R"(\n\s*note\s+'[A-G]',\s*(\d+),\s*(\d+))");
    std::vector<SourceNote> melody;
    for (auto match = std::sregex_iterator(source.begin(), source.end(), note);
         match != std::sregex_iterator(); ++match)
        melody.push_back(SourceNote{std::stod((*match)[1]), std::stod((*match)[2])});
    return melody;
}

TEST(DemoTune, TheRecordingSoundsEachNoteAtThePitchAndForTheTimeOfTheSource) {
    const std::vector<SourceNote> melody = MelodyOfTheSource();
    ASSERT_GE(melody.size(), 10u);
    // Unpaced runs, recorded on the machine's clock at its set speed: 1 MHz, then 2 MHz, where
    // every note sounds an octave higher and lasts half as long.
    for (const int speed : {10, 20}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        HeadlessSession session;
        session.SetSetting("Emulation Speed", std::to_string(speed));
        const auto path = session.Folder() / "tune.wav";
        const SessionResult run =
            session.Run("G 200\n", 6'000'000, {"--load", "TUNE.RAM", "--wav", path.string()});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const WavContents wav = ReadWav(path);
        ASSERT_EQ(wav.error, "");
        ASSERT_EQ(wav.sampleRate, 44100u);
        EXPECT_EQ(wav.samples.size(), 6'000'000ull * 44100 / (speed * 100'000ull));

        const double scale = speed / 10.0;
        const std::vector<Note> notes = Notes(wav.samples, wav.sampleRate, wav.sampleRate / 100);
        ASSERT_EQ(notes.size(), melody.size());
        for (std::size_t i = 0; i < melody.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "note " << i);
            EXPECT_NEAR(notes[i].hertz, melody[i].hertz * scale, melody[i].hertz * scale * 0.01);
            const double milliseconds = (notes[i].end - notes[i].start) * 1000 / wav.sampleRate;
            EXPECT_NEAR(milliseconds, melody[i].milliseconds / scale, melody[i].milliseconds / scale * 0.03);
        }
    }
}

TEST(DemoTune, TheMonitorWaitingForAKeyRecordsSilence) {
    HeadlessSession session;
    const auto path = session.Folder() / "quiet.wav";
    const SessionResult run = session.Run("", 2'000'000, {"--wav", path.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const WavContents wav = ReadWav(path);
    ASSERT_EQ(wav.error, "");
    ASSERT_EQ(wav.samples.size(), 2u * 44100);
    EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](std::int16_t s) { return s == 0; }));
}

// A disk that fills up (a file size limit stands in for it): the run says so and ends with status 3,
// and the file it leaves plays what it holds, its header giving the samples written.
TEST(DemoTune, ARecordingOnAFullDiskLeavesAHeaderThatTellsWhatWasWritten) {
    constexpr rlim_t FileLimit = 57'000;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
    rlimit limited = before;
    limited.rlim_cur = FileLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    HeadlessSession session;
    const auto path = session.Folder() / "tune.wav";
    const SessionResult run =
        session.Run("G 200\n", 6'000'000, {"--load", "TUNE.RAM", "--wav", path.string()});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.errors.find("The sound file " + path.string() + " could not be written in full."),
              std::string::npos)
        << run.errors;
    const WavContents wav = ReadWav(path);
    EXPECT_EQ(wav.error, "") << "its lengths match its size";
    EXPECT_EQ(wav.samples.size(), (FileLimit - 44) / 2);
    EXPECT_EQ(std::filesystem::file_size(path), FileLimit);
}

} // namespace
} // namespace corvel::test
