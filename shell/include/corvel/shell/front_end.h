// What a front end gives the shell, one small interface per service: the window's picture, the
// modal dialogs, the help viewer, the window's clipboard and zoom, and the wait for host events
// between turns of the main loop. The Qt window implements the first four; both front ends
// implement the wait; tests use fakes.
#pragma once

#include "corvel/devices/surface.h"
#include "corvel/dialogs/configuration_rules.h"
#include "corvel/dialogs/ram_dialog_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvel {

// The window's picture: a backing image the shell draws into and the front end shows.
class Display {
public:
    virtual ~Display() = default;
    // The 572 x 465 backing image, in client pixels.
    virtual Surface& BackingSurface() = 0;
    // The pixels of `area` changed; the front end shows them at its own pace.
    virtual void ShowChanges(const PixelRect& area) = 0;
};

// The modal dialogs. Each returns once the user closed it; meanwhile the machine does not run.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Load RAM. `ramFileName` is the file last chosen; every selection in the list becomes it,
    // also when the dialog is cancelled. Returns what OK asks to load.
    virtual std::optional<RamLoadRequest> RunRamLoadDialog(const RamDialogFiles& files,
                                                           std::string& ramFileName) = 0;
    // Save RAM, sharing `ramFileName` in the same way. Returns what OK asks to save.
    virtual std::optional<RamSaveRequest> RunRamSaveDialog(const RamDialogFiles& files,
                                                           std::string& ramFileName) = 0;
    // The configuration dialog on `rules`; `selectSerialPort` tries a new port number (false when
    // the port in use keeps its number). Returns the confirmation, none on Cancel.
    virtual std::optional<ConfigurationConfirmation>
    RunConfigurationDialog(ConfigurationDialogRules& rules,
                           const std::function<bool(std::uint32_t)>& selectSerialPort) = 0;
    // The capture dialog with the name last typed; the name confirmed, none on Cancel.
    virtual std::optional<std::string> RunCaptureDialog(const std::string& lastName) = 0;
    // A file chooser for a save state, starting in `folder` (saving: asking before it replaces a
    // file); the path chosen, none on Cancel.
    virtual std::optional<std::string> RunStateFileDialog(bool save, const std::string& folder) = 0;
    // Asks where the raw binary `fileName` goes; the address typed, none on Cancel.
    virtual std::optional<std::uint16_t> AskLoadAddress(const std::string& fileName) = 0;
};

// The manual in a window of its own.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void OpenHelp() = 0;
    virtual void CloseHelp() = 0;
};

// What the window does at the panel's word besides drawing: hands copied text to the host and
// draws itself larger or smaller.
class WindowControls {
public:
    // Where copied text goes: the clipboard (Ctrl+Shift+C), or the primary selection of hosts that
    // have one (X11), which a selection made with the mouse becomes and the middle button pastes.
    enum class CopyTarget { Clipboard, PrimarySelection };

    virtual ~WindowControls() = default;
    virtual void CopyText(const std::string& text, CopyTarget target) = 0;
    // The window drawn one step larger (+1) or smaller (-1), every pixel a square of pixels; a step
    // past 1x or MaxWindowScale does nothing. Returns the scale it is drawn at now.
    virtual int Zoom(int step) = 0;
};

// How long the main loop may wait for host events before its next turn.
struct LoopWait {
    bool wait = false;                   // false: handle what is pending and go on at once
    std::uint32_t untilMilliseconds = 0; // with wait: the clock reading to wake at, if no event comes first

    static LoopWait Now() { return {}; }
    static LoopWait Until(std::uint32_t milliseconds) { return LoopWait{true, milliseconds}; }
};

// The host's events as the main loop takes them.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Handles every pending host event. With `wait.wait`, first blocks until an event arrives or
    // the clock reaches `wait.untilMilliseconds`.
    virtual void HandleEvents(const LoopWait& wait) = 0;
};

} // namespace corvel
