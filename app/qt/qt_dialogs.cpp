// The RAM image dialogs and the configuration dialog, laid out with Qt layouts in the order of
// their controls, their behaviour taken from the dialog rules.
#include "qt_dialogs.h"

#include "corvel/core/text.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/program_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace corvel {

namespace {

// std::string text on the rules' side is UTF-8: fromStdString decodes it as such and toStdString
// in FromQString encodes it again, so file names with non-ASCII letters survive the trip between a
// widget and the loader or saver.
QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
std::string FromQString(const QString& text) {
    return text.toStdString();
}

// The kinds of program file the loader knows, for file choosers.
const QString ProgramFileFilter =
    QStringLiteral("Programs (*.ram *.RAM *.hex *.HEX *.ihx *.prg *.PRG *.bin *.BIN);;All files (*)");

// The box is wired to the virtual QDialog::accept, so in the configuration dialog Ok arrives at
// ConfigurationDialog::accept and its checks, while in the plain dialogs it simply ends exec. The
// dialog owns the box; the caller still has to put it into a layout, and may add buttons of its
// own first, as the load dialog does with Browse.
QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(Qt::Vertical, &dialog);
    buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Limits the length of the entry and nothing else: there is no validator, so PlanRamLoad and
// PlanRamSave receive the text just as it was typed. Eight characters leave room for the "0x0000"
// form that the save dialog starts with.
QLineEdit* HexField(QDialog& dialog, const char* objectName) {
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setMaxLength(8);
    return field;
}

// Fills the list, and the two fields from the selected file's header.
void ShowHeader(QComboBox& list, QLineEdit& address, QLineEdit& length, const RamDialogFiles& files,
                std::string& ramFileName) {
    // The caller's ramFileName is written here, at each selection and not at Ok, so the last file
    // looked at is remembered even when the dialog is then cancelled. With no current entry the
    // name becomes empty and the fields take the text of a default HeaderFields; the same happens
    // to the fields when no headerFields function was supplied.
    ramFileName = FromQString(list.currentText());
    const HeaderFields fields =
        ramFileName.empty() || !files.headerFields ? HeaderFields{} : files.headerFields(ramFileName);
    address.setText(ToQString(fields.address));
    length.setText(ToQString(fields.length));
}

// The style's description of `scale` with its thumb at `position`.
QStyleOptionSlider ScaleOption(const QSlider& scale, int position) {
    // QSlider's own initStyleOption is protected, so the option is filled by hand from the public
    // getters. Because the position is a parameter, the style can be asked where the thumb would
    // stand for a value the scale does not have at the moment, which is how the labels find their
    // places.
    QStyleOptionSlider option;
    option.initFrom(&scale);
    option.orientation = scale.orientation();
    option.minimum = scale.minimum();
    option.maximum = scale.maximum();
    option.tickPosition = scale.tickPosition();
    option.tickInterval = scale.tickInterval();
    option.sliderPosition = position;
    option.sliderValue = position;
    return option;
}

// The list of RAM image files, named as the tests find it.
QComboBox* FileList(QDialog& dialog, const std::vector<std::string>& names) {
    // Entries keep the order of `names`, so an index into that vector is also an index into the
    // list. The load dialog depends on this when it selects the first entry.
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("fileList"));
    for (const std::string& name : names)
        list->addItem(ToQString(name));
    return list;
}

} // namespace

std::optional<RamLoadRequest> RunRamLoadDialog(QWidget* owner, const RamDialogFiles& files,
                                               std::string& ramFileName) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Load RAM"));
    std::vector<std::string> names = files.names;
    // Sorting works on a copy, and it must come before both the filling of the list and the search
    // below: FirstEntryStartingWith yields an index into this vector, which would select a wrong
    // file if the list stood in another order.
    std::sort(names.begin(), names.end());
    auto* list = FileList(dialog, names);
    list->setCurrentIndex(FirstEntryStartingWith(names, ramFileName));
    auto* address = HexField(dialog, "address");
    auto* length = HexField(dialog, "length");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&File Name"), list);
    form->addRow(QStringLiteral("Load &Address"), address);
    form->addRow(QStringLiteral("&Length"), length);
    // Browse reaches program files outside the folder's list, of any kind --load takes.
    QDialogButtonBox* buttons = OkCancel(dialog);
    auto* browse = buttons->addButton(QStringLiteral("&Browse…"), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("browse"));
    // Doubles as the mark of how the dialog ended: it is non-empty only after a file was picked
    // through Browse. The click handler holds it by reference, which holds good because exec below
    // returns before this function's locals go away.
    std::string browsed;
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, &browsed] {
        QFileDialog chooser(&dialog, QStringLiteral("Load Program"), QString(), ProgramFileFilter);
        chooser.setFileMode(QFileDialog::ExistingFile);
        // Cancelling the chooser leads back to the load dialog with everything as it was; picking
        // a file closes both, without a further Ok.
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
        browsed = FromQString(chooser.selectedFiles().front());
        dialog.accept();
    });
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    // The selection was made before the signal is connected, so nothing has filled the fields yet;
    // this call does it for the first entry, and the connection below for later ones.
    ShowHeader(*list, *address, *length, files, ramFileName);
    QObject::connect(list, &QComboBox::currentIndexChanged, &dialog,
                     [&] { ShowHeader(*list, *address, *length, files, ramFileName); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A browsed path wins over the list: the request then carries just the path, and whatever
    // stands in the address and length fields is ignored.
    if (!browsed.empty()) {
        RamLoadRequest request;
        request.browsedPath = browsed;
        return request;
    }
    return PlanRamLoad(FromQString(list->currentText()), FromQString(address->text()),
                       FromQString(length->text()));
}

std::optional<RamSaveRequest> RunRamSaveDialog(QWidget* owner, const RamDialogFiles& files,
                                               std::string& ramFileName) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Save RAM"));
    auto* newName = new QLineEdit(&dialog);
    newName->setObjectName(QStringLiteral("newFileName"));
    auto* list = FileList(dialog, files.names);
    // A combo box selects its first item as soon as one is added. Clearing that leaves currentText
    // empty, so an existing file is named to PlanRamSave only if the user chose one.
    list->setCurrentIndex(-1);
    auto* confirm = new QCheckBox(QStringLiteral("&Confirm Overwrite?"), &dialog);
    confirm->setObjectName(QStringLiteral("confirmOverwrite"));
    confirm->setLayoutDirection(Qt::RightToLeft); // the text stands left of the box
    auto* address = HexField(dialog, "address");
    auto* length = HexField(dialog, "length");
    // These starting values stay until an existing file is selected; ShowHeader then replaces both
    // with the values from that file's header. Typing a new file name leaves them alone.
    address->setText(QStringLiteral("0x0000"));
    length->setText(QStringLiteral("0x0000"));

    auto* grid = new QGridLayout;
    auto* newLabel = new QLabel(QStringLiteral("Select &New File"), &dialog);
    newLabel->setBuddy(newName);
    grid->addWidget(newLabel, 0, 0);
    grid->addWidget(newName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("or"), &dialog), 1, 0);
    auto* existingLabel = new QLabel(QStringLiteral("&Existing File"), &dialog);
    existingLabel->setBuddy(list);
    grid->addWidget(existingLabel, 2, 0);
    grid->addWidget(list, 2, 1);
    grid->addWidget(confirm, 2, 2);
    auto* addressLabel = new QLabel(QStringLiteral("Start &Address"), &dialog);
    addressLabel->setBuddy(address);
    grid->addWidget(addressLabel, 3, 0);
    grid->addWidget(address, 3, 1);
    auto* lengthLabel = new QLabel(QStringLiteral("&Length"), &dialog);
    lengthLabel->setBuddy(length);
    grid->addWidget(lengthLabel, 4, 0);
    grid->addWidget(length, 4, 1);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(dialog), 0, Qt::AlignTop);
    // Connected after the selection was cleared, so opening the dialog changes neither the
    // caller's ramFileName nor the two starting values.
    QObject::connect(list, &QComboBox::currentIndexChanged, &dialog,
                     [&] { ShowHeader(*list, *address, *length, files, ramFileName); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Both the new name and the existing one are passed on, even if both are filled in; choosing
    // between them and judging the overwrite box is left to PlanRamSave.
    return PlanRamSave(FromQString(address->text()), FromQString(length->text()),
                       FromQString(newName->text()), confirm->isChecked(), FromQString(list->currentText()));
}

// Runs one and the same dialog until the text parses or the user cancels, so a mistyped address is
// still in the field to be corrected when the question comes again.
std::optional<std::uint16_t> AskLoadAddress(QWidget* owner, const std::string& fileName) {
    QInputDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("loadAddress"));
    dialog.setWindowTitle(QStringLiteral("Load Program"));
    const QString name = QFileInfo(ToQString(fileName)).fileName();
    QString prompt = QStringLiteral("%1 holds bare bytes. Load them at (hexadecimal):").arg(name);
    dialog.setTextValue(QStringLiteral("0200"));
    while (true) {
        dialog.setLabelText(prompt);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        if (const auto address = ParseAddress(FromQString(dialog.textValue()))) return address;
        // The two-argument form of arg replaces both markers in one pass. With two chained calls,
        // a typed "%2" would itself be taken for a marker and be replaced by the file name.
        prompt = QStringLiteral("%1 is not an address from 0 to FFFF. Load %2 at (hexadecimal):")
                     .arg(dialog.textValue(), name);
    }
}

ConfigurationDialog::ConfigurationDialog(QWidget* owner, ConfigurationDialogRules& dialogRules,
                                         std::function<bool(std::uint32_t)> selectPort,
                                         const QString& versionLine)
    : QDialog(owner), rules(dialogRules), serialSelectPort(std::move(selectPort)) {
    setWindowTitle(QStringLiteral("Configuration"));

    firmwareList = new QComboBox(this);
    firmwareList->setObjectName(QStringLiteral("firmwareList"));
    for (const std::string& name : rules.FirmwareFiles())
        firmwareList->addItem(ToQString(name));
    portList = new QComboBox(this);
    portList->setObjectName(QStringLiteral("portList"));
    for (const std::string_view entry : SerialPortEntries) {
        // A string_view need not end in a null character, so its size is passed along with the
        // pointer.
        portList->addItem(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    devicePath = new QLineEdit(this);
    devicePath->setObjectName(QStringLiteral("devicePath"));
    devicePath->setToolTip(QStringLiteral("The host device behind the chosen COM port, or pty for a "
                                          "pseudo-terminal, or tcp:PORT for a listener on this computer"));
    // A pseudo-terminal's path is for the user to copy into a terminal program.
    portConnection = new QLabel(this);
    portConnection->setObjectName(QStringLiteral("portConnection"));
    portConnection->setWordWrap(true);
    portConnection->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("R&OM Select:"), firmwareList);
    top->addRow(QStringLiteral("Serial &Port:"), portList);
    top->addRow(QStringLiteral("De&vice:"), devicePath);
    top->addRow(QString(), portConnection);

    // The group box is the parent of both radio buttons, which makes them exclude each other, and
    // of the scale, whose presses it receives while the scale is disabled.
    auto* speedGroup = new QGroupBox(QStringLiteral("Emulation Speed Control"), this);
    authenticRadio = new QRadioButton(QStringLiteral("Use &Authentic Speed (1 MHz)"), speedGroup);
    customRadio = new QRadioButton(QStringLiteral("Select C&ustom Speed (in MHz)"), speedGroup);
    speedField = new QLineEdit(speedGroup);
    speedField->setReadOnly(true);
    speedField->setMaximumWidth(80);
    speedScale = new QSlider(Qt::Horizontal, speedGroup);
    speedScale->setObjectName(QStringLiteral("speedScale"));
    speedScale->setRange(SpeedScaleMinimum, SpeedScaleMaximum);
    speedScale->setPageStep(SpeedScalePageSize);
    speedScale->setTickInterval(SpeedScaleTickInterval);
    speedScale->setTickPosition(QSlider::TicksBelow);
    // The labels stand under the places of their speeds on the scale (PlaceScaleLabels).
    scaleLabelRow = new QWidget(speedGroup);
    // Each text is data as well as caption: PlaceScaleLabels reads the speed back from it, so
    // changing a text also moves its label. The labels stand in no layout, hence adjustSize, which
    // gives them the width that the centring uses.
    for (const char* text : {"0.1", "3.0", "6.0", "12.5", "25"}) {
        scaleLabels.push_back(new QLabel(QString::fromLatin1(text), scaleLabelRow));
        scaleLabels.back()->adjustSize();
    }
    // With no layout inside it, the row has no height of its own to report; without a fixed one
    // the labels could be squeezed out of sight.
    scaleLabelRow->setFixedHeight(scaleLabels.front()->sizeHint().height());
    auto* speedLayout = new QGridLayout(speedGroup);
    speedLayout->addWidget(authenticRadio, 0, 0);
    speedLayout->addWidget(customRadio, 1, 0);
    speedLayout->addWidget(speedField, 0, 1, 2, 1);
    speedLayout->addWidget(speedScale, 2, 0, 1, 2);
    speedLayout->addWidget(scaleLabelRow, 3, 0, 1, 2);
    // A disabled scale lets presses through to its group: the press enables it (eventFilter).
    speedGroup->installEventFilter(this);
    // The labels follow the scale wherever the layout puts it.
    speedScale->installEventFilter(this);
    // The filters go in once the scale, the row and the labels all exist, since eventFilter uses
    // all of them whichever object it is called for.
    scaleLabelRow->installEventFilter(this);

    irqField = new QLineEdit(ToQString(rules.irqField), this);
    irqField->setObjectName(QStringLiteral("irqClock"));
    nmiField = new QLineEdit(ToQString(rules.nmiField), this);
    nmiField->setObjectName(QStringLiteral("nmiClock"));
    auto* clocks = new QHBoxLayout;
    auto* irqLabel = new QLabel(QStringLiteral("IRQ Clk:"), this);
    auto* nmiLabel = new QLabel(QStringLiteral("NMI Clk:"), this);
    clocks->addWidget(irqLabel);
    clocks->addWidget(irqField);
    clocks->addWidget(nmiLabel);
    clocks->addWidget(nmiField);

    auto* benchmark = new QPushButton(QStringLiteral("&Benchmark (5 sec)"), this);
    auto* restart = new QPushButton(QStringLiteral("&Restart Simulator"), this);
    auto* actions = new QHBoxLayout;
    actions->addWidget(benchmark);
    actions->addWidget(restart);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(speedGroup);
    left->addLayout(clocks);
    left->addLayout(actions);

    auto* information = new QVBoxLayout;
    information->addWidget(new QLabel(QString::fromLatin1(SimulatorCaption), this), 0, Qt::AlignHCenter);
    auto* version = new QLineEdit(versionLine, this);
    version->setReadOnly(true);
    version->setAlignment(Qt::AlignHCenter);
    information->addWidget(version);
    information->addWidget(new QLabel(QStringLiteral("A 65C02 single-board computer"), this), 0,
                           Qt::AlignHCenter);
    information->addWidget(new QLabel(QStringLiteral("Free software"), this), 0, Qt::AlignHCenter);
    information->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(OkCancel(*this));
    right->addLayout(information);
    layout->addLayout(right);

    // The selections and the first ShowRules come before the connections below, so filling the
    // dialog does not run the handlers that write to the rules.
    firmwareList->setCurrentIndex(rules.firmwareSelection);
    portList->setCurrentIndex(rules.portSelection);
    ShowRules();

    connect(firmwareList, &QComboBox::currentIndexChanged, this,
            [this](int index) { rules.firmwareSelection = index; });
    // The path typed for the previous port is already stored, keystroke by keystroke, so ShowRules
    // can replace the field's text with the new port's path without losing it.
    connect(portList, &QComboBox::currentIndexChanged, this, [this](int index) {
        rules.portSelection = index;
        ShowRules();
    });
    // textEdited is sent for the user's typing but not for setText, so ShowRules does not write
    // its own text back. Entry 0 of the port list has no path; entries 1 to 4 use elements 0 to 3,
    // so a selection of 2 edits devicePaths[1].
    connect(devicePath, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (rules.portSelection >= 1 && rules.portSelection <= 4) {
            rules.devicePaths[static_cast<std::size_t>(rules.portSelection - 1)] = FromQString(text);
        }
    });
    // clicked is not sent by setChecked, so ShowRules can set both buttons without calling these
    // handlers again.
    connect(authenticRadio, &QRadioButton::clicked, this, [this] {
        rules.SelectAuthenticSpeed();
        ShowRules();
    });
    connect(customRadio, &QRadioButton::clicked, this, [this] {
        rules.SelectCustomSpeed();
        ShowRules();
        speedScale->setFocus();
    });
    // ShowRules blocks the scale's signals, so only the user's moves arrive here.
    connect(speedScale, &QSlider::valueChanged, this, [this](int value) {
        // The rules have the last word on the position: ShowRules sets the scale to what they hold
        // after the move, along with the buttons and the speed text.
        rules.MoveScale(value);
        ShowRules();
    });
    connect(irqField, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules.irqField = FromQString(text); });
    connect(nmiField, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules.nmiField = FromQString(text); });
    // The benchmark goes the way of Ok, with the same path check and confirmation, and closes the
    // dialog; only the flag in the confirmation differs.
    connect(benchmark, &QPushButton::clicked, this, [this] { ConfirmWith(false, true); });
    connect(restart, &QPushButton::clicked, this, [this] { AskRestart(); });
}

// Copies the rules' state into the widgets and never the other way, so a handler first changes the
// rules and then calls this. The clock fields and the two lists are not refreshed here.
void ConfigurationDialog::ShowRules() {
    // Without the blocker setValue would send valueChanged, whose handler calls MoveScale as if
    // the user had dragged the thumb and then comes back here. It lasts until the function
    // returns.
    const QSignalBlocker blocker(speedScale);
    authenticRadio->setChecked(rules.authenticSpeed);
    customRadio->setChecked(!rules.authenticSpeed);
    speedScale->setValue(rules.scalePosition);
    speedScale->setEnabled(rules.scaleEnabled);
    for (QLabel* label : scaleLabels)
        label->setEnabled(rules.scaleEnabled);
    speedField->setText(ToQString(rules.SpeedFieldText()));
    // Guards the index for the two arrays: without a port in 1 to 4 the path field is disabled and
    // both texts are emptied.
    const bool hasPort = rules.portSelection >= 1 && rules.portSelection <= 4;
    devicePath->setEnabled(hasPort);
    devicePath->setText(hasPort
                            ? ToQString(rules.devicePaths[static_cast<std::size_t>(rules.portSelection - 1)])
                            : QString());
    portConnection->setText(
        hasPort ? ToQString(rules.connections[static_cast<std::size_t>(rules.portSelection - 1)])
                : QString());
}

// Gives the centre of the thumb, in the dialog's coordinates, for a speed in tenths of a MHz.
// Asking the style rather than computing a proportion accounts for the thumb's width and the
// margins the current style draws.
QPoint ConfigurationDialog::ScalePlace(int speed) const {
    const QStyleOptionSlider option = ScaleOption(*speedScale, speed);
    const QRect handle =
        speedScale->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, speedScale);
    return speedScale->mapTo(this, handle.center());
}

void ConfigurationDialog::PlaceScaleLabels() {
    for (QLabel* label : scaleLabels) {
        // A label's text is its speed in MHz: "12.5" stands under 125 tenths.
        const int speed = qRound(label->text().toDouble() * 10);
        // mapTo and mapFrom need an ancestor to map through, and the scale and the row are
        // siblings, so the point goes by way of the dialog.
        const int centre = scaleLabelRow->mapFrom(this, ScalePlace(speed)).x();
        // Centres the label but keeps it inside the row: 20 pixels wide in a row of 200, a centre
        // at 5 gives -5 and so 0, and a centre at 198 gives 188 and so 180. The inner max covers a
        // row narrower than the label, since std::clamp requires an upper bound not below the
        // lower.
        const int left =
            std::clamp(centre - label->width() / 2, 0, std::max(0, scaleLabelRow->width() - label->width()));
        label->move(left, 0);
    }
}

bool ConfigurationDialog::eventFilter(QObject* watched, QEvent* event) {
    // Placing the labels does not consume the event; it goes on to the base class and then to the
    // widget itself.
    if ((watched == speedScale || watched == scaleLabelRow) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)) {
        PlaceScaleLabels();
    }
    // Besides the scale and the label row, the filter is installed on the speed group alone, so
    // here `watched` is the group, and the cast to QWidget below relies on that. A filter put on
    // another object would need its own test.
    if (event->type() == QEvent::MouseButtonPress && watched != speedScale && watched != scaleLabelRow &&
        !speedScale->isEnabled()) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = speedScale->mapFrom(static_cast<QWidget*>(watched), press->position().toPoint());
        if (speedScale->rect().contains(at)) {
            // The thumb goes where the click fell, in the same click that enables the scale.
            const QStyleOptionSlider option = ScaleOption(*speedScale, speedScale->value());
            const QRect groove = speedScale->style()->subControlRect(QStyle::CC_Slider, &option,
                                                                     QStyle::SC_SliderGroove, speedScale);
            const QRect handle = speedScale->style()->subControlRect(QStyle::CC_Slider, &option,
                                                                     QStyle::SC_SliderHandle, speedScale);
            // The thumb's centre can travel the groove's width less one thumb. With a groove of
            // 200 from x 0 and a thumb of 20 the span is 180: a click at 100 gives position 90,
            // the middle of the range, and one at 5 gives -5, clamped to 0, the minimum.
            const int span = std::max(1, groove.width() - handle.width());
            const int position = std::clamp(at.x() - groove.x() - handle.width() / 2, 0, span);
            rules.PressDisabledScale(QStyle::sliderValueFromPosition(speedScale->minimum(),
                                                                     speedScale->maximum(), position, span));
            ShowRules();
            speedScale->setFocus();
            // The press is used up here, so the group does not handle it too. Presses elsewhere in
            // the group fall through to the base class.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ConfigurationDialog::AskRestart() {
    // No is the default button and also what Escape gives, so a restart takes a deliberate Yes;
    // any other answer leaves the configuration dialog open with its entries.
    const auto answer = QMessageBox::question(
        this, QString::fromLatin1(ConfigurationCaption),
        QString::fromLatin1(RestartQuestion.data(), static_cast<qsizetype>(RestartQuestion.size())),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) ConfirmWith(true, false);
}

void ConfigurationDialog::accept() {
    ConfirmWith(false, false);
}

// The common end of Ok, Benchmark and Restart. A problem with the device path returns before
// anything is confirmed and leaves the dialog open.
void ConfigurationDialog::ConfirmWith(bool restart, bool benchmark) {
    // A bridge that cannot be made is said now, while the dialog is open to mend it.
    if (const auto problem = rules.DevicePathProblem()) {
        QMessageBox::warning(this, QString::fromLatin1(ConfigurationCaption), ToQString(*problem));
        return;
    }
    confirmation = rules.Confirm(serialSelectPort, restart, benchmark);
    // A refused port change is reported but does not hold the dialog: it closes as accepted, and
    // the flag stays in the confirmation for the caller.
    if (confirmation->portChangeRefused) {
        QMessageBox::warning(
            this, QString::fromLatin1(ConfigurationCaption),
            QString::fromLatin1(PortInUseWarning.data(), static_cast<qsizetype>(PortInUseWarning.size())));
    }
    // The qualified call matters: a plain accept() would run this class's override, which calls
    // ConfirmWith again without end.
    QDialog::accept();
}

std::optional<ConfigurationConfirmation>
RunConfigurationDialog(QWidget* owner, ConfigurationDialogRules& rules,
                       const std::function<bool(std::uint32_t)>& serialSelectPort,
                       const QString& versionLine) {
    ConfigurationDialog dialog(owner, rules, serialSelectPort, versionLine);
    // exec's return value is not needed, because the outcome is taken from the dialog's Result.
    dialog.exec();
    return dialog.Result();
}

std::optional<std::string> RunCaptureDialog(QWidget* owner, const std::string& lastName) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Capture File"));
    auto* layout = new QGridLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Enter File Name:"), &dialog);
    auto* name = new QLineEdit(ToQString(lastName), &dialog);
    name->setObjectName(QStringLiteral("captureFileName"));
    name->setMaxLength(259);
    name->setMinimumWidth(200);
    label->setBuddy(name);
    layout->addWidget(label, 0, 0);
    layout->addWidget(name, 1, 0);
    layout->addWidget(OkCancel(dialog), 0, 1, 2, 1);
    // Cancel gives no value, whereas Ok with an empty field gives an empty string, so the caller
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FromQString(name->text());
}

std::optional<RamLoadRequest> QtDialogs::RunRamLoadDialog(const RamDialogFiles& files,
                                                          std::string& ramFileName) {
    // The corvel:: prefix is needed here and in the methods below: inside the class the bare name
    // finds the member, which hides the free function of the same name.
    return corvel::RunRamLoadDialog(owner, files, ramFileName);
}

std::optional<RamSaveRequest> QtDialogs::RunRamSaveDialog(const RamDialogFiles& files,
                                                          std::string& ramFileName) {
    return corvel::RunRamSaveDialog(owner, files, ramFileName);
}

std::optional<ConfigurationConfirmation>
QtDialogs::RunConfigurationDialog(ConfigurationDialogRules& rules,
                                  const std::function<bool(std::uint32_t)>& selectSerialPort) {
    // CORVEL_VERSION_TEXT has to expand to a string literal, as QStringLiteral builds its string
    // at compile time.
    return corvel::RunConfigurationDialog(
        owner, rules, selectSerialPort,
        QStringLiteral("Version %1").arg(QStringLiteral(CORVEL_VERSION_TEXT)));
}

std::optional<std::string> QtDialogs::RunStateFileDialog(bool save, const std::string& folder) {
    QFileDialog dialog(owner, save ? QStringLiteral("Save State") : QStringLiteral("Restore State"),
                       ToQString(folder), QStringLiteral("Corvel states (*.state);;All files (*)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user type the name of a state that does not exist yet; restoring accepts
    // only a file that is there.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix goes on before the dialog asks whether to replace a file of that name.
    dialog.setDefaultSuffix(QStringLiteral("state"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FromQString(dialog.selectedFiles().front());
}

std::optional<std::uint16_t> QtDialogs::AskLoadAddress(const std::string& fileName) {
    return corvel::AskLoadAddress(owner, fileName);
}

std::optional<std::string> QtDialogs::RunCaptureDialog(const std::string& lastName) {
    return corvel::RunCaptureDialog(owner, lastName);
}

} // namespace corvel
