// The desktop front end's program: the host services on Qt, the start-up passes with a new window
// each, and the main loop between them.
#pragma once

#include "corvel/shell/host_services.h"
#include "corvel/shell/start_options.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

struct DesktopOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> folder;  // --folder DIR: the program folder
    std::optional<std::string> romFile; // --rom FILE: firmware instead of the "Boot ROM" setting
    bool noSound = false;               // --no-sound: the sound device is left alone
    StartOptions start;                 // --state, --load, --run, --wav
    std::optional<int> scale;           // --scale N: the window drawn N times its size
};

struct DesktopParse {
    DesktopOptions options;
    std::string error; // empty when the command line was understood
};

// Reads the desktop front end's command line (without the program name). Qt's own options
// (-platform, -display, ...) are left to Qt.
DesktopParse ParseDesktopOptions(const std::vector<std::string>& arguments);

// Message boxes on Qt, owned by the main window while one exists and by the desktop before.
class QtMessageBoxes final : public MessageBoxes {
public:
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void SetOwner(QWidget* window) { owner = window; }

private:
    QPointer<QWidget> owner;
};

// The whole desktop program: options, start-up passes, windows, exit code.
int DesktopMain(int argc, char** argv);

} // namespace corvel
