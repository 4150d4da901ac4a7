// The desktop program: options, the Qt message boxes and beep, and the restart loop around the
// start-up pass, each pass with a window of its own.
#include "desktop_main.h"

#include "corvel/host/hosted_simulator.h"
#include "corvel/resources/resource_paths.h"
#include "corvel/shell/main_loop.h"
#include "desktop_window.h"
#include "qt_event_pump.h"
#include "qt_sound.h"
#include "termination_signals.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

namespace corvel {

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtMessageBoxes::ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) {
    // Between passes the owner is null, and the box then stands without a parent window. exec
    // returns only once the box is dismissed, so the caller waits here.
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner.data());
    box.exec();
}

void QtBell::Ring() {
    QApplication::beep();
}

bool QtMessageBoxes::AskYesNo(const std::string& caption, const std::string& text) {
    // No is the default button, and any way of leaving the box other than Yes counts as no,
    // including the reject sent on a termination signal.
    return QMessageBox::question(owner.data(), QString::fromStdString(caption), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// The text --help prints.
std::string DesktopUsage() {
    return "Usage: corvel " + OptionSynopsis(FrontEnd::Window, 14, 14) +
           "\n"
           "       corvel --headless [options]   (see corvel --headless --help)\n"
           "       corvel --dap [--window]       (see corvel --dap --help)\n"
           "Starts the simulator's window.\n" +
           OptionHelp(FrontEnd::Window) +
           "\n"
           "ADDR is a hexadecimal address, a label of the firmware's symbols or of the program's label\n"
           "file, or a source line FILE:LINE of their debug information (corvel.dbg, PROG.dbg).\n"
           "\n" +
           ProgramFolderHelp;
}

// What follows the message about a wrong command line.
constexpr const char* HelpHint = "Run corvel --help for the options.\n";

} // namespace

// The manual: built into the program, else beside it, in its installed share folder or in the
// source tree.
QUrl FindManual(const ProgramFolder& folder) {
    // A URL names a built-in resource as "qrc:/name", but QFile wants ":/name"; dropping the first
    // three characters turns one into the other.
    if (QFile::exists(resources::ManualUrl().toString().mid(3))) return resources::ManualUrl();
    const QString programDirectory = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QString::fromStdString(folder.Resolve("manual.html")),
        programDirectory + QStringLiteral("/manual.html"),
        programDirectory + QStringLiteral("/../share/doc/corvel/manual.html"),
        programDirectory + QStringLiteral("/../share/corvel/manual.html"),
        QStringLiteral(CORVEL_SOURCE_DOCS "/manual.html"),
    };
    // The first candidate that exists wins, so a manual in the program folder goes before an
    // installed one. The canonical path removes the ".." steps and symbolic links.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QUrl::fromLocalFile(QFileInfo(candidate).canonicalFilePath());
    }
    return QUrl();
}

int DesktopMain(int argc, char** argv) {
    // Help, version and a wrong option of ours need no display: they are answered before Qt
    // connects to one. Single-dash options (-platform, -display, ...) are Qt's, read by it below.
    std::vector<std::string> ours;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.rfind("--", 0) == 0 || argument == "-h") {
            ours.push_back(argument);
            const CommandLineOption* option = FindCommandLineOption(FrontEnd::Window, argument);
            if (option && !option->value.empty() && index + 1 < argc) ours.push_back(argv[++index]);
        }
    }
    const CommandLineParse early = ParseCommandLine(FrontEnd::Window, ours);
    if (!early.error.empty()) {
        std::fprintf(stderr, "corvel: %s\n%s", early.error.c_str(), HelpHint);
        return 2;
    }
    if (early.options.help) {
        std::fputs(DesktopUsage().c_str(), stdout);
        return 0;
    }
    if (early.options.version) {
        std::printf("corvel %s\n", CORVEL_VERSION_TEXT);
        return 0;
    }
    if (early.options.folder) {
        if (const auto problem = ChosenFolderProblem(*early.options.folder)) {
            std::fprintf(stderr, "corvel: %s\n%s", problem->c_str(), HelpHint);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("corvel: no display to open the window on; corvel --headless runs without one\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // A termination signal ends the program as the close box does: open dialogs and boxes give way
    // as Cancel would, then the window closes, from the event loop once they have unwound.
    QPointer<DesktopWindow> shownWindow;
    const TerminationSignals terminationSignals([&shownWindow] {
        for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr;) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            QWidget* next = QApplication::activeModalWidget();
            modal = next == modal ? nullptr : next;
        }
        if (shownWindow) QMetaObject::invokeMethod(shownWindow.data(), &QWidget::close, Qt::QueuedConnection);
    });
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(resources::IconPath(size), QSize(size, size));
    application.setWindowIcon(icon);
    // The desktop entry's name: a Wayland desktop matches the window with its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVEL_APP_ID));
    std::vector<std::string> arguments;
    for (const QString& argument : application.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const CommandLineParse parse = ParseCommandLine(FrontEnd::Window, arguments);
    if (!parse.error.empty()) {
        std::fprintf(stderr, "corvel: %s\n%s", parse.error.c_str(), HelpHint);
        return 2;
    }

    QtMessageBoxes messages;
    const auto folder = ChooseFolder(
        messages,
        parse.options.folder ? std::optional<std::filesystem::path>(*parse.options.folder) : std::nullopt);
    if (!folder) return 3;
    EventKeyState keys;
    QtBell bell;
    // Made before the simulator, which plays on it, and so let go after it.
    std::unique_ptr<QtSoundOutput> sound;
    HostedSimulator hosted(messages, keys, bell, *folder);
    Simulator& simulator = hosted.simulator;
    SimulatorFiles& files = simulator.Files();
    if (parse.options.romFile)
        files.SetFirmwareOverride(files.Folder().ResolveCommandLine(*parse.options.romFile));
    if (parse.options.start.wavFile &&
        !simulator.Sound().Record(files.Folder().ResolveCommandLine(*parse.options.start.wavFile)))
        return 3;
    if (!parse.options.noSound) {
        std::string whyNot;
        sound = QtSoundOutput::OpenDefault(whyNot);
        if (!sound) std::fprintf(stderr, "corvel: %s; the speaker stays silent\n", whyNot.c_str());
        simulator.Sound().PlayOn(sound.get());
    }
    const QtResourcePictures pictures;
    const QUrl manual = FindManual(files.Folder());
    QtEventPump events(hosted.clock);

    std::optional<int> scale = parse.options.scale;
    bool firstPass = true;
    // A signal before a window opens (during the start-up's own boxes) ends the program there.
    while (!terminationSignals.Received()) {
        simulator.StartupPass();
        if (terminationSignals.Received()) break;
        // A program named on the command line goes into the first pass only: a restart starts
        // the machine afresh.
        if (firstPass && files.ApplyStart(parse.options.start) == SimulatorFiles::StartResult::UnknownAddress)
            simulator.ShowMessage(MessageIcon::Error,
                                  UnknownAddressMessage("--run", *parse.options.start.runAt));
        firstPass = false;
        // The first window takes --scale, else the zoom the settings remember.
        DesktopWindow window(simulator, keys, pictures, manual,
                             scale.value_or(files.CurrentSettings().WindowScale));
        shownWindow = &window;
        messages.SetOwner(&window);
        window.show();
        MainLoop(simulator, events);
        messages.SetOwner(nullptr);
        // A restart's window keeps the zoom the user chose.
        scale = window.Scale();
        if (!simulator.RestartRequested()) break;
    }
    return simulator.Sound().StopRecording() ? 0 : 3;
}

} // namespace corvel
