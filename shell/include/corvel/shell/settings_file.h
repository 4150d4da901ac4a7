// The settings file, "corvel.ini" in the program folder: the settings with a validity stamp ("OS"
// section) that makes a file written for another host version be replaced by the current values.
#pragma once

#include "corvel/dialogs/settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr const char* SettingsFileName = "corvel.ini";
// The build stamp the file must carry to be read.
inline constexpr std::uint32_t SettingsBuildNumber = 21;

// Reads the settings from `path` into `settings`; true when the file is valid and every key was
// present. The file is valid when it carries the build stamp and `runningOnOs`. Once the stamp is
// valid the serial port and speed start from 0 and 10; values read before a missing key stay in
// `settings`, the rest keep what they held; a missing "Boot ROM", serial device path or window
// scale does not fail the read. A speed above the fastest the dialog offers is read as the
// authentic speed. Anything but a regular file at `path` counts as no file.
bool ReadSettings(const std::string& path, std::uint16_t runningOnOs, Settings& settings);
// The same, from the file's text.
bool ReadSettingsText(std::string_view text, std::uint16_t runningOnOs, Settings& settings);

// Writes every setting, with the validity stamp, into the file at `path`, keeping every line of it
// that holds no setting; the file is replaced whole. False when it could not be written (or is no
// regular file the user may write).
bool WriteSettings(const std::string& path, std::uint16_t runningOnOs, const Settings& settings);
// The text WriteSettings writes over a file that held `previous`.
std::string SettingsText(std::string_view previous, std::uint16_t runningOnOs, const Settings& settings);

// The host version number of an os-release text: a number 0-65535 derived from its ID and
// VERSION_ID, the same for every kernel and package update of one release.
std::uint16_t RunningOnOsFromOsRelease(std::string_view osReleaseText);

// The host version number of this machine, from its os-release file (the second path when the
// first is missing; the number of an empty text when both are).
std::uint16_t HostRunningOnOs(const std::string& osReleasePath = "/etc/os-release",
                              const std::string& fallbackPath = "/usr/lib/os-release");

} // namespace corvel
