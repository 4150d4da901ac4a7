// The simulator's settings and their file, "corvel.ini" in the program folder: the firmware file,
// the serial port and the device path behind each port number, the speed and the interval clocks,
// with a validity stamp ("OS" section) that makes a file written for another host version be
// replaced by the current values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr const char* SettingsFileName = "corvel.ini";
inline constexpr const char* DefaultBootRom = "corvel.rom";
// The build stamp the file must carry to be read.
inline constexpr std::uint32_t SettingsBuildNumber = 21;
// Longest firmware file name kept, as the configuration dialog allows.
inline constexpr std::size_t BootRomMaxLength = 259;

struct Settings {
    std::string BootRom = DefaultBootRom; // firmware file, relative to the program folder
    std::uint32_t SerialPort = 0;         // 0 none, 1-4 the host ports COM1-COM4
    std::uint32_t EmulationSpeed = 10;    // tenths of a MHz
    std::uint32_t IrqClock = 0;           // CPU cycles between IRQ pulls, 0 off
    std::uint32_t NmiClock = 0;           // CPU cycles between NMI pulls, 0 off
    // The device behind each serial port number COM1-COM4.
    std::array<std::string, 4> SerialDevicePaths{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
};

// Reads the settings from `path` into `settings`; true when the file is valid and every key was
// present. The file is valid when it carries the build stamp and `runningOnOs`. Values read before
// a missing key stay in `settings`, the rest keep what they held; a missing "Boot ROM" or serial
// device path does not fail the read.
bool ReadSettings(const std::string& path, std::uint16_t runningOnOs, Settings& settings);

// Writes every setting, with the validity stamp, into the file at `path`, keeping every line of it
// that holds no setting; the file is replaced whole. False when it could not be written.
bool WriteSettings(const std::string& path, std::uint16_t runningOnOs, const Settings& settings);

// The host version number of an os-release text: a number 0-65535 derived from its ID and
// VERSION_ID, the same for every kernel and package update of one release.
std::uint16_t RunningOnOsFromOsRelease(std::string_view osReleaseText);

// The host version number of this machine (from /etc/os-release, else /usr/lib/os-release).
std::uint16_t HostRunningOnOs();

} // namespace corvel
