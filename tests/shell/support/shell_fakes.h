// Fakes of the shell's host and front-end services for tests: a clock the test sets by hand,
// message boxes that record what they were asked to show, a display that records what was drawn,
// dialogs and a help viewer that answer as the test says, and a whole simulator built on them in
// one line (SimulatorRig).
#pragma once

#include "corvel/shell/front_end.h"
#include "corvel/shell/front_panel.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/simulator.h"
#include "corvel/test/fake_host.h"
#include "corvel/test/temporary_folder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace corvel::test {

class FakeClock final : public Clock {
public:
    std::uint32_t now = 0;
    std::uint32_t NowMilliseconds() override { return now; }
};

class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        MessageIcon icon;
        std::string caption;
        std::string text;
    };
    std::vector<Shown> shown;
    bool answer = true;
    // Runs while a box is "open", so a test can look at the simulator at that moment.
    std::function<void()> whileOpen;

    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override {
        shown.push_back({icon, caption, text});
        if (whileOpen) whileOpen();
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        shown.push_back({MessageIcon::Question, caption, text});
        if (whileOpen) whileOpen();
        return answer;
    }
};

// A Surface that only counts its calls and remembers the texts drawn.
class CountingSurface final : public Surface {
public:
    void FillRectangle(const PixelRect&, Rgb) override { ++calls; }
    void DrawLine(PixelPoint, PixelPoint, Rgb) override { ++calls; }
    void DrawText(const PixelRect&, PixelPoint, std::string_view text, Rgb, std::optional<Rgb>) override {
        ++calls;
        texts.emplace_back(text);
    }
    void DrawPicture(const Picture&, const PixelRect&, PixelPoint) override { ++calls; }
    int calls = 0;
    std::vector<std::string> texts;
};

// A display on a counting surface that records the areas it was asked to show.
class FakeDisplay final : public Display {
public:
    Surface& BackingSurface() override { return surface; }
    void ShowChanges(const PixelRect& area) override { shown.push_back(area); }
    CountingSurface surface;
    std::vector<PixelRect> shown;
};

// Dialogs that log their name with the RunState the machine had while they were open
// ("load@1;") and answer as the test says.
class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(const Simulator& observed) : simulator(observed) {}

    std::optional<RamLoadRequest> RunRamLoadDialog(const RamDialogFiles& files,
                                                   std::string& ramFileName) override {
        return RamDialog("load", files, ramFileName, loadAnswer);
    }
    std::optional<RamSaveRequest> RunRamSaveDialog(const RamDialogFiles& files,
                                                   std::string& ramFileName) override {
        return RamDialog("save", files, ramFileName, saveAnswer);
    }
    std::optional<ConfigurationConfirmation>
    RunConfigurationDialog(ConfigurationDialogRules& rules,
                           const std::function<bool(std::uint32_t)>& selectSerialPort) override {
        Log("setup");
        if (editConfiguration) editConfiguration(rules);
        if (!confirmConfiguration) return std::nullopt;
        return rules.Confirm(selectSerialPort, configurationAsksRestart, configurationAsksBenchmark);
    }
    std::optional<std::string> RunStateFileDialog(bool save, const std::string& folder) override {
        Log(save ? "savestate" : "restorestate");
        offeredFolder = folder;
        return stateAnswer;
    }
    std::optional<std::uint16_t> AskLoadAddress(const std::string& fileName) override {
        Log("address");
        askedAddressFor = fileName;
        return addressAnswer;
    }
    std::optional<std::string> RunCaptureDialog(const std::string& lastName) override {
        offeredCaptureName = lastName;
        Log("capture");
        return captureAnswer;
    }

    template <typename Answer>
    Answer RamDialog(const std::string& name, const RamDialogFiles& files, std::string& ramFileName,
                     const Answer& answer) {
        Log(name);
        offeredFiles = files.names;
        if (selectFile) ramFileName = *selectFile;
        return answer;
    }
    void Log(const std::string& name) {
        log += name + "@" + std::to_string(static_cast<int>(simulator.State())) + ";";
    }

    const Simulator& simulator;
    std::string log;
    std::vector<std::string> offeredFiles;
    std::optional<std::string> selectFile;
    std::optional<RamLoadRequest> loadAnswer;
    std::optional<RamSaveRequest> saveAnswer;
    bool confirmConfiguration = true;
    bool configurationAsksRestart = false;
    bool configurationAsksBenchmark = false;
    std::function<void(ConfigurationDialogRules&)> editConfiguration;
    std::optional<std::string> captureAnswer;
    std::string offeredCaptureName;
    std::optional<std::string> stateAnswer;
    std::string offeredFolder;
    std::optional<std::uint16_t> addressAnswer;
    std::string askedAddressFor;
};

class RecordingHelp final : public HelpViewer {
public:
    void OpenHelp() override { log += "open;"; }
    void CloseHelp() override { log += "close;"; }
    std::string log;
};

// Window controls that keep what was copied where, and the zoom steps asked for.
class RecordingControls final : public WindowControls {
public:
    void CopyText(const std::string& text, CopyTarget target) override {
        (target == CopyTarget::Clipboard ? clipboard : primarySelection) = text;
    }
    int Zoom(int step) override {
        zoomSteps.push_back(step);
        scale = std::clamp(scale + step, 1, MaxWindowScale);
        return scale;
    }
    int scale = 1;
    std::optional<std::string> clipboard;
    std::optional<std::string> primarySelection;
    std::vector<int> zoomSteps;
};

// A whole simulator on fakes, its program folder a fresh temporary folder.
struct SimulatorRig {
    static constexpr std::uint16_t ThisHost = 4660;
    TemporaryFolder folder;
    FakeHost devices;
    FakeClock clock;
    RecordingMessageBoxes messages;
    SerialPortPaths serialPortPaths;
    Simulator simulator{SimulatorHost{clock, messages, devices.Interfaces(), &serialPortPaths},
                        ProgramFolder(folder.Path()), ThisHost};
};

// A SimulatorRig whose first start-up pass has begun, so a window made after it binds to the pass.
struct PassStarted : SimulatorRig {
    PassStarted() { simulator.StartupPass(); }
};

// A pass on the fallback image (RESET to 0x0300) past its title, unpaced, with a program there:
// X counts up for ever.
struct CountingRig : PassStarted {
    CountingRig() {
        messages.shown.clear();
        Put(0x0300, {0xE8, 0xEA, 0xEA, 0x80, 0xFB}); // INX / NOP / NOP / BRA 0x0300
        limits.unpaced = true;
        simulator.SetLimits(limits);
        simulator.EndTitle();
    }
    void Put(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes)
            machine().memory[address++] = byte;
    }
    Machine& machine() { return simulator.Hardware().machine; }
    RunLimits limits;
};

// A simulator running the firmware at `firmwarePath` past its title, shown in a window of fakes.
struct FirmwareRig : SimulatorRig {
    explicit FirmwareRig(const std::string& firmwarePath) {
        simulator.Files().SetFirmwareOverride(firmwarePath);
        simulator.StartupPass();
        panel.emplace(simulator, display, PanelGraphics{}, &dialogs, nullptr);
        simulator.EndTitle();
    }
    // Runs `milliseconds` of real time through the simulator's turns, as the main loop does.
    void RunFor(std::uint32_t milliseconds) {
        for (std::uint32_t i = 0; i < milliseconds; ++i) {
            ++clock.now;
            while (!simulator.Turn().wait) {
            }
        }
    }
    std::string Row(int row) const { return std::string(simulator.Hardware().terminal.RowText(row)); }

    FakeDisplay display;
    ScriptedDialogs dialogs{simulator};
    std::optional<FrontPanel> panel;
};

} // namespace corvel::test
