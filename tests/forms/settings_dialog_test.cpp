// The settings dialog, opened from the main window, offscreen.

#include "forms/OVConfig.h"
#include "forms/forms_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {

void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{Key " << s.hotkeyKey << ", Shifts " << s.hotkeyShifts << ", Enable " << s.hotkeyEnable
        << ", Display " << s.displayFormOnLoad << "}";
}

namespace {

using test::Close;

// What the dialog shows: the ticks, the key's text, and whether "Enable hotkey" can be used.
struct Shown {
    bool alt, ctrl, shift;
    QString key;
    bool enableTicked, enableUsable, startState;
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shownBy(const TConfigForm& d) {
    return {d.AltChk->isChecked(),       d.CtrlChk->isChecked(),     d.ShiftChk->isChecked(),
            d.VKSelect->currentText(),   d.EnableHKChk->isChecked(), d.EnableHKChk->isEnabled(),
            d.startStateChk->isChecked()};
}

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{alt " << s.alt << " ctrl " << s.ctrl << " shift " << s.shift << " key '" << s.key.toStdString()
        << "' enable " << s.enableTicked << (s.enableUsable ? " usable" : " greyed") << " start "
        << s.startState << "}";
}

struct DialogCase {
    const char* name;
    const char* hotkeySection; // the stored [Hotkey] keys
    Shown onOpening;
    std::function<void(TConfigForm&)> change;
    Close close;
    Settings after;
    std::vector<std::string> callsAfterOpening; // hotkey calls once the dialog has closed
    Shown onNextOpening;
};

class SettingsDialog : public ::testing::TestWithParam<DialogCase>, public test::WindowFixture {};

TEST_P(SettingsDialog, EditsTheSettingsOnlyOnOk) {
    const DialogCase& c = GetParam();
    TMainOVForm& w =
        start("A\r\n0 0 0\r\n",
              (std::string("[Hotkey]\r\n") + c.hotkeySection + "[Main]\r\nTop=50\r\nLeft=60\r\n").c_str());
    hotkey.calls.clear();
    Shown opened{};
    QPoint placedAt;
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        opened = shownBy(dialog);
        placedAt = dialog.pos();
        if (c.change) c.change(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape); // does nothing
        ASSERT_TRUE(dialog.isVisible());
        test::closeDialog(dialog, c.close);
    });
    w.Configuration1Click();
    EXPECT_EQ(opened, c.onOpening);
    EXPECT_EQ(placedAt, w.pos() + QPoint(10, 10));
    EXPECT_EQ(w.settings(), c.after);
    EXPECT_EQ(hotkey.calls, c.callsAfterOpening);

    w.hide(); // also hidden, the dialog opens beside the window's place
    Shown reopened{};
    test::whenModalOpens([&](QWidget& d) {
        reopened = shownBy(static_cast<TConfigForm&>(d));
        placedAt = d.pos();
        d.close();
    });
    w.Configuration1Click();
    EXPECT_EQ(reopened, c.onNextOpening);
    EXPECT_EQ(placedAt, w.pos() + QPoint(10, 10));
}

const Shown defaultsShown{true, false, true, "T", true, true, true};

INSTANTIATE_TEST_SUITE_P(EdgeCases, SettingsDialog,
                         ::testing::Values(DialogCase{"DefaultsThenOkWithoutChanges",
                                                      "",
                                                      defaultsShown,
                                                      nullptr,
                                                      Close::Ok,
                                                      {84, 5, true, true},
                                                      {"unregister", "register 5 84"},
                                                      defaultsShown},
                                           DialogCase{"ShiftAloneGreysEnable",
                                                      "",
                                                      defaultsShown,
                                                      [](TConfigForm& d) {
                                                          d.AltChk->click();
                                                          EXPECT_FALSE(d.EnableHKChk->isEnabled());
                                                          EXPECT_TRUE(d.EnableHKChk->isChecked());
                                                      },
                                                      Close::Ok,
                                                      {84, 4, false, true},
                                                      {"unregister"},
                                                      {false, false, true, "T", false, false, true}},
                                           DialogCase{"NoModifierGreysEnable",
                                                      "Shifts=1\r\n",
                                                      {true, false, false, "T", true, true, true},
                                                      [](TConfigForm& d) { d.AltChk->click(); },
                                                      Close::Ok,
                                                      {84, 0, false, true},
                                                      {"unregister"},
                                                      {false, false, false, "T", false, false, true}},
                                           DialogCase{"KeyNotInTheListThenOk",
                                                      "Key=32\r\n",
                                                      {true, false, true, "", true, false, true},
                                                      nullptr,
                                                      Close::Ok,
                                                      {0, 5, false, true},
                                                      {"unregister"},
                                                      {true, false, true, "", false, false, true}},
                                           DialogCase{"KeyNotInTheListThenCancel",
                                                      "Key=32\r\n",
                                                      {true, false, true, "", true, false, true},
                                                      nullptr,
                                                      Close::Cancel,
                                                      {32, 5, true, true},
                                                      {},
                                                      {true, false, true, "", true, false, true}},
                                           DialogCase{"OtherBitsAreNotShown",
                                                      "Shifts=13\r\n",
                                                      {true, false, true, "T", true, true, true},
                                                      nullptr,
                                                      Close::Ok,
                                                      {84, 5, true, true},
                                                      {"unregister", "register 5 84"},
                                                      defaultsShown},
                                           DialogCase{"EverythingChanged",
                                                      "",
                                                      defaultsShown,
                                                      [](TConfigForm& d) {
                                                          d.VKSelect->setCurrentIndex(47);
                                                          d.CtrlChk->click();
                                                          d.ShiftChk->click();
                                                          d.startStateChk->click();
                                                      },
                                                      Close::Ok,
                                                      {0x7B, 3, true, false},
                                                      {"unregister", "register 3 123"},
                                                      {true, true, false, "F12", true, true, false}},
                                           DialogCase{"CloseBoxAfterChangingEverything",
                                                      "",
                                                      defaultsShown,
                                                      [](TConfigForm& d) {
                                                          d.VKSelect->setCurrentIndex(0);
                                                          d.AltChk->click();
                                                          d.CtrlChk->click();
                                                          d.EnableHKChk->click();
                                                          d.startStateChk->click();
                                                      },
                                                      Close::CloseBox,
                                                      {84, 5, true, true},
                                                      {},
                                                      defaultsShown},
                                           DialogCase{"DigitKey",
                                                      "Key=$39\r\nShifts=2\r\nEnable=0\r\n",
                                                      {false, true, false, "9", false, true, true},
                                                      [](TConfigForm& d) { d.EnableHKChk->click(); },
                                                      Close::Ok,
                                                      {0x39, 2, true, true},
                                                      {"register 2 57"},
                                                      {false, true, false, "9", true, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SettingsDialogTest : ::testing::Test, test::WindowFixture {};

TEST_F(SettingsDialogTest, Layout) {
    TMainOVForm& w = start(nullptr);
    TConfigForm& d = *w.configForm();
    EXPECT_EQ(d.windowTitle(), "Orvanta settings");
    EXPECT_EQ(d.minimumSize(), QSize(282, 160));
    EXPECT_EQ(d.maximumSize(), QSize(282, 160));
    struct Place {
        QWidget* widget;
        QRect rect;
        const char* text;
    };
    for (const Place& p :
         {Place{d.GroupBox1, {8, 16, 185, 105}, "Hotkey settings"},
          Place{d.AltChk, {112, 24, 57, 17}, "Alt key"}, Place{d.CtrlChk, {112, 48, 65, 17}, "Ctrl key"},
          Place{d.ShiftChk, {112, 72, 65, 17}, "Shift key"},
          Place{d.EnableHKChk, {8, 72, 97, 17}, "Enable hotkey"}, Place{d.VKSelect, {8, 24, 89, 21}, ""},
          Place{d.OKBtn, {200, 24, 73, 25}, "OK"}, Place{d.CancelBtn, {200, 56, 73, 25}, "Cancel"},
          Place{d.startStateChk, {8, 128, 257, 25}, "Display main dialog when Orvanta is loaded?"}}) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.text;
        if (auto* b = qobject_cast<QAbstractButton*>(p.widget)) {
            EXPECT_EQ(b->text(), p.text);
        }
    }
    for (QCheckBox* inGroup : {d.AltChk, d.CtrlChk, d.ShiftChk, d.EnableHKChk})
        EXPECT_EQ(inGroup->parentWidget(), d.GroupBox1);
    EXPECT_EQ(d.VKSelect->parentWidget(), d.GroupBox1);
    EXPECT_TRUE(d.OKBtn->isDefault());
    ASSERT_EQ(d.VKSelect->count(), 48);
    QStringList keys;
    for (int i = 0; i < 48; ++i) keys << d.VKSelect->itemText(i);
    EXPECT_EQ(keys.join(' '), "0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
                              "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12");
}

TEST_F(SettingsDialogTest, FailingRegistrationAfterOkIsReported) {
    TMainOVForm& w = start(nullptr);
    hotkey.taken = true;
    test::whenModalOpens(
        [](QWidget& d) { QTest::mouseClick(static_cast<TConfigForm&>(d).OKBtn, Qt::LeftButton); });
    w.Configuration1Click();
    EXPECT_EQ(boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
    EXPECT_FALSE(w.hotkeyIsRegistered());
    EXPECT_FALSE(hotkey.held); // the combination that worked before is released too
}

TEST_F(SettingsDialogTest, SecondRequestBringsTheOpenDialogForward) {
    TMainOVForm& w = start(nullptr);
    int opened = 0;
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        ++opened;
        dialog.CtrlChk->click(); // a pending choice
        w.Configuration1Click(); // from the tray menu, while the dialog is open
        EXPECT_TRUE(dialog.CtrlChk->isChecked());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    w.Configuration1Click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.settings().hotkeyShifts, 7);
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(SettingsDialogTest, ConfirmedSettingsAreWrittenEvenWhenStartUpDidNotReadThem) {
    TMainOVForm& w = start("A\r\nx 0 0\r\n", "[Hotkey]\r\nKey=65\r\n");
    ASSERT_EQ(boxes.errors.size(), 1u); // the load failed: the settings were never read
    w.FormDestroy();
    EXPECT_EQ(test::readFile(configFile()), "[Hotkey]\r\nKey=65\r\n");

    test::WindowFixture f;
    TMainOVForm& v = f.start("A\r\nx 0 0\r\n", "[Hotkey]\r\nKey=65\r\n");
    test::whenModalOpens(
        [](QWidget& d) { QTest::mouseClick(static_cast<TConfigForm&>(d).OKBtn, Qt::LeftButton); });
    v.Configuration1Click();
    v.FormDestroy();
    EXPECT_NE(test::readFile(f.configFile()).find("DisplayFormOnLoad=0"), std::string::npos);
}

} // namespace
} // namespace orvanta
