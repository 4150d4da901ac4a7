// The configuration dialog's rules.
#include "corvel/dialogs/configuration_rules.h"

#include "corvel/core/text.h"

#include <algorithm>
#include <cstdio>

namespace corvel {

int FirstEntryStartingWith(const std::vector<std::string>& names, std::string_view prefix) {
    // File names are case-sensitive here: corvel.rom and CORVEL.ROM are two files, and the one
    // named exactly wins. Letter case is ignored only when no name matches as it is written.
    for (const bool ignoreCase : {false, true}) {
        for (std::size_t index = 0; index < names.size(); ++index) {
            const bool match = ignoreCase ? StartsWithIgnoringCase(names[index], prefix)
                                          : std::string_view(names[index]).starts_with(prefix);
            if (match) return static_cast<int>(index);
        }
    }
    return -1;
}

std::uint32_t ParseClockField(std::string_view text) {
    // Eight characters hold at most eight digits, so the value cannot pass 32 bits.
    return ReadLeadingNumber(text.substr(0, 8), 10).Bits();
}

std::string SpeedText(std::uint32_t tenthsOfMegahertz) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u MHz", tenthsOfMegahertz / 10, tenthsOfMegahertz % 10);
    return text;
}

ConfigurationDialogRules::ConfigurationDialogRules(const Settings& values, std::vector<std::string> firmware)
    : current(values), firmwareFiles(std::move(firmware)) {
    std::sort(firmwareFiles.begin(), firmwareFiles.end());
    firmwareSelection = FirstEntryStartingWith(firmwareFiles, current.BootRom);
    openedFirmwareSelection = firmwareSelection;
    portSelection = current.SerialPort <= 4 ? static_cast<int>(current.SerialPort) : 0;
    devicePaths = current.SerialDevicePaths;
    scalePosition = static_cast<int>(
        std::clamp<std::uint32_t>(current.EmulationSpeed, SpeedScaleMinimum, SpeedScaleMaximum));
    speed = current.EmulationSpeed;
    authenticSpeed = current.EmulationSpeed == AuthenticSpeed;
    scaleEnabled = !authenticSpeed;
    irqField = std::to_string(static_cast<std::int32_t>(current.IrqClock));
    nmiField = std::to_string(static_cast<std::int32_t>(current.NmiClock));
}

void ConfigurationDialogRules::SelectAuthenticSpeed() {
    authenticSpeed = true;
    scalePosition = static_cast<int>(AuthenticSpeed);
    speed = AuthenticSpeed;
    scaleEnabled = false;
}

void ConfigurationDialogRules::SelectCustomSpeed() {
    authenticSpeed = false;
    scaleEnabled = true;
}

void ConfigurationDialogRules::MoveScale(int position) {
    authenticSpeed = false;
    scaleEnabled = true;
    scalePosition = std::clamp(position, SpeedScaleMinimum, SpeedScaleMaximum);
    speed = static_cast<std::uint32_t>(scalePosition);
}

void ConfigurationDialogRules::PressDisabledScale(int position) {
    MoveScale(position);
}

std::optional<std::string> ConfigurationDialogRules::DevicePathProblem() const {
    for (std::size_t index = 0; index < devicePaths.size(); ++index) {
        if (devicePaths[index] == current.SerialDevicePaths[index]) continue;
        const SerialPortTarget target = ParseSerialPortSetting(devicePaths[index]);
        if (target.kind == SerialPortTarget::Kind::Invalid)
            return "COM" + std::to_string(index + 1) + ": " + target.problem;
    }
    return std::nullopt;
}

ConfigurationConfirmation
ConfigurationDialogRules::Confirm(const std::function<bool(std::uint32_t)>& serialSelectPort, bool restart,
                                  bool benchmark) const {
    ConfigurationConfirmation result;
    result.values = current;
    result.restartRequested = restart;
    result.benchmarkRequested = benchmark;
    // With no firmware listed or none selected the current name stays: no needless restart. Nor
    // does an entry the dialog opened on count as a choice: its name may differ from the setting
    // (a case-blind match, a longer name that starts with it), and OK alone changes nothing.
    if (firmwareSelection != openedFirmwareSelection && firmwareSelection >= 0 &&
        firmwareSelection < static_cast<int>(firmwareFiles.size())) {
        const std::string& chosen = firmwareFiles[static_cast<std::size_t>(firmwareSelection)];
        if (chosen != current.BootRom) {
            result.values.BootRom = chosen;
            result.restartRequested = true;
        }
    }
    // The device paths are taken first, so a newly chosen port opens the device typed for it.
    result.values.SerialDevicePaths = devicePaths;
    const auto port = static_cast<std::uint32_t>(portSelection);
    if (port != current.SerialPort) {
        if (!serialSelectPort || serialSelectPort(port))
            result.values.SerialPort = port;
        else
            result.portChangeRefused = true;
    }
    result.values.EmulationSpeed = authenticSpeed ? AuthenticSpeed : speed;
    result.values.IrqClock = ParseClockField(irqField);
    result.values.NmiClock = ParseClockField(nmiField);
    return result;
}

} // namespace corvel
