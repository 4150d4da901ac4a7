// The simulator's settings: the firmware file, the serial port and the device path behind each port
// number, the speed and the interval clocks, and the window's zoom. The settings file keeps them
// (shell) and the configuration dialog edits them (configuration_rules.h), all but the zoom, which
// the window's zoom keys change.
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel {

inline constexpr const char* DefaultBootRom = "corvel.rom";
// Longest firmware file name kept, as the configuration dialog allows.
inline constexpr std::size_t BootRomMaxLength = 259;
// The speed in tenths of a MHz that runs the machine at its authentic 1 MHz.
inline constexpr std::uint32_t AuthenticSpeed = 10;
// The fastest speed the configuration dialog offers, 25 MHz.
inline constexpr std::uint32_t FastestSpeed = 250;
// The window is drawn at 1 to this many times its size.
inline constexpr int MaxWindowScale = 4;

struct Settings {
    std::string BootRom = DefaultBootRom;          // firmware file, relative to the program folder
    std::uint32_t SerialPort = 0;                  // 0 none, 1-4 the host ports COM1-COM4
    std::uint32_t EmulationSpeed = AuthenticSpeed; // tenths of a MHz
    std::uint32_t IrqClock = 0;                    // CPU cycles between IRQ pulls, 0 off
    std::uint32_t NmiClock = 0;                    // CPU cycles between NMI pulls, 0 off
    // The device behind each serial port number COM1-COM4.
    std::array<std::string, SerialPortPaths::PortCount> SerialDevicePaths = SerialPortPaths::Defaults();
    int WindowScale = 1; // the window drawn 1 to MaxWindowScale times its size

    friend bool operator==(const Settings&, const Settings&) = default;
};

} // namespace corvel
