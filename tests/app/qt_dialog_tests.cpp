// The Qt dialogs bound to their rules, driven with real mouse and key events offscreen.
#include "corvel/test/temporary_folder.h"
#include "qt_app.h"
#include "qt_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// Speeds count tenths of a megahertz: 10 shows as "1.0 MHz" and 250 as "25.0 MHz". The ROM named
// here is also the single entry of the ROM list that the tests give the rules.
Settings AuthenticSettings() {
    Settings values;
    values.BootRom = "corvel.rom";
    values.EmulationSpeed = 10;
    return values;
}

// Searches all descendants and returns the first match, or null, so callers assert before use. The
// comparison takes the whole text with its mnemonic mark: "&Restart Simulator" matches, "Restart
// Simulator" does not.
QPushButton* ButtonNamed(QWidget& parent, const QString& text) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Answers the next message box with `answer` once it is open.
void AnswerNextBox(QMessageBox::StandardButton answer) {
    // Call this before the action that opens the box. That action blocks in the box's own event
    // loop, and the zero timer fires from inside that loop; set afterwards, it would never get its
    // turn while the box waits.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The box has to offer `answer` among its standard buttons, since button() returns null
        // for one it lacks.
        box->button(answer)->click();
    });
}

// Keeps the next message box's text in `text` once it is open, and closes it.
void ReadNextBox(std::string& text) {
    // `text` is held by reference and written when the timer fires, so the caller's string must
    // live until the box has been answered.
    QTimer::singleShot(0, [&text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        box->accept();
    });
}

// The configuration dialog's port list and the device field under it.
struct PortFields {
    QComboBox* ports = nullptr;
    QLineEdit* path = nullptr;
};

// Looks both widgets up by object name. The dialog keeps ownership, and a name that is not found
// leaves a null pointer, which the tests assert against before they go on.
PortFields PortFieldsOf(const ConfigurationDialog& dialog) {
    return {dialog.findChild<QComboBox*>(QStringLiteral("portList")),
            dialog.findChild<QLineEdit*>(QStringLiteral("devicePath"))};
}

// Types `device` into the device field in place of what it held and presses OK, which answers
// with a message box: its text.
std::string TypeDeviceAndReadTheAnswerToOk(ConfigurationDialog& dialog, QLineEdit& path, const char* device) {
    // Key events insert at the cursor, so the old path, such as "/dev/ttyS1", has to go first.
    // Unlike setText, typed keys also make the field emit textEdited, as a user's typing does.
    path.clear();
    QTest::keyClicks(&path, device);
    std::string warning;
    // Queued ahead of accept(), which does not return until the warning is closed; by then
    // `warning` holds its text.
    ReadNextBox(warning);
    dialog.accept();
    return warning;
}

// Walks the speed controls through one session: custom by a click on the scale, back to authentic,
// custom again by the radio button, then the largest speed by keyboard. The text field is checked
// along the way, because it must follow the scale whichever control caused the change.
TEST(QtConfigurationDialog, AClickOnTheDisabledScaleEnablesItAndMovesTheThumb) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    ConfigurationDialog dialog(nullptr, rules, nullptr, QStringLiteral("Version test"));
    dialog.show();
    QSlider* scale = dialog.SpeedScale();
    ASSERT_FALSE(scale->isEnabled());
    EXPECT_EQ(dialog.SpeedField()->text(), "1.0 MHz");

    // A disabled widget drops mouse events by itself, so this works only if the dialog picks the
    // click up. The point lies two pixels inside the right edge, at half height.
    QTest::mouseClick(scale, Qt::LeftButton, Qt::NoModifier, QPoint(scale->width() - 2, scale->height() / 2));
    EXPECT_TRUE(scale->isEnabled());
    EXPECT_TRUE(dialog.CustomRadio()->isChecked());
    // The exact value depends on how the style sizes the thumb and groove, so a lower bound is
    // checked and the field is then compared with the text for whatever value came out.
    EXPECT_GT(scale->value(), 200) << "the thumb follows the click at the scale's right end";
    EXPECT_EQ(dialog.SpeedField()->text().toStdString(), SpeedText(scale->value()));

    QTest::mouseClick(dialog.AuthenticRadio(), Qt::LeftButton);
    // Going back to authentic discards the custom speed and restores 10.
    EXPECT_EQ(scale->value(), 10);
    EXPECT_FALSE(scale->isEnabled());
    EXPECT_EQ(dialog.SpeedField()->text(), "1.0 MHz");

    QTest::mouseClick(dialog.CustomRadio(), Qt::LeftButton);
    EXPECT_TRUE(scale->isEnabled());
    // End moves a slider to its maximum, here 250. The scale must be enabled first, as a disabled
    // one ignores keys.
    QTest::keyClick(scale, Qt::Key_End);
    EXPECT_EQ(dialog.SpeedField()->text(), "25.0 MHz");
    dialog.accept();
    // The result is empty until the dialog is confirmed, so it is asserted before it is
    // dereferenced.
    ASSERT_TRUE(dialog.Result());
    EXPECT_EQ(dialog.Result()->values.EmulationSpeed, 250u);
}

// Each label of the scale stands centred under the thumb's place at its speed (or touches the
// scale's end where centring would push it past), also after the dialog grows.
TEST(QtConfigurationDialog, ScaleLabelsStandAtTheirSpeeds) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    ConfigurationDialog dialog(nullptr, rules, nullptr, QStringLiteral("Version test"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The first pass checks the dialog at its own size, the second after it has grown by 300
    // pixels, when the labels have to move with the stretched scale.
    for (const int extraWidth : {0, 300}) {
        dialog.resize(dialog.width() + extraWidth, dialog.height());
        // Lets pending resize and layout events run; otherwise the geometry read below could still
        // be the old one.
        QApplication::processEvents();
        const std::pair<const char*, int> labels[] = {
            {"0.1", 1}, {"3.0", 30}, {"6.0", 60}, {"12.5", 125}, {"25", 250}};
        // Asserted rather than expected, because the loop indexes the dialog's labels by the
        // positions of this table.
        ASSERT_EQ(dialog.ScaleLabels().size(), std::size(labels));
        for (std::size_t index = 0; index < std::size(labels); ++index) {
            const QLabel* label = dialog.ScaleLabels()[index];
            EXPECT_EQ(label->text(), labels[index].first);
            // A widget's position is relative to its parent, so label and scale are both mapped to
            // the dialog. ScalePlace is compared with them unmapped, which means its x has to be
            // in dialog coordinates too.
            const QRect shown(label->mapTo(&dialog, QPoint(0, 0)), label->size());
            const int place = dialog.ScalePlace(labels[index].second).x();
            const QRect scale(dialog.SpeedScale()->mapTo(&dialog, QPoint(0, 0)), dialog.SpeedScale()->size());
            // One pixel of slack covers rounding: a label 20 pixels wide at 100 ends at 119, and
            // its centre, 109.5, becomes 109.
            const bool centred = std::abs(shown.center().x() - place) <= 1;
            const bool atAnEnd = shown.left() == scale.left() || shown.right() == scale.right();
            // A label pushed against an end of the scale is not centred, but it must still span
            // the place of its speed.
            EXPECT_TRUE(centred || (atAnEnd && shown.left() <= place && place <= shown.right()))
                << labels[index].first << " spans " << shown.left() << "-" << shown.right()
                << ", its speed is at " << place << " (dialog " << extraWidth << " pixels wider)";
            EXPECT_GT(shown.top(), scale.bottom()) << "under the scale";
        }
    }
}

// The same dialog is asked twice, which shows that a refused restart leaves nothing behind that
// would spoil a later one. click() returns after the message box has been answered, so the state
// can be checked straight away.
TEST(QtConfigurationDialog, RestartAnsweredNoKeepsTheDialogOpenAndYesConfirms) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    ConfigurationDialog dialog(nullptr, rules, nullptr, QStringLiteral("Version test"));
    dialog.show();
    QPushButton* restart = ButtonNamed(dialog, QStringLiteral("&Restart Simulator"));
    ASSERT_NE(restart, nullptr);
    AnswerNextBox(QMessageBox::No);
    restart->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Result());

    AnswerNextBox(QMessageBox::Yes);
    restart->click();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.Result());
    EXPECT_TRUE(dialog.Result()->restartRequested);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(QtConfigurationDialog, PortChangeWhileThePortIsInUseWarnsAndKeepsThePort) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    // The callback gets a port number and answers false, which makes the dialog refuse the change
    // of port. The other tests pass null here and see no such refusal.
    ConfigurationDialog dialog(
        nullptr, rules, [](std::uint32_t) { return false; }, QStringLiteral("Version test"));
    dialog.show();
    const auto [ports, path] = PortFieldsOf(dialog);
    ASSERT_TRUE(ports && path);
    EXPECT_FALSE(path->isEnabled()) << "no device for None";
    // Entry 0 of the list is None, so entry n uses device path n - 1: entry 2 shows and edits
    // SerialDevicePaths[1].
    ports->setCurrentIndex(2);
    EXPECT_EQ(path->text(), "/dev/ttyS1");
    EXPECT_EQ(TypeDeviceAndReadTheAnswerToOk(dialog, *path, "/dev/pts/4"),
              "You cannot change the serial port while it is in use.");
    // The warning does not stop the confirmation. The port falls back to 0, while the device typed
    // for the second port is kept.
    ASSERT_TRUE(dialog.Result());
    EXPECT_EQ(dialog.Result()->values.SerialPort, 0u);
    EXPECT_EQ(dialog.Result()->values.SerialDevicePaths[1], "/dev/pts/4");
}

TEST(QtConfigurationDialog, ShowsWhatTheHostMadeOfAPortAndKeepsOkForAPathThatCannotBeBridged) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    // Indexed like the device paths, so this text belongs to list entry 2; entry 1 has none and
    // shows an empty label.
    rules.connections[1] = "pseudo-terminal /dev/pts/9, waiting for a program to open it";
    ConfigurationDialog dialog(nullptr, rules, nullptr, QStringLiteral("Version test"));
    dialog.show();
    const auto [ports, path] = PortFieldsOf(dialog);
    auto* connection = dialog.findChild<QLabel*>(QStringLiteral("portConnection"));
    ASSERT_TRUE(ports && path && connection);
    ports->setCurrentIndex(2);
    EXPECT_EQ(connection->text(), "pseudo-terminal /dev/pts/9, waiting for a program to open it");
    ports->setCurrentIndex(1);
    EXPECT_EQ(connection->text(), "");

    // 70000 is above 65535, the largest TCP port. Unlike the warning about a port in use, this one
    // blocks the confirmation, so the result stays empty and the field keeps the text for
    // correction.
    EXPECT_EQ(TypeDeviceAndReadTheAnswerToOk(dialog, *path, "tcp:70000"),
              "COM1: tcp:70000 names no TCP port: write tcp:PORT with a PORT from 1 to 65535.");
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open with what was typed";
    EXPECT_FALSE(dialog.Result());
    EXPECT_EQ(path->text(), "tcp:70000");

    path->clear();
    QTest::keyClicks(path, "tcp:2323");
    // A valid path raises no message box, so accept() is called directly, with no answer queued.
    dialog.accept();
    ASSERT_TRUE(dialog.Result());
    EXPECT_EQ(dialog.Result()->values.SerialDevicePaths[0], "tcp:2323");
    EXPECT_EQ(dialog.Result()->values.SerialPort, 1u);
}

} // namespace
} // namespace corvel::test

namespace corvel::test {
namespace {

// Fills the open dialog's fields by object name and presses OK, or Cancel with `accept` false.
void FillNextDialog(std::vector<std::pair<QString, QString>> fields, bool accept, QString listChoice = {}) {
    // The arguments are captured by value because this function returns before the timer fires.
    QTimer::singleShot(0, [fields = std::move(fields), accept, listChoice] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The file is chosen before the fields are filled: a choice shows that file's header in
        // the address and length fields and would overwrite what was typed there.
        if (!listChoice.isEmpty()) {
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileList"));
            ASSERT_NE(list, nullptr);
            list->setCurrentText(listChoice);
        }
        for (const auto& [name, text] : fields) {
            auto* field = dialog->findChild<QLineEdit*>(name);
            ASSERT_NE(field, nullptr) << name.toStdString();
            field->setText(text);
        }
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

TEST(QtRamDialogs, FieldsShowTheChosenFilesHeaderAndOkAsksForTheBlock) {
    // The names are out of order on purpose for the sorting check, and PROG.RAM alone has a
    // header, at 0x0200 with length 0x0100.
    RamDialogFiles files;
    files.names = {"B.RAM", "PROG.RAM", "A.RAM"};
    files.headerFields = [](const std::string& name) {
        return name == "PROG.RAM" ? HeaderFieldsFor(0x0200, 0x0100) : HeaderFields{};
    };

    // Save: a typed name wins; cancelling after picking a file still makes it the one offered.
    std::string ramFileName;
    FillNextDialog({{"newFileName", "prog.x"}, {"address", "0x0200"}, {"length", "0x0100"}}, true);
    const auto save = RunRamSaveDialog(nullptr, files, ramFileName);
    ASSERT_TRUE(save);
    // The typed extension is replaced: "prog.x" comes back as "prog.ram".
    EXPECT_EQ(save->name, "prog.ram");
    EXPECT_EQ(save->address, 0x0200);
    EXPECT_EQ(save->length, 0x0100);
    FillNextDialog({}, false, QStringLiteral("PROG.RAM"));
    // Cancelling returns no request, yet `ramFileName` takes the picked name. The load dialog
    // below starts from that same string.
    EXPECT_FALSE(RunRamSaveDialog(nullptr, files, ramFileName));
    EXPECT_EQ(ramFileName, "PROG.RAM");

    // Load: the list is sorted, PROG.RAM is offered with its header, and the fields can move it.
    std::string shownAddress;
    QTimer::singleShot(0, [&shownAddress] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileList"));
        EXPECT_EQ(list->itemText(0), "A.RAM");
        EXPECT_EQ(list->currentText(), "PROG.RAM");
        // Read before the next line replaces it, so the address from the header and the edited one
        // can both be checked.
        shownAddress = dialog->findChild<QLineEdit*>(QStringLiteral("address"))->text().toStdString();
        dialog->findChild<QLineEdit*>(QStringLiteral("address"))->setText(QStringLiteral("0x0400"));
        dialog->accept();
    });
    const auto load = RunRamLoadDialog(nullptr, files, ramFileName);
    EXPECT_EQ(shownAddress, "0x0200");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->name, "PROG.RAM");
    EXPECT_EQ(load->address, std::optional<std::uint16_t>(0x0400));
    // The length field was left alone, so the header's value comes through beside the moved
    // address.
    EXPECT_EQ(load->length, 0x0100);
}

TEST(QtRamDialogs, BrowseChoosesAProgramFileOutsideTheList) {
    TemporaryFolder folder;
    folder.Write("far.hex", ":00000001FF\n");
    RamDialogFiles files;
    files.names = {"PROG.RAM"};
    std::string ramFileName;
    // Two dialogs nest here, so the timers do too: the outer callback runs in the load dialog's
    // event loop, the inner one in the file chooser's.
    QTimer::singleShot(0, [&folder] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* browse = dialog->findChild<QPushButton*>(QStringLiteral("browse"));
        ASSERT_NE(browse, nullptr);
        // The file chooser opens on the click; it is answered once it is up.
        QTimer::singleShot(0, [&folder] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            chooser->selectFile(QString::fromStdString(folder.File("far.hex")));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the chooser's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
        });
        // Blocks until the chooser is answered. Nothing presses OK in the load dialog afterwards:
        // choosing a file by browsing has to finish that dialog as well.
        browse->click();
    });
    const auto load = RunRamLoadDialog(nullptr, files, ramFileName);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->browsedPath, folder.File("far.hex"));
}

TEST(QtLoadAddress, AskedUntilAnAddressOrCancel) {
    std::vector<std::string> prompts;
    // Plays the user for one AskLoadAddress call and records the prompts it sees. An empty list
    // cancels, one entry is typed and accepted, and a second entry answers the repeated question;
    // further entries would go unused.
    const auto answer = [&prompts](std::vector<QString> typed) {
        QTimer::singleShot(0, [&prompts, typed] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            prompts.push_back(dialog->labelText().toStdString());
            if (typed.empty()) return dialog->reject();
            dialog->setTextValue(typed.front());
            // A wrong address asks again: the next answer waits for the dialog to come back.
            if (typed.size() > 1) {
                // Queued before accept() below, so that it fires in the event loop of the dialog
                // that comes back.
                QTimer::singleShot(
                    0, [&prompts, rest = std::vector<QString>(typed.begin() + 1, typed.end())] {
                        auto* again = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                        ASSERT_NE(again, nullptr);
                        prompts.push_back(again->labelText().toStdString());
                        again->setTextValue(rest.front());
                        again->accept();
                    });
            }
            dialog->accept();
        });
    };
    // "12345" has five hexadecimal digits and exceeds FFFF, so it is refused; "$0800" is accepted
    // with its dollar sign and gives 0x0800.
    answer({QStringLiteral("12345"), QStringLiteral("$0800")});
    EXPECT_EQ(AskLoadAddress(nullptr, "/tmp/code.bin"), std::optional<std::uint16_t>(0x0800));
    // Two prompts prove that the question was repeated once. The second quotes the refused text,
    // and both name the file without its folder.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "code.bin holds bare bytes. Load them at (hexadecimal):");
    EXPECT_EQ(prompts[1], "12345 is not an address from 0 to FFFF. Load code.bin at (hexadecimal):");
    answer({});
    EXPECT_EQ(AskLoadAddress(nullptr, "/tmp/code.bin"), std::nullopt);
}

} // namespace
} // namespace corvel::test
