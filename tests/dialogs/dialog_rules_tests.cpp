// The configuration, RAM image and capture dialogs' rules, case by case.
#include "corvel/dialogs/configuration_rules.h"
#include "corvel/dialogs/ram_dialog_rules.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

// Speeds are stored in tenths of a megahertz, so the default of 10 is 1.0 MHz. The tests below
// compare against this ROM name and port 1.
Settings Current(std::uint32_t speed = 10) {
    Settings values;
    values.BootRom = "corvel.rom";
    values.SerialPort = 1;
    values.EmulationSpeed = speed;
    return values;
}

// Confirm asks such a function whether the chosen port can be taken; this one agrees to any port.
const auto AcceptPort = [](std::uint32_t) { return true; };

TEST(ConfigurationRules, OpeningShowsTheSettings) {
    // The list is sorted on opening, and firmwareSelection is an index into the sorted list:
    // "corvel.rom" is given third but stands at 1.
    const ConfigurationDialogRules authentic(Current(10), {"zeta.rom", "CORVEL.ROM", "corvel.rom"});
    EXPECT_EQ(authentic.FirmwareFiles(), (std::vector<std::string>{"CORVEL.ROM", "corvel.rom", "zeta.rom"}));
    EXPECT_EQ(authentic.firmwareSelection, 1) << "the name as written wins over its case-blind match";
    EXPECT_EQ(ConfigurationDialogRules(Current(10), {"CORVEL.ROM"}).firmwareSelection, 0) << "the fallback";
    EXPECT_EQ(authentic.portSelection, 1);
    EXPECT_TRUE(authentic.authenticSpeed);
    EXPECT_FALSE(authentic.scaleEnabled);
    EXPECT_EQ(authentic.SpeedFieldText(), "1.0 MHz");

    Settings values = Current(125);
    // The clock is stored unsigned and shown signed: 0xFFFFFFFB is 2^32 - 5, so the field reads
    // -5.
    values.IrqClock = 0xFFFFFFFB;
    // With no firmware files there is nothing to select, which the selection shows as -1.
    const ConfigurationDialogRules custom(values, {});
    EXPECT_FALSE(custom.authenticSpeed);
    EXPECT_TRUE(custom.scaleEnabled);
    EXPECT_EQ(custom.SpeedFieldText(), "12.5 MHz");
    EXPECT_EQ(custom.irqField, "-5");
    EXPECT_EQ(custom.firmwareSelection, -1);
    EXPECT_EQ(SpeedText(1), "0.1 MHz");
}

// A stored speed the scale cannot show is shown as it is and kept until the scale moves.
TEST(ConfigurationRules, SpeedsOffTheScaleAreShownAndKeptAsStored) {
    // The scale runs from 1 to 250, so one value lies just below it and the other above.
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "0.0 MHz"}, {300, "30.0 MHz"}};
    for (const auto& [stored, shown] : cases) {
        ConfigurationDialogRules rules(Current(stored), {"corvel.rom"});
        EXPECT_EQ(rules.SpeedFieldText(), shown);
        EXPECT_EQ(rules.scalePosition, stored == 0 ? 1 : 250) << "the thumb stands at the scale's end";
        EXPECT_EQ(rules.Confirm(AcceptPort, false, false).values.EmulationSpeed, stored)
            << "OK without a change changes nothing";
        // Moving the scale to where its thumb already stands still counts as a move: a stored 300
        // becomes 250 and a stored 0 becomes 1.
        rules.MoveScale(rules.scalePosition);
        EXPECT_EQ(rules.SpeedFieldText(), stored == 0 ? "0.1 MHz" : "25.0 MHz");
        EXPECT_EQ(rules.Confirm(AcceptPort, false, false).values.EmulationSpeed, stored == 0 ? 1u : 250u);
    }
}

TEST(ConfigurationRules, SpeedRadioAndScaleFollowEachOther) {
    ConfigurationDialogRules rules(Current(10), {"corvel.rom"});
    // A click on the disabled scale does two things at once: it switches from the authentic to a
    // custom speed and takes the clicked position.
    rules.PressDisabledScale(60);
    EXPECT_FALSE(rules.authenticSpeed);
    EXPECT_TRUE(rules.scaleEnabled);
    EXPECT_EQ(rules.scalePosition, 60) << "the thumb follows the click that enabled the scale";
    rules.MoveScale(125);
    EXPECT_EQ(rules.Confirm(AcceptPort, false, false).values.EmulationSpeed, 125u);
    // Going back to the authentic speed puts the scale at 10 and forgets the 125. Choosing custom
    // speed afterwards enables the scale but leaves it at 10.
    rules.SelectAuthenticSpeed();
    EXPECT_EQ(rules.scalePosition, 10);
    EXPECT_FALSE(rules.scaleEnabled);
    EXPECT_EQ(rules.SpeedFieldText(), "1.0 MHz");
    EXPECT_EQ(rules.Confirm(AcceptPort, false, false).values.EmulationSpeed, 10u);
    rules.SelectCustomSpeed();
    EXPECT_TRUE(rules.scaleEnabled);
    EXPECT_EQ(rules.Confirm(AcceptPort, false, false).values.EmulationSpeed, 10u);
    // Positions past the end are held at 250, so they cannot reach the settings.
    rules.MoveScale(400);
    EXPECT_EQ(rules.scalePosition, 250);
}

TEST(ConfigurationRules, ClockFieldsReadAsSignedDecimal) {
    // Reading covers the first 8 characters, leading blanks and sign included, and stops at the
    // first character that is not a digit. So "12345678901" gives 12345678, and "  -99999999" is
    // cut to "  -99999", which gives -99999 wrapped to unsigned. Text without digits gives 0.
    const std::pair<std::string_view, std::uint32_t> cases[] = {{"abc", 0},
                                                                {"-5", 0xFFFFFFFBu},
                                                                {"12345678901", 12345678},
                                                                {"  +42x", 42},
                                                                {"", 0},
                                                                {"10000", 10000},
                                                                {"-", 0},
                                                                {"  -99999999", 0u - 99999u}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseClockField(text), value) << text;
}

TEST(ConfigurationRules, ConfirmationDecidesRestartPortAndClocks) {
    struct Case {
        std::vector<std::string> files;
        // An index into the sorted list, not into files as written here: for {"corvel.rom",
        // "Corvel.rom"} index 0 is "Corvel.rom", because capitals sort first.
        int selection;
        bool restartAnswered;
        bool restart;
        std::string bootRom;
    };
    const Case cases[] = {
        {{"corvel.rom"}, 0, false, false, "corvel.rom"},
        {{"Corvel.rom"}, 0, false, false, "corvel.rom"}, // shown as the case-blind match: OK keeps it
        {{"corvel.rom", "Corvel.rom"}, 0, false, true, "Corvel.rom"},  // choosing another spelling
        {{"corvel.rom", "CORVEL.ROM"}, 1, false, false, "corvel.rom"}, // opened on the exact name
        {{"corvel.rom", "other.rom"}, 1, false, true, "other.rom"},
        {{}, -1, false, false, "corvel.rom"},          // nothing listed: the name stays
        {{"corvel.rom"}, 0, true, true, "corvel.rom"}, // the Restart button answered Yes
    };
    for (const Case& c : cases) {
        ConfigurationDialogRules rules(Current(), c.files);
        // Set after construction, as a user's choice would be. Confirm must tell a changed choice
        // from the one the dialog opened with: "Corvel.rom" at index 0 is the opening match when
        // it is alone in the list, so the stored spelling stays and no restart follows.
        rules.firmwareSelection = c.selection;
        const ConfigurationConfirmation result = rules.Confirm(AcceptPort, c.restartAnswered, false);
        EXPECT_EQ(result.restartRequested, c.restart) << c.bootRom;
        EXPECT_EQ(result.values.BootRom, c.bootRom);
    }

    ConfigurationDialogRules rules(Current(), {"corvel.rom"});
    rules.portSelection = 3;
    // Paths are indexed from 0 and ports numbered from 1, so this is the path of port 3.
    rules.devicePaths[2] = "/dev/pts/7";
    rules.irqField = "abc";
    rules.nmiField = "-5";
    // A refused port does not cancel the confirmation: the port falls back to the current one,
    // while the clocks, paths and benchmark request go through.
    const ConfigurationConfirmation refused = rules.Confirm([](std::uint32_t) { return false; }, false, true);
    EXPECT_TRUE(refused.portChangeRefused);
    EXPECT_EQ(refused.values.SerialPort, 1u) << "the port in use stays";
    EXPECT_EQ(refused.values.IrqClock, 0u) << "the other changes still apply";
    EXPECT_EQ(refused.values.NmiClock, 0xFFFFFFFBu);
    EXPECT_EQ(refused.values.SerialDevicePaths[2], "/dev/pts/7");
    EXPECT_TRUE(refused.benchmarkRequested);
    std::uint32_t asked = 0;
    // The same rules are confirmed a second time: the refusal left the dialog's choice at port 3,
    // and that is the number the function is asked about, not the port in use.
    const ConfigurationConfirmation taken = rules.Confirm(
        [&](std::uint32_t port) {
            asked = port;
            return true;
        },
        false, false);
    EXPECT_EQ(asked, 3u);
    EXPECT_FALSE(taken.portChangeRefused);
    EXPECT_EQ(taken.values.SerialPort, 3u);
}

TEST(ConfigurationRules, ATypedBridgeThatCannotBeMadeIsNamedBeforeOk) {
    Settings stored = Current();
    stored.SerialDevicePaths[1] = "tcp:99999"; // as a hand-edited file has it
    ConfigurationDialogRules rules(stored, {"corvel.rom"});
    // Only paths that differ from the stored ones are checked, so the unusable one at index 1
    // passes.
    EXPECT_EQ(rules.DevicePathProblem(), std::nullopt) << "a path left as it was does not hold OK up";
    rules.devicePaths[0] = "pty";
    rules.devicePaths[3] = "tcp:2323";
    EXPECT_EQ(rules.DevicePathProblem(), std::nullopt);
    // The message names COM3, the port of index 2, although the older unusable path at index 1
    // comes before it.
    rules.devicePaths[2] = "tcp:abc";
    EXPECT_EQ(rules.DevicePathProblem(),
              "COM3: tcp:abc names no TCP port: write tcp:PORT with a PORT from 1 to 65535.");
}

TEST(RamDialogRules, LoadTakesTheFieldsOnlyWhereTheyAreFilled) {
    // Without a file name there is no load, however well the fields are filled.
    EXPECT_FALSE(PlanRamLoad("", "0x0200", "0x0100"));
    const auto asShown = PlanRamLoad("prog.ram", "0x0400", "0x0010");
    ASSERT_TRUE(asShown);
    EXPECT_EQ(asShown->address, std::optional<std::uint16_t>(0x0400));
    EXPECT_EQ(asShown->length, 0x0010);
    // Empty fields leave the two values in different states: the address is absent, while the
    // length is 0.
    const auto open = PlanRamLoad("prog.ram", "", "");
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->address);
    EXPECT_EQ(open->length, 0);
    EXPECT_EQ(HeaderFieldsFor(0x0200, 0x0100).address, "0x0200");
    EXPECT_EQ(HeaderFieldsFor(std::nullopt, std::nullopt).length, "0x0000");
    // The result is the index of the first match, looked for with exact case through the whole
    // list before case is ignored. For "PROG" that passes over "prog.ram" at 1 and gives
    // "PROG2.RAM" at 2. An empty prefix matches the first entry, and no match gives -1.
    const struct {
        std::vector<std::string> names;
        std::string_view last;
        int offered;
    } offers[] = {
        {{"A.RAM", "prog.ram", "PROG2.RAM"}, "PROG", 2}, // as written, though later in the list
        {{"A.RAM", "prog.ram"}, "PROG", 1},              // else with case ignored
        {{"PROG.RAM", "prog.ram"}, "prog.ram", 1},       // the file last saved, not its namesake
        {{"A.RAM", "B.RAM"}, "", 0},
        {{"A.RAM"}, "zz", -1},
    };
    for (const auto& offer : offers)
        EXPECT_EQ(FirstEntryStartingWith(offer.names, offer.last), offer.offered) << offer.last;
}

TEST(RamDialogRules, SaveNeedsAddressLengthAndAName) {
    struct Case {
        std::string_view address;
        std::string_view length;
        std::string_view typed;
        // Stands for the overwrite box. It matters when no name is typed and the name comes from
        // the list; a typed name goes through without it.
        bool confirm;
        std::string selected;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"0x0200", "0x0100", "prog", false, "", "prog.ram"},
        {"0x0200", "0x0100", "prog.x.y", false, "old.ram", "prog.ram"}, // typed wins over the list
        {"0x0200", "0x0100", "", false, "old.ram", std::nullopt},       // the box guards the overwrite
        {"0x0200", "0x0100", "", true, "old.ram", "old.ram"},
        {"", "0x0100", "prog", false, "", std::nullopt},  // no address
        {"0x0200", "0", "prog", false, "", std::nullopt}, // zero length
        {"0x0200", "", "prog", false, "", std::nullopt},
        {"0xA600", "0x0010", "prog", false, "", std::nullopt}, // at the device page or above
    };
    for (const Case& c : cases) {
        const auto request = PlanRamSave(c.address, c.length, c.typed, c.confirm, c.selected);
        EXPECT_EQ(request.has_value(), c.name.has_value()) << c.typed << " " << c.address;
        // EXPECT_EQ does not stop the test, so both optionals are checked before they are read.
        // The accepted cases all use address 0x0200 and length 0x0100, which is why fixed values
        // serve below.
        if (request && c.name) {
            EXPECT_EQ(request->name, *c.name);
            EXPECT_EQ(request->address, 0x0200);
            EXPECT_EQ(request->length, 0x0100);
        }
    }
    EXPECT_EQ(PlanCapture(""), std::nullopt);
    EXPECT_EQ(PlanCapture("log.txt"), std::optional<std::string>("log.txt"));
}

TEST(RamDialogRules, TypedNamesGetTheRamExtension) {
    // The typed name is cut at its first dot, so "prog.x.y" keeps "prog", and then to 11
    // characters, which makes at most 15 with the extension. An empty name stays empty instead of
    // becoming ".ram", so that a save can tell nothing was typed.
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {{"prog", "prog.ram"},
                 {"prog.bin", "prog.ram"},
                 {"prog.x.y", "prog.ram"},
                 {"", ""},
                 {"abcdefghijklmno", "abcdefghijk.ram"},
                 {".hidden", ".ram"}};
    for (const auto& c : cases)
        EXPECT_EQ(RamFileNameFromTyped(c.typed), c.name) << c.typed;
}

TEST(RamDialogRules, AddressFieldsReadAsHexadecimal) {
    // The prefix is optional, and reading stops at the first character that is not a hex digit.
    // The result keeps the low 16 bits: "12345" becomes 0x2345 and "-1" becomes 0xFFFF. In
    // "000000001" the 1 is the ninth character and is not reached.
    const struct {
        const char* text;
        std::uint16_t value;
    } cases[] = {{"0x0200", 0x0200}, {"  1f", 0x001F}, {"0X9f00", 0x9F00},
                 {"12345", 0x2345},  {"zz", 0},        {"", 0},
                 {"0x", 0},          {"-1", 0xFFFF},   {"000000001", 0}, // only 8 characters are read
                 {"ABCDg", 0xABCD}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseHexField(c.text), c.value) << c.text;
}

} // namespace
} // namespace corvel
