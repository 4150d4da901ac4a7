// The simulator on this host.
#include "corvel/host/hosted_simulator.h"

#include "corvel/shell/settings_file.h"

namespace corvel {

// Returns nothing when no folder can be used, after showing the reason; the caller then has no
// folder to build a simulator on.
std::optional<std::filesystem::path> ChooseFolder(MessageBoxes& messages,
                                                  std::optional<std::filesystem::path> chosen) {
    const ProgramFolderChoice choice = ChooseProgramFolder(CurrentProgramFolderSources(std::move(chosen)));
    if (choice.error) {
        messages.ShowMessage(MessageIcon::Error, SimulatorCaption, *choice.error);
        return std::nullopt;
    }
    // A notice and a warning do not stop the start: both may be shown, the notice first, and the
    // folder is still returned.
    if (choice.notice) messages.ShowMessage(MessageIcon::Information, SimulatorCaption, *choice.notice);
    if (choice.warning) messages.ShowMessage(MessageIcon::Warning, SimulatorCaption, *choice.warning);
    return choice.folder;
}

// The simulator is handed the clock and the ports, so those members have to be declared before it.
HostedSimulator::HostedSimulator(MessageBoxes& messages, KeyState& keys, Bell& bell,
                                 const std::filesystem::path& folder)
    : simulator(SimulatorHost{clock, messages, HostInterfaces{keys, bell, ports.Serial(), ports.Parallel()},
                              &ports.Paths()},
                ProgramFolder(folder), HostRunningOnOs()) {}

} // namespace corvel
