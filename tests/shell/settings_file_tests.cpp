// The settings file: first start, a file from another host version, a file missing a key, and a
// rewrite that keeps the user's own lines.
#include "corvel/shell/settings_file.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// The host number passed to every read and write below. The hand-made files carry the same number
// as RunningOnOS=4660, so the two must change together or those files count as another host's.
constexpr std::uint16_t ThisHost = 4660;

// Compared byte for byte with a newly written file, so the order of sections and keys and the last
// newline count too. There is no [Window] section, because a scale left at its default is not
// written.
const char* const DefaultFile = "[OS]\n"
                                "CurrentBuildNumber=21\n"
                                "RunningOnOS=4660\n"
                                "[Configuration]\n"
                                "Boot ROM=corvel.rom\n"
                                "Serial Port=0\n"
                                "Emulation Speed=10\n"
                                "[Simulation]\n"
                                "IRQ Clock=0\n"
                                "NMI Clock=0\n"
                                "[Serial Ports]\n"
                                "COM1=/dev/ttyS0\n"
                                "COM2=/dev/ttyS1\n"
                                "COM3=/dev/ttyS2\n"
                                "COM4=/dev/ttyS3\n";

class SettingsFileTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    // folder has to be declared before path: members are initialised in that order, and this
    // initialiser calls folder.File.
    std::string path = folder.File("corvel.ini");
    Settings settings;
};

TEST_F(SettingsFileTest, AMissingFileFailsAndIsWrittenWithTheDefaults) {
    EXPECT_FALSE(ReadSettings(path, ThisHost, settings));
    ASSERT_TRUE(WriteSettings(path, ThisHost, settings));
    EXPECT_EQ(folder.Read("corvel.ini"), DefaultFile);
    Settings again;
    EXPECT_TRUE(ReadSettings(path, ThisHost, again));
}

TEST_F(SettingsFileTest, AFileOfAnotherHostVersionIsReadNoFurther) {
    // Only RunningOnOS=1 disagrees with ThisHost. The values after it differ from the defaults
    // checked below, so one that got past the stamp would show.
    folder.Write("corvel.ini",
                 "[OS]\nCurrentBuildNumber=21\nRunningOnOS=1\n[Configuration]\nBoot ROM=x.rom\n"
                 "Serial Port=2\nEmulation Speed=250\n[Simulation]\nIRQ Clock=5\nNMI Clock=6\n");
    EXPECT_FALSE(ReadSettings(path, ThisHost, settings));
    EXPECT_EQ(settings.BootRom, "corvel.rom");
    EXPECT_EQ(settings.EmulationSpeed, 10u);
    EXPECT_EQ(settings.IrqClock, 0u);
}

TEST_F(SettingsFileTest, AMissingKeyKeepsWhatWasReadAndTheRewriteKeepsForeignLines) {
    folder.Write("corvel.ini",
                 "; written by hand\n[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n"
                 "[Configuration]\nBoot ROM=monitor.rom\nSerial Port=-1\nEmulation Speed=abc\n"
                 "Favourite=yes\n[Simulation]\nIRQ Clock=10000\n[Serial Ports]\nCOM2=/dev/pts/7\n");
    // A mark that is neither the default 0 nor in the file, so the later check can tell a value
    // left alone from one that was reset.
    settings.NmiClock = 77;
    // The absent NMI Clock is what fails the read; missing COM keys do not, as the window scale
    // test reads a file without [Serial Ports] as valid. Failing is not all or nothing: the values
    // that were found, COM2 included, are still taken.
    EXPECT_FALSE(ReadSettings(path, ThisHost, settings));
    EXPECT_EQ(settings.BootRom, "monitor.rom");
    // -1 wraps to the largest unsigned 32-bit value, and the rewrite prints it as -1 again. A text
    // without digits, such as abc, reads as 0 and is rewritten as 0.
    EXPECT_EQ(settings.SerialPort, 0xFFFFFFFFu);
    EXPECT_EQ(settings.EmulationSpeed, 0u);
    EXPECT_EQ(settings.IrqClock, 10000u);
    EXPECT_EQ(settings.NmiClock, 77u);
    EXPECT_EQ(settings.SerialDevicePaths[1], "/dev/pts/7");

    ASSERT_TRUE(WriteSettings(path, ThisHost, settings));
    // Known keys change in place and missing ones go to the end of their own section: NMI Clock=77
    // follows IRQ Clock, and COM1, COM3 and COM4 follow the user's COM2.
    EXPECT_EQ(folder.Read("corvel.ini"), "; written by hand\n[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n"
                                         "[Configuration]\nBoot ROM=monitor.rom\nSerial Port=-1\n"
                                         "Emulation Speed=0\nFavourite=yes\n[Simulation]\nIRQ Clock=10000\n"
                                         "NMI Clock=77\n[Serial Ports]\nCOM2=/dev/pts/7\nCOM1=/dev/ttyS0\n"
                                         "COM3=/dev/ttyS2\nCOM4=/dev/ttyS3\n");
    Settings again;
    EXPECT_TRUE(ReadSettings(path, ThisHost, again));
    EXPECT_EQ(again.SerialPort, 0xFFFFFFFFu);
    EXPECT_EQ(again.NmiClock, 77u);
}

TEST_F(SettingsFileTest, TheWindowScaleIsReadWhenTheWindowCanTakeItAndIsNeverNeeded) {
    const struct {
        const char* line;
        int scale;
    } cases[] = {{"", 3},          {"Scale=2\n", 2}, {"Scale=4\n", 4},   {"Scale=1\n", 1},
                 {"Scale=0\n", 3}, {"Scale=5\n", 3}, {"Scale=abc\n", 3}, {"Scale=-1\n", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        folder.Write("corvel.ini", std::string("[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n"
                                               "[Configuration]\nSerial Port=0\nEmulation Speed=10\n"
                                               "[Simulation]\nIRQ Clock=0\nNMI Clock=0\n[Window]\n") +
                                       c.line);
        // settings is shared by all cases, so the 3 must be put back each time; otherwise Scale=0,
        // which comes after Scale=1, would end at 1. A result of 3 means that no scale was taken:
        // 0, 5, -1 and abc are passed over, while 1, 2 and 4 are accepted.
        settings.WindowScale = 3;
        EXPECT_TRUE(ReadSettings(path, ThisHost, settings)) << "a file without it is valid";
        EXPECT_EQ(settings.WindowScale, c.scale);
    }
    settings.WindowScale = 4;
    ASSERT_TRUE(WriteSettings(path, ThisHost, settings));
    Settings again;
    ASSERT_TRUE(ReadSettings(path, ThisHost, again));
    EXPECT_EQ(again.WindowScale, 4);
    // Back at 1 the key stays, saying so: a file gains the key only once the window was zoomed.
    again.WindowScale = 1;
    ASSERT_TRUE(WriteSettings(path, ThisHost, again));
    EXPECT_NE(folder.Read("corvel.ini").find("[Window]\nScale=1\n"), std::string::npos);
}

TEST_F(SettingsFileTest, ALongFirmwareNameIsKeptWhole) {
    settings.BootRom = std::string(40, 'f') + ".rom";
    ASSERT_TRUE(WriteSettings(path, ThisHost, settings));
    Settings again;
    ASSERT_TRUE(ReadSettings(path, ThisHost, again));
    EXPECT_EQ(again.BootRom, settings.BootRom);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsReported) {
    EXPECT_FALSE(WriteSettings(folder.File("no such folder/corvel.ini"), ThisHost, settings));
}

TEST_F(SettingsFileTest, AValidStampStartsSerialPortAndSpeedFromTheirDefaults) {
    const std::string stamp = "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n";
    const struct {
        const char* configuration;
        std::uint32_t serialPort;
        std::uint32_t speed;
    } cases[] = {
        {"[Configuration]\n", 0, 10},                                    // neither key
        {"[Configuration]\nSerial Port=2\n", 2, 10},                     // no speed
        {"[Configuration]\nEmulation Speed=25\n", 0, 10},                // no port: read no further
        {"[Configuration]\nSerial Port=1\nEmulation Speed=25\n", 1, 25}, // both
    };
    for (const auto& c : cases) {
        Settings read;
        // Starting from 3 and 99 shows that a valid stamp puts both values back to 0 and 10 before
        // the keys are read. The texts have no clock keys, so the result of the read is not looked
        // at.
        read.SerialPort = 3;
        read.EmulationSpeed = 99;
        ReadSettingsText(stamp + c.configuration, ThisHost, read);
        EXPECT_EQ(read.SerialPort, c.serialPort) << c.configuration;
        EXPECT_EQ(read.EmulationSpeed, c.speed) << c.configuration;
    }
}

TEST_F(SettingsFileTest, ASpeedNoDialogOffersRunsAtTheAuthenticSpeed) {
    const struct {
        const char* text;
        std::uint32_t speed;
    } cases[] = {{"250", 250}, {"1", 1},         {"0", 0},   {"abc", 0},
                 {"251", 10},  {"14316557", 10}, {"-5", 10}, {"4294967295", 10}};
    for (const auto& c : cases) {
        Settings read;
        const std::string text =
            std::string("[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
                        "Serial Port=0\nEmulation Speed=") +
            c.text + "\n[Simulation]\nIRQ Clock=0\nNMI Clock=0\n";
        // A speed out of range does not make the file invalid. Speeds up to 250 are kept, 0
        // included, which is also what abc gives; 251 and above become 10, which is 1 MHz, and so
        // does -5.
        EXPECT_TRUE(ReadSettingsText(text, ThisHost, read)) << c.text;
        EXPECT_EQ(read.EmulationSpeed, c.speed) << c.text;
    }
}

TEST_F(SettingsFileTest, ValuesComeBackUnchangedThroughAWriteAndARead) {
    // Lone carriage returns, blanks at either end and quotes of the value's own survive.
    for (const std::string name : {"a\rb.rom", "  spaced.rom  ", "\"quoted.rom\"", "'x'", " ", "\r"}) {
        // The same text goes through a [Configuration] key and a [Serial Ports] key. Each round
        // writes over the file of the round before, so replacing an awkward value is tested as
        // well.
        settings.BootRom = name;
        settings.SerialDevicePaths[0] = name;
        ASSERT_TRUE(WriteSettings(path, ThisHost, settings));
        Settings again;
        ASSERT_TRUE(ReadSettings(path, ThisHost, again));
        EXPECT_EQ(again.BootRom, name);
        EXPECT_EQ(again.SerialDevicePaths[0], name);
    }
    // A line whose value does not change stays as the user wrote it.
    const std::string handWritten =
        "[OS]\nCurrentBuildNumber=21\nRunningOnOS=4660\n[Configuration]\n"
        "Boot ROM = \"my rom.rom\" \nSerial Port= 0\nEmulation Speed=10\n"
        "[Simulation]\nIRQ Clock=0\nNMI Clock=0\n[Serial Ports]\nCOM1=/dev/ttyS0\n"
        "COM2=/dev/ttyS1\nCOM3=/dev/ttyS2\nCOM4=/dev/ttyS3\n";
    folder.Write("corvel.ini", handWritten);
    Settings read;
    ASSERT_TRUE(ReadSettings(path, ThisHost, read));
    EXPECT_EQ(read.BootRom, "my rom.rom");
    ASSERT_TRUE(WriteSettings(path, ThisHost, read));
    // The value was read without its quotes, yet the file keeps the quotes, the blanks around the
    // equals sign and the one at the line's end: the writer compares values, not the way a line is
    // laid out.
    EXPECT_EQ(folder.Read("corvel.ini"), handWritten);
}

TEST(RunningOnOsTest, DependsOnTheReleaseOnlyNotOnUpdates) {
    const auto bookworm =
        RunningOnOsFromOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"
                                 "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n");
    // An unquoted 12 must give the same number as a quoted one, and BUILD_ID must not count; a
    // different ID or VERSION_ID alone changes the number.
    EXPECT_EQ(RunningOnOsFromOsRelease("ID=debian\nVERSION_ID=12\nBUILD_ID=20260101\n"), bookworm);
    EXPECT_NE(RunningOnOsFromOsRelease("ID=debian\nVERSION_ID=13\n"), bookworm);
    EXPECT_NE(RunningOnOsFromOsRelease("ID=ubuntu\nVERSION_ID=12\n"), bookworm);
}

TEST(RunningOnOsTest, TheHostNumberComesFromTheFirstOsReleaseFileThere) {
    test::TemporaryFolder folder;
    folder.Write("etc", "ID=debian\nVERSION_ID=12\n");
    folder.Write("lib", "ID=fedora\nVERSION_ID=40\n");
    const auto debian = RunningOnOsFromOsRelease("ID=debian\nVERSION_ID=12\n");
    const auto fedora = RunningOnOsFromOsRelease("ID=fedora\nVERSION_ID=40\n");
    ASSERT_NE(debian, fedora);
    EXPECT_EQ(HostRunningOnOs(folder.File("etc"), folder.File("lib")), debian);
    EXPECT_EQ(HostRunningOnOs(folder.File("missing"), folder.File("lib")), fedora);
    // With neither file there, the number is that of an empty text, so such a host still has a
    // fixed number to compare.
    EXPECT_EQ(HostRunningOnOs(folder.File("missing"), folder.File("missing")), RunningOnOsFromOsRelease(""));
}

} // namespace
} // namespace corvel
