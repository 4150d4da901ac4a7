// The settings file. Sections and keys, in the order they are written:
//   [OS]            CurrentBuildNumber=21, RunningOnOS=<host version number>
//   [Configuration] Boot ROM, Serial Port, Emulation Speed
//   [Simulation]    IRQ Clock, NMI Clock
//   [Serial Ports]  COM1-COM4: the device path behind each port number
//   [Window]        Scale: the window's zoom, 1-4
#include "corvel/shell/settings_file.h"

#include "corvel/shell/files.h"
#include "corvel/shell/profile_file.h"

#include <filesystem>
#include <optional>

namespace corvel {

namespace {

bool ReadNumber(const ProfileText& profile, std::string_view section, std::string_view key,
                std::uint32_t& value) {
    const auto text = profile.GetString(section, key);
    if (!text) return false;
    value = ProfileNumber(*text);
    return true;
}

std::string SerialKey(std::size_t index) {
    return "COM" + std::to_string(index + 1);
}

} // namespace

bool ReadSettings(const std::string& path, std::uint16_t runningOnOs, Settings& settings) {
    // A FIFO or device in the file's place is not waited on: it counts as no file.
    const auto text = ReadRegularFile(path);
    return text && ReadSettingsText(*text, runningOnOs, settings);
}

bool ReadSettingsText(std::string_view text, std::uint16_t runningOnOs, Settings& settings) {
    const ProfileText profile(text);
    std::uint32_t number = 0;
    if (!ReadNumber(profile, "OS", "CurrentBuildNumber", number) || number != SettingsBuildNumber)
        return false;
    if (!ReadNumber(profile, "OS", "RunningOnOS", number) || number != runningOnOs) return false;

    // The device paths are ours alone: an older file without them keeps the current ones.
    for (std::size_t i = 0; i < settings.SerialDevicePaths.size(); ++i) {
        if (const auto devicePath = profile.GetString("Serial Ports", SerialKey(i))) {
            settings.SerialDevicePaths[i] = *devicePath;
        }
    }
    // So is the window's zoom; a value the window cannot take keeps the current one.
    std::uint32_t scale = 0;
    if (ReadNumber(profile, "Window", "Scale", scale) && scale >= 1 && scale <= MaxWindowScale)
        settings.WindowScale = static_cast<int>(scale);
    const auto bootRom = profile.GetString("Configuration", "Boot ROM");
    settings.BootRom = bootRom ? bootRom->substr(0, BootRomMaxLength) : DefaultBootRom;
    settings.SerialPort = 0;
    settings.EmulationSpeed = AuthenticSpeed;
    if (!ReadNumber(profile, "Configuration", "Serial Port", settings.SerialPort)) return false;
    const bool speedPresent =
        ReadNumber(profile, "Configuration", "Emulation Speed", settings.EmulationSpeed);
    // A speed no dialog offers (a hand-edited file, a negative number read modulo 2^32) would make
    // a slice's instruction budget wrap and the machine stall for seconds at a time: it runs at
    // the authentic speed instead. The file keeps what it says until the next confirmed dialog.
    if (settings.EmulationSpeed > FastestSpeed) settings.EmulationSpeed = AuthenticSpeed;
    return speedPresent && ReadNumber(profile, "Simulation", "IRQ Clock", settings.IrqClock) &&
           ReadNumber(profile, "Simulation", "NMI Clock", settings.NmiClock);
}

bool WriteSettings(const std::string& path, std::uint16_t runningOnOs, const Settings& settings) {
    const auto previous = ReadRegularFile(path);
    // A file that is there but cannot be read is not replaced by one without the user's own lines.
    std::error_code error;
    if (!previous && std::filesystem::exists(path, error)) return false;
    return WriteFileWhole(path, SettingsText(previous.value_or(""), runningOnOs, settings));
}

std::string SettingsText(std::string_view previous, std::uint16_t runningOnOs, const Settings& settings) {
    ProfileText profile(previous);
    profile.SetString("OS", "CurrentBuildNumber", ProfileNumberText(SettingsBuildNumber));
    profile.SetString("OS", "RunningOnOS", ProfileNumberText(runningOnOs));
    profile.SetString("Configuration", "Boot ROM", settings.BootRom);
    profile.SetString("Configuration", "Serial Port", ProfileNumberText(settings.SerialPort));
    profile.SetString("Configuration", "Emulation Speed", ProfileNumberText(settings.EmulationSpeed));
    profile.SetString("Simulation", "IRQ Clock", ProfileNumberText(settings.IrqClock));
    profile.SetString("Simulation", "NMI Clock", ProfileNumberText(settings.NmiClock));
    for (std::size_t i = 0; i < settings.SerialDevicePaths.size(); ++i) {
        profile.SetString("Serial Ports", SerialKey(i), settings.SerialDevicePaths[i]);
    }
    // The zoom is ours alone: a file that never had it gains it only once the window is zoomed.
    if (settings.WindowScale != 1 || profile.GetString("Window", "Scale"))
        profile.SetString("Window", "Scale",
                          ProfileNumberText(static_cast<std::uint32_t>(settings.WindowScale)));
    return profile.Text();
}

std::uint16_t RunningOnOsFromOsRelease(std::string_view osReleaseText) {
    std::string id = "linux";
    std::string versionId;
    std::size_t start = 0;
    while (start < osReleaseText.size()) {
        auto end = osReleaseText.find('\n', start);
        if (end == std::string_view::npos) end = osReleaseText.size();
        std::string_view line = osReleaseText.substr(start, end - start);
        start = end + 1;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = line.substr(0, equals);
        auto value = line.substr(equals + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (key == "ID")
            id = value;
        else if (key == "VERSION_ID")
            versionId = value;
    }
    // FNV-1a over "ID VERSION_ID", folded to 16 bits: stable across runs, builds and hosts.
    std::uint32_t hash = 2166136261u;
    for (const char c : id + " " + versionId) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

std::uint16_t HostRunningOnOs(const std::string& osReleasePath, const std::string& fallbackPath) {
    for (const std::string* path : {&osReleasePath, &fallbackPath}) {
        if (const auto text = ReadRegularFile(*path)) return RunningOnOsFromOsRelease(*text);
    }
    return RunningOnOsFromOsRelease("");
}

} // namespace corvel
