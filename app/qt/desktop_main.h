// The desktop front end's program: the host services on Qt, the start-up passes with a new window
// each, and the main loop between them.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/host/command_line_options.h"
#include "corvel/shell/files.h"
#include "corvel/shell/host_services.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// The window's command line is read with the table both front ends share:
// ParseCommandLine(FrontEnd::Window, ...) (corvel/host/command_line_options.h). Qt's own options
// (-platform, -display, ...) are left to Qt.

// Message boxes on Qt, owned by the main window while one exists and by the desktop before.
class QtMessageBoxes final : public MessageBoxes {
public:
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void SetOwner(QWidget* window) { owner = window; }

private:
    QPointer<QWidget> owner;
};

// The desktop's beep, for the bell while no sound device plays it.
class QtBell final : public Bell {
public:
    void Ring() override;
};

// The manual: built into the program, else beside it, in its installed share folder or in the
// source tree; empty when none is found.
QUrl FindManual(const ProgramFolder& folder);

// The whole desktop program: options, start-up passes, windows, exit code.
int DesktopMain(int argc, char** argv);

} // namespace corvel
