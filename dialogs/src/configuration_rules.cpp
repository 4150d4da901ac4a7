// The configuration dialog's rules.
#include "corvel/dialogs/configuration_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace corvel {

int FirstEntryStartingWith(const std::vector<std::string>& names, std::string_view prefix) {
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        if (name.size() < prefix.size()) continue;
        const bool matches = std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (matches) return static_cast<int>(index);
    }
    return -1;
}

std::uint32_t ParseClockField(std::string_view text) {
    text = text.substr(0, 8);
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Eight characters hold at most eight digits, so the value cannot overflow 32 bits.
    std::uint32_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
    }
    return negative ? 0u - value : value;
}

std::string SpeedText(int tenthsOfMegahertz) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d MHz", tenthsOfMegahertz / 10, tenthsOfMegahertz % 10);
    return text;
}

ConfigurationDialogRules::ConfigurationDialogRules(const ConfigurationValues& values,
                                                   std::vector<std::string> firmware)
    : current(values), firmwareFiles(std::move(firmware)) {
    std::sort(firmwareFiles.begin(), firmwareFiles.end());
    firmwareSelection = FirstEntryStartingWith(firmwareFiles, current.bootRom);
    portSelection = current.serialPort <= 4 ? static_cast<int>(current.serialPort) : 0;
    devicePaths = current.serialDevicePaths;
    scalePosition = static_cast<int>(
        std::clamp<std::uint32_t>(current.emulationSpeed, SpeedScaleMinimum, SpeedScaleMaximum));
    authenticSpeed = current.emulationSpeed == AuthenticSpeed;
    scaleEnabled = !authenticSpeed;
    irqField = std::to_string(static_cast<std::int32_t>(current.irqClock));
    nmiField = std::to_string(static_cast<std::int32_t>(current.nmiClock));
}

void ConfigurationDialogRules::SelectAuthenticSpeed() {
    authenticSpeed = true;
    scalePosition = AuthenticSpeed;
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
}

void ConfigurationDialogRules::PressDisabledScale(int position) {
    MoveScale(position);
}

ConfigurationConfirmation
ConfigurationDialogRules::Confirm(const std::function<bool(std::uint32_t)>& serialSelectPort, bool restart,
                                  bool benchmark) const {
    ConfigurationConfirmation result;
    result.values = current;
    result.restartRequested = restart;
    result.benchmarkRequested = benchmark;
    // With no firmware listed or none selected the current name stays: no needless restart.
    if (firmwareSelection >= 0 && firmwareSelection < static_cast<int>(firmwareFiles.size())) {
        const std::string& chosen = firmwareFiles[static_cast<std::size_t>(firmwareSelection)];
        if (chosen != current.bootRom) {
            result.values.bootRom = chosen;
            result.restartRequested = true;
        }
    }
    // The device paths are taken first, so a newly chosen port opens the device typed for it.
    result.values.serialDevicePaths = devicePaths;
    const auto port = static_cast<std::uint32_t>(portSelection);
    if (port != current.serialPort) {
        if (!serialSelectPort || serialSelectPort(port))
            result.values.serialPort = port;
        else
            result.portChangeRefused = true;
    }
    result.values.emulationSpeed =
        authenticSpeed ? AuthenticSpeed : static_cast<std::uint32_t>(scalePosition);
    result.values.irqClock = ParseClockField(irqField);
    result.values.nmiClock = ParseClockField(nmiField);
    return result;
}

} // namespace corvel
