// The simulator as both front ends make it on this host: the program folder chosen from the command
// line and the environment, the monotonic clock and the host's ports.
#pragma once

#include "corvel/host/host_ports.h"
#include "corvel/host/monotonic_clock.h"
#include "corvel/shell/simulator.h"

#include <filesystem>
#include <optional>

namespace corvel {

// The program folder: `chosen` (--folder) or the one ChooseProgramFolder finds. A folder made and
// seeded on first use, and installed files that could not be copied, are told through `messages`;
// none when no folder can be used, after the error was shown.
std::optional<std::filesystem::path> ChooseFolder(MessageBoxes& messages,
                                                  std::optional<std::filesystem::path> chosen);

// A simulator on the host's clock and ports, its files in `folder`; `keys`, `bell` and
// `messages` are the front end's and must outlive it.
struct HostedSimulator {
    HostedSimulator(MessageBoxes& messages, KeyState& keys, Bell& bell, const std::filesystem::path& folder);

    MonotonicClock clock;
    HostPorts ports;
    Simulator simulator;
};

} // namespace corvel
