// The desktop program: Qt implementations of the host services, the simulator bound to the
// window (panel, dialogs, main loop), and the restart loop around the start-up pass.
#include "desktop_main.h"

#include "corvel/frontpanel/simulator_panel.h"
#include "corvel/host/monotonic_clock.h"
#include "corvel/resources/resource_paths.h"
#include "corvel/shell/files.h"
#include "corvel/shell/settings.h"
#include "desktop_window.h"
#include "main_loop.h"
#include "qt_dialogs.h"

#ifdef CORVEL_DESKTOP_HOST_PORTS
#include "corvel/host/linux_parallel_port.h"
#include "corvel/host/qt_serial_port.h"
#else
#include "corvel/host/absent_ports.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

namespace corvel {

DesktopParse ParseDesktopOptions(const std::vector<std::string>& arguments) {
    DesktopParse parse;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const auto value = [&]() -> std::optional<std::string> {
            if (index + 1 >= arguments.size()) {
                parse.error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++index];
        };
        if (argument == "--help" || argument == "-h")
            parse.options.help = true;
        else if (argument == "--version")
            parse.options.version = true;
        else if (argument == "--folder")
            parse.options.folder = value();
        else if (argument == "--rom")
            parse.options.romFile = value();
        else if (argument == "--window")
            continue;
        else {
            parse.error = "unknown option " + argument;
        }
        if (!parse.error.empty()) break;
    }
    return parse;
}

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
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner.data());
    box.exec();
}

bool QtMessageBoxes::AskYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(owner.data(), QString::fromStdString(caption), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

namespace {

class QtSpeaker final : public Speaker {
public:
    // The speaker cone has no host port here; the bell is the desktop's beep.
    void Click() override {}
    void Beep() override { QApplication::beep(); }
};

std::vector<std::string> FirmwareFiles(const ProgramFolder& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), error)) {
        if (!entry.is_regular_file(error)) continue;
        std::string extension = entry.path().extension().string();
        for (char& letter : extension)
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        if (extension == ".ROM") names.push_back(entry.path().filename().string());
    }
    return names;
}

// The wait granted when the machine is ahead of real time: two milliseconds halves the wake-ups
// of one, and is still far below what the eye or a typist notices.
constexpr std::uint32_t PacingStepMilliseconds = 2;

// The simulator bound to one window: its dialogs, the loop's slices and the panel's drawing hooks.
class SimulatorBinding final : public SimulatorDialogs, public LoopDriver {
public:
    SimulatorBinding(Simulator& driven, Clock& millisecondClock)
        : simulator(driven), clock(millisecondClock), panel(driven) {}

    SimulatorPanel& Panel() { return panel; }

    void Attach(DesktopWindow& window) {
        FrontPanel& front = window.Panel();
        // The simulator asks after every slice; the window draws the panel at the display's pace.
        simulator.hooks.refreshStatusPanel = [&window] { window.StatusPanelStale(); };
        simulator.hooks.terminalDraw = [&front](bool full) { front.DrawTerminal(full); };
        simulator.computer.terminal.captureActivity = [&front] { front.RefreshStatusPanel(); };
    }

    void Detach() {
        simulator.hooks.refreshStatusPanel = nullptr;
        simulator.hooks.terminalDraw = nullptr;
        simulator.computer.terminal.captureActivity = nullptr;
    }

    // SimulatorDialogs
    void RunRamLoadDialog(QWidget* owner) override {
        std::string ramFileName = simulator.RamFileName;
        const auto request = corvel::RunRamLoadDialog(owner, RamFiles(), ramFileName);
        simulator.RamFileName = ramFileName;
        if (request) simulator.LoadRam(request->name, request->address, request->length);
    }

    void RunRamSaveDialog(QWidget* owner) override {
        std::string ramFileName = simulator.RamFileName;
        const auto request = corvel::RunRamSaveDialog(owner, RamFiles(), ramFileName);
        simulator.RamFileName = ramFileName;
        if (request) simulator.SaveRam(request->name, request->address, request->length);
    }

    ConfigurationOutcome RunConfigurationDialog(QWidget* owner) override {
        const Settings& settings = simulator.settings;
        ConfigurationValues current;
        current.bootRom = settings.BootRom;
        current.serialPort = settings.SerialPort;
        current.emulationSpeed = settings.EmulationSpeed;
        current.irqClock = settings.IrqClock;
        current.nmiClock = settings.NmiClock;
        current.serialDevicePaths = settings.SerialDevicePaths;
        ConfigurationDialogRules rules(current, FirmwareFiles(simulator.Folder()));
        const auto confirmation = corvel::RunConfigurationDialog(
            owner, rules,
            [this](std::uint32_t port) { return simulator.computer.serial.SerialSelectPort(port); },
            QStringLiteral("Version %1").arg(QStringLiteral(CORVEL_VERSION_TEXT)));
        if (!confirmation) return {};
        Settings& changed = simulator.settings;
        changed.BootRom = confirmation->values.bootRom;
        changed.SerialPort = confirmation->values.serialPort;
        changed.EmulationSpeed = confirmation->values.emulationSpeed;
        changed.IrqClock = confirmation->values.irqClock;
        changed.NmiClock = confirmation->values.nmiClock;
        changed.SerialDevicePaths = confirmation->values.serialDevicePaths;
        simulator.ApplySettings();
        if (!simulator.SaveSettings()) {
            simulator.ShowMessage(MessageIcon::Warning, "The settings file could not be written.");
        }
        if (confirmation->benchmarkRequested) simulator.scheduler.RequestBenchmark();
        return ConfigurationOutcome{confirmation->restartRequested};
    }

    void PasteText(const QString& text) override { panel.pasted.Append(text.toLatin1().toStdString()); }

    // LoopDriver
    RunState CurrentRunState() const override { return simulator.runState; }
    bool CheckTitleTimeout() override { return simulator.CheckTitleTimeout(); }

    int RunOneSlice() override {
        panel.pasted.Feed(simulator.computer.keyboard.latch);
        const SliceResult result = simulator.RunSlice();
        if (result.end == SliceEnd::NoBudget) return -1;
        if (result.end != SliceEnd::AheadOfRealTime) return 0;
        // Ahead of real time the loop sleeps in steps of PacingStepMilliseconds, so a slice runs
        // that much machine time at once; pasted text keeps steps of one for a quick pace.
        const std::uint32_t step = panel.pasted.Empty() ? PacingStepMilliseconds : 1;
        const std::uint32_t wait = result.resumeAtMilliseconds + (step - 1) - clock.NowMilliseconds();
        // A reading already past the resume time wraps to a huge number: run again at once.
        if (wait > 1000) return 0;
        return wait == 0 ? 1 : static_cast<int>(wait);
    }

    void StepperTurn() override {
        // No debugger is attached yet: stepping ends at once.
        simulator.runState = RunState::Debugging;
    }

private:
    RamDialogFiles RamFiles() {
        RamDialogFiles files;
        files.names = ListRamFiles(simulator.Folder());
        files.headerFields = [this](const std::string& name) {
            const auto header = ReadRamFileHeader(simulator.Folder().Resolve(name));
            if (!header) return HeaderFields{};
            return HeaderFieldsFor(header->address, header->length);
        };
        return files;
    }

    Simulator& simulator;
    Clock& clock;
    SimulatorPanel panel;
};

// The manual: built into the program, else beside it, in its installed share folder or in the
// source tree.
QUrl FindManual(const ProgramFolder& folder) {
    if (QFile::exists(resources::ManualUrl().toString().mid(3))) return resources::ManualUrl();
    const QString programDirectory = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QString::fromStdString(folder.Resolve("manual.html")),
        programDirectory + QStringLiteral("/manual.html"),
        programDirectory + QStringLiteral("/../share/doc/corvel/manual.html"),
        programDirectory + QStringLiteral("/../share/corvel/manual.html"),
        QStringLiteral(CORVEL_SOURCE_DOCS "/manual.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QUrl::fromLocalFile(QFileInfo(candidate).canonicalFilePath());
    }
    return QUrl();
}

const char* const DesktopUsage =
    "Usage: corvel [--folder DIR] [--rom FILE]\n"
    "       corvel --headless [options]   (see corvel --headless --help)\n"
    "Starts the simulator's window.\n"
    "  --folder DIR   the program folder: settings, firmware, RAM images and capture files\n"
    "  --rom FILE     run this firmware image instead of the \"Boot ROM\" setting\n"
    "  --version      print the version and exit\n";

} // namespace

int DesktopMain(int argc, char** argv) {
    // Help, version and a wrong option of ours need no display: they are answered before Qt
    // connects to one. Single-dash options (-platform, -display, ...) are Qt's, read by it below.
    std::vector<std::string> ours;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.rfind("--", 0) == 0 || argument == "-h") {
            ours.push_back(argument);
            if ((argument == "--folder" || argument == "--rom") && index + 1 < argc)
                ours.push_back(argv[++index]);
        }
    }
    const DesktopParse early = ParseDesktopOptions(ours);
    if (!early.error.empty()) {
        std::fprintf(stderr, "corvel: %s\n%s", early.error.c_str(), DesktopUsage);
        return 2;
    }
    if (early.options.help) {
        std::fputs(DesktopUsage, stdout);
        return 0;
    }
    if (early.options.version) {
        std::printf("corvel %s\n", CORVEL_VERSION_TEXT);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("corvel: no display to open the window on; corvel --headless runs without one\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(resources::IconPath(size), QSize(size, size));
    application.setWindowIcon(icon);
    std::vector<std::string> arguments;
    for (const QString& argument : application.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const DesktopParse parse = ParseDesktopOptions(arguments);
    if (!parse.error.empty()) {
        std::fprintf(stderr, "corvel: %s\n%s", parse.error.c_str(), DesktopUsage);
        return 2;
    }

    QtMessageBoxes messages;
    std::optional<std::filesystem::path> chosenFolder;
    if (parse.options.folder) chosenFolder = std::filesystem::path(*parse.options.folder);
    const ProgramFolderChoice choice = ChooseProgramFolder(CurrentProgramFolderSources(chosenFolder));
    if (choice.error) {
        messages.ShowMessage(MessageIcon::Error, SimulatorCaption, *choice.error);
        return 3;
    }
    if (choice.notice) messages.ShowMessage(MessageIcon::Information, SimulatorCaption, *choice.notice);

    MonotonicClock clock;
    EventKeyState keys;
    QtSpeaker speaker;
    SerialPortPaths serialPortPaths;
#ifdef CORVEL_DESKTOP_HOST_PORTS
    QtHostSerialPort serialPort(serialPortPaths);
    LinuxParallelPort parallelPort;
#else
    AbsentSerialPort serialPort;
    AbsentParallelPort parallelPort;
#endif
    Simulator simulator(SimulatorHost{clock, messages,
                                      HostInterfaces{keys, speaker, serialPort, parallelPort},
                                      &serialPortPaths},
                        ProgramFolder(choice.folder), HostRunningOnOs());
    if (parse.options.romFile) {
        simulator.firmwareOverride = simulator.Folder().ResolveCommandLine(*parse.options.romFile);
    }
    simulator.computer.keyboard.RefreshCapsLock();
    const QtResourcePictures pictures;
    const QUrl manual = FindManual(simulator.Folder());

    do {
        simulator.StartupPass();
        SimulatorBinding binding(simulator, clock);
        DesktopWindow window(binding.Panel(), binding, keys, pictures, manual);
        binding.Attach(window);
        messages.SetOwner(&window);
        window.show();
        MainLoop(window, binding);
        messages.SetOwner(nullptr);
        binding.Detach();
    } while (simulator.RestartRequested);
    return 0;
}

} // namespace corvel
