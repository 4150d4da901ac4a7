// The configuration dialog's rules without widgets: what it shows when it opens, how the speed
// radio buttons and the speed scale follow each other, how the clock fields are read, and what
// confirming it changes. The Qt dialog binds its controls to one ConfigurationDialogRules.
#pragma once

#include "corvel/dialogs/settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The entries of the serial port list, in order; the entry number is the port number.
inline constexpr std::array<std::string_view, 5> SerialPortEntries = {"None", "COM1", "COM2", "COM3", "COM4"};
inline constexpr int SpeedScaleMinimum = 1;
inline constexpr int SpeedScaleMaximum = 250;
inline constexpr int SpeedScalePageSize = 5;
inline constexpr int SpeedScaleTickInterval = 10;
inline constexpr std::string_view RestartQuestion = "Would you like to restart the Simulator now?";
inline constexpr std::string_view PortInUseWarning = "You cannot change the serial port while it is in use.";

// The index of the first of `names` that starts with `prefix` as written, else the first that
// does with letter case ignored; -1 when none does. An empty prefix matches the first name.
int FirstEntryStartingWith(const std::vector<std::string>& names, std::string_view prefix);

// A clock field: its first 8 characters read as a signed decimal number (leading blanks, a sign,
// digits up to the first other character; no digits gives 0), kept as its 32-bit pattern.
std::uint32_t ParseClockField(std::string_view text);

// The speed as the dialog shows it: "%d.%d MHz" of tenths of a MHz (10 is "1.0 MHz").
std::string SpeedText(std::uint32_t tenthsOfMegahertz);

// What confirming the dialog decided.
struct ConfigurationConfirmation {
    Settings values;
    bool restartRequested = false;
    // Set when the user chose another port while the serial port was in use: show PortInUseWarning.
    bool portChangeRefused = false;
    bool benchmarkRequested = false;
};

class ConfigurationDialogRules {
public:
    // The dialog as it opens on `current`, with the firmware files found (in any order).
    ConfigurationDialogRules(const Settings& current, std::vector<std::string> firmwareFiles);

    // The firmware list, sorted, and its selected entry (-1 for none).
    const std::vector<std::string>& FirmwareFiles() const { return firmwareFiles; }
    int firmwareSelection = -1;
    // The serial port entry selected (0-4), and the device path field of each port number.
    int portSelection = 0;
    std::array<std::string, 4> devicePaths;
    // What the host made of each port number as the dialog opened (a bridge's pseudo-terminal or
    // listener, or why it could not be made), shown under its device path; empty for none.
    std::array<std::string, 4> connections;
    // Radio 106 (authentic) checked, else radio 107 (custom).
    bool authenticSpeed = true;
    // The speed scale's position and whether it and its labels are enabled.
    int scalePosition = static_cast<int>(AuthenticSpeed);
    bool scaleEnabled = false;
    // The speed the field shows and a custom speed confirms: the stored speed until the scale
    // moves, also where the scale cannot show it (0, or above 25 MHz in a hand-edited file).
    std::uint32_t speed = AuthenticSpeed;
    // The texts of the two clock fields.
    std::string irqField;
    std::string nmiField;

    // The speed field's text.
    std::string SpeedFieldText() const { return SpeedText(speed); }

    // Radio 106 clicked: the scale snaps to 1 MHz and is disabled.
    void SelectAuthenticSpeed();
    // Radio 107 clicked: the scale is enabled (and takes the focus).
    void SelectCustomSpeed();
    // The scale moved to `position`: custom speed, enabled.
    void MoveScale(int position);
    // A press on the disabled scale: custom speed, enabled, and the thumb goes to `position` in
    // the same click.
    void PressDisabledScale(int position);

    // A device path the user typed that names a bridge which cannot be made (a TCP port that is
    // not 1-65535): "COM2: ..." saying why, so OK can keep the dialog open with nothing lost. Paths
    // left as they were are not looked at. None when every typed path can be tried.
    std::optional<std::string> DevicePathProblem() const;

    // OK: the values to store; what the user left as the dialog showed it stays as it was. `serialSelectPort`
    // takes a port number and returns false when the serial port is in use and keeps its port. `restart` is
    // true after the restart question was answered Yes, `benchmark` after the Benchmark button.
    ConfigurationConfirmation Confirm(const std::function<bool(std::uint32_t)>& serialSelectPort,
                                      bool restart, bool benchmark) const;

private:
    Settings current;
    std::vector<std::string> firmwareFiles;
    int openedFirmwareSelection = -1;
};

} // namespace corvel
