// The Qt dialogs bound to their rules, driven with real mouse and key events offscreen.
#include "qt_app.h"
#include "qt_dialogs.h"

#include <QComboBox>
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

ConfigurationValues AuthenticSettings() {
    ConfigurationValues values;
    values.bootRom = "corvel.rom";
    values.emulationSpeed = 10;
    values.serialDevicePaths = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
    return values;
}

QPushButton* ButtonNamed(QWidget& parent, const QString& text) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Answers the next message box with `answer` once it is open.
void AnswerNextBox(QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(answer)->click();
    });
}

TEST(QtConfigurationDialog, AClickOnTheDisabledScaleEnablesItAndMovesTheThumb) {
    ConfigurationDialogRules rules(AuthenticSettings(), {"corvel.rom"});
    ConfigurationDialog dialog(nullptr, rules, nullptr, QStringLiteral("Version test"));
    dialog.show();
    QSlider* scale = dialog.SpeedScale();
    ASSERT_FALSE(scale->isEnabled());
    EXPECT_EQ(dialog.SpeedField()->text(), "1.0 MHz");

    QTest::mouseClick(scale, Qt::LeftButton, Qt::NoModifier, QPoint(scale->width() - 2, scale->height() / 2));
    EXPECT_TRUE(scale->isEnabled());
    EXPECT_TRUE(dialog.CustomRadio()->isChecked());
    EXPECT_GT(scale->value(), 200) << "the thumb follows the click at the scale's right end";
    EXPECT_EQ(dialog.SpeedField()->text().toStdString(), SpeedText(scale->value()));

    QTest::mouseClick(dialog.AuthenticRadio(), Qt::LeftButton);
    EXPECT_EQ(scale->value(), 10);
    EXPECT_FALSE(scale->isEnabled());
    EXPECT_EQ(dialog.SpeedField()->text(), "1.0 MHz");

    QTest::mouseClick(dialog.CustomRadio(), Qt::LeftButton);
    EXPECT_TRUE(scale->isEnabled());
    QTest::keyClick(scale, Qt::Key_End);
    EXPECT_EQ(dialog.SpeedField()->text(), "25.0 MHz");
    dialog.accept();
    ASSERT_TRUE(dialog.Result());
    EXPECT_EQ(dialog.Result()->values.emulationSpeed, 250u);
}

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
    ConfigurationDialog dialog(nullptr, rules, [](std::uint32_t) { return false; }, QStringLiteral("Version test"));
    dialog.show();
    auto* ports = dialog.findChild<QComboBox*>(QStringLiteral("portList"));
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("devicePath"));
    ASSERT_NE(ports, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->isEnabled()) << "no device for None";
    ports->setCurrentIndex(2);
    EXPECT_EQ(path->text(), "/dev/ttyS1");
    path->clear();
    QTest::keyClicks(path, "/dev/pts/4");
    std::string warning;
    QTimer::singleShot(0, [&warning] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        warning = box->text().toStdString();
        box->accept();
    });
    dialog.accept();
    EXPECT_EQ(warning, "You cannot change the serial port while it is in use.");
    ASSERT_TRUE(dialog.Result());
    EXPECT_EQ(dialog.Result()->values.serialPort, 0u);
    EXPECT_EQ(dialog.Result()->values.serialDevicePaths[1], "/dev/pts/4");
}

} // namespace
} // namespace corvel::test
