// The Load RAM, Save RAM, configuration and capture dialogs as Qt widgets in the platform's own
// style, bound to the dialog rules. They read no files themselves: the shell hands in the file
// lists and a header reader, and acts on what the dialog returns.
#pragma once

#include "corvel/shell/front_end.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace corvel {

// Load RAM. `ramFileName` is the file last chosen; every selection in the list becomes it, also
// when the dialog is cancelled. Returns what OK asks to load, none when nothing is to be loaded.
std::optional<RamLoadRequest> RunRamLoadDialog(QWidget* owner, const RamDialogFiles& files,
                                               std::string& ramFileName);

// Asks where the raw binary `fileName` is to be loaded, until a hexadecimal address is given;
// none on Cancel.
std::optional<std::uint16_t> AskLoadAddress(QWidget* owner, const std::string& fileName);

// Save RAM, with the same sharing of `ramFileName`. Returns what OK asks to save.
std::optional<RamSaveRequest> RunRamSaveDialog(QWidget* owner, const RamDialogFiles& files,
                                               std::string& ramFileName);

// The configuration dialog on `rules`. `serialSelectPort` tries a new port number (false when the
// port is in use). Returns the confirmation, none on Cancel.
std::optional<ConfigurationConfirmation>
RunConfigurationDialog(QWidget* owner, ConfigurationDialogRules& rules,
                       const std::function<bool(std::uint32_t)>& serialSelectPort,
                       const QString& versionLine);

// The capture dialog with the name last typed; the name confirmed, or none on Cancel.
std::optional<std::string> RunCaptureDialog(QWidget* owner, const std::string& lastName);

// The shell's dialogs, owned by one window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* dialogOwner) : owner(dialogOwner) {}
    std::optional<RamLoadRequest> RunRamLoadDialog(const RamDialogFiles& files,
                                                   std::string& ramFileName) override;
    std::optional<RamSaveRequest> RunRamSaveDialog(const RamDialogFiles& files,
                                                   std::string& ramFileName) override;
    std::optional<ConfigurationConfirmation>
    RunConfigurationDialog(ConfigurationDialogRules& rules,
                           const std::function<bool(std::uint32_t)>& selectSerialPort) override;
    std::optional<std::string> RunCaptureDialog(const std::string& lastName) override;
    std::optional<std::string> RunStateFileDialog(bool save, const std::string& folder) override;
    std::optional<std::uint16_t> AskLoadAddress(const std::string& fileName) override;

private:
    QWidget* owner;
};

// The configuration dialog's widget, for driving it in tests; RunConfigurationDialog runs one.
class ConfigurationDialog final : public QDialog {
public:
    ConfigurationDialog(QWidget* owner, ConfigurationDialogRules& rules,
                        std::function<bool(std::uint32_t)> serialSelectPort, const QString& versionLine);

    const std::optional<ConfigurationConfirmation>& Result() const { return confirmation; }
    QSlider* SpeedScale() const { return speedScale; }
    QRadioButton* AuthenticRadio() const { return authenticRadio; }
    QRadioButton* CustomRadio() const { return customRadio; }
    QLineEdit* SpeedField() const { return speedField; }
    const std::vector<QLabel*>& ScaleLabels() const { return scaleLabels; }
    // The centre of the scale's thumb at `speed`, in the dialog's coordinates.
    QPoint ScalePlace(int speed) const;

    // OK: the plain confirmation.
    void accept() override;
    // OK as the buttons give it: with the restart answered yes or the benchmark asked for.
    void ConfirmWith(bool restart, bool benchmark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRules();
    void AskRestart();
    void PlaceScaleLabels();

    ConfigurationDialogRules& rules;
    std::function<bool(std::uint32_t)> serialSelectPort;
    QComboBox* firmwareList = nullptr;
    QComboBox* portList = nullptr;
    QLineEdit* devicePath = nullptr;
    QLabel* portConnection = nullptr; // what the host made of the chosen port
    QRadioButton* authenticRadio = nullptr;
    QRadioButton* customRadio = nullptr;
    QLineEdit* speedField = nullptr;
    QSlider* speedScale = nullptr;
    QWidget* scaleLabelRow = nullptr;
    std::vector<QLabel*> scaleLabels;
    QLineEdit* irqField = nullptr;
    QLineEdit* nmiField = nullptr;
    std::optional<ConfigurationConfirmation> confirmation;
};

} // namespace corvel
