// The settings dialog, opened from the main window, offscreen.

#include "forms/OVConfig.h"
#include "forms/forms_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {

void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{Key " << s.hotkeyKey << ", Shifts " << s.hotkeyShifts << ", Enable " << s.hotkeyEnable
        << ", Display " << s.displayFormOnLoad << ", Idle " << s.idleEnable << " " << s.idleMinutes << "}";
}

namespace {

using test::Close;

// What the dialog shows: the ticks, the key's text, and whether "Enable hotkey" can be used.
struct Shown {
    // Bits of the stored Shifts value: Alt is 1, Ctrl 2 and Shift 4, so alt and shift together
    // stand for 5.
    bool alt, ctrl, shift;
    // Empty when the stored key is not one of the list's entries, as with Key=32.
    QString key;
    // Ticked and usable are kept apart because a greyed box can still carry its tick: Key=32 with
    // the hotkey enabled opens as ticked but not usable.
    bool enableTicked, enableUsable, startState;
    // EXPECT_EQ needs this operator; as it is defaulted, a field added to the struct is compared
    // too.
    friend bool operator==(const Shown&, const Shown&) = default;
};

// The values are matched to the fields by position. Six of the seven are bool, so two swapped
// lines would still compile; keep the order the same as in Shown.
Shown shownBy(const TConfigForm& d) {
    return {d.AltChk->isChecked(),       d.CtrlChk->isChecked(),     d.ShiftChk->isChecked(),
            d.VKSelect->currentText(),   d.EnableHKChk->isChecked(), d.EnableHKChk->isEnabled(),
            d.startStateChk->isChecked()};
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown.
// Without it a mismatch would not be printed in these words.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{alt " << s.alt << " ctrl " << s.ctrl << " shift " << s.shift << " key '" << s.key.toStdString()
        << "' enable " << s.enableTicked << (s.enableUsable ? " usable" : " greyed") << " start "
        << s.startState << "}";
}

// One row of the table: the stored state, what the dialog shows, an action, the way of closing,
// and the outcome seen from the settings, the hotkey calls and a second opening.
struct DialogCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and free of
    // spaces.
    const char* name;
    // Pasted between the [Hotkey] and [Main] headers, so a non-empty text must end with a line
    // break, or [Main] would run on from the last key.
    const char* hotkeySection; // the stored [Hotkey] keys
    Shown onOpening;
    // nullptr means that nothing is touched before closing.
    std::function<void(TConfigForm&)> change;
    Close close;
    // The rows give the first four fields only: key, shifts, enable and display on load. The test
    // fills in the idle pair.
    Settings after;
    std::vector<std::string> callsAfterOpening; // hotkey calls once the dialog has closed
    Shown onNextOpening;
};

class SettingsDialog : public ::testing::TestWithParam<DialogCase>, public test::WindowFixture {};

// Runs two openings: the first applies the row's change and closes its way, the second shows
// whether that change was kept or dropped.
TEST_P(SettingsDialog, EditsTheSettingsOnlyOnOk) {
    const DialogCase& c = GetParam();
    TMainOVForm& w =
        start("A\r\n0 0 0\r\n",
              (std::string("[Hotkey]\r\n") + c.hotkeySection + "[Main]\r\nTop=50\r\nLeft=60\r\n").c_str());
    // Starting may already have claimed the stored hotkey. Forgetting those calls leaves just the
    // ones the dialog causes.
    hotkey.calls.clear();
    Shown opened{};
    QPoint placedAt;
    // The locals are captured by reference and checked after Configuration1Click returns, so they
    // outlive the handler.
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        opened = shownBy(dialog);
        placedAt = dialog.pos();
        if (c.change) c.change(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape); // does nothing
        // A plain QDialog is rejected by Escape, which would end the dialog before the row's own
        // way of closing is tried. A failing ASSERT leaves only this lambda, not the test.
        ASSERT_TRUE(dialog.isVisible());
        test::closeDialog(dialog, c.close);
    });
    w.Configuration1Click();
    EXPECT_EQ(opened, c.onOpening);
    // Compared with the window's actual position, not with the stored Top and Left.
    EXPECT_EQ(placedAt, w.pos() + QPoint(10, 10));
    Settings after = c.after; // the idle setting, untouched here, keeps its defaults
    after.idleEnable = true;
    after.idleMinutes = 15;
    EXPECT_EQ(w.settings(), after);
    // An exact list, so order counts: the old hotkey is released before the new one is claimed.
    // After Cancel or the close box the list is empty, as the hotkey is left alone.
    EXPECT_EQ(hotkey.calls, c.callsAfterOpening);

    w.hide(); // also hidden, the dialog opens beside the window's place
    Shown reopened{};
    test::whenModalOpens([&](QWidget& d) {
        reopened = shownBy(static_cast<TConfigForm&>(d));
        placedAt = d.pos();
        // Closed without OK, so the second opening only looks and changes nothing.
        d.close();
    });
    w.Configuration1Click();
    EXPECT_EQ(reopened, c.onNextOpening);
    EXPECT_EQ(placedAt, w.pos() + QPoint(10, 10));
}

// What an empty [Hotkey] section gives: Alt and Shift (1 + 4 = 5) with T (84), enabled, and the
// main window displayed on load.
const Shown defaultsShown{true, false, true, "T", true, true, true};

// Enable is usable only with Alt or Ctrl ticked and a key from the list; OK with it greyed stores
// the hotkey as off. Shifts=13 is 8 + 4 + 1: the 8 has no box, so OK stores 5. A key outside the
// list becomes 0 on OK but stays 32 on Cancel. In DigitKey, $39 is hexadecimal, 57, the key 9; the
// hotkey was off, so OK registers "2 57" with no unregister before it.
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
                                                          // Unticks Alt, which the defaults have on. Shift
                                                          // alone is left, 5 - 1 = 4, and that is not enough
                                                          // for a hotkey.
                                                          d.AltChk->click();
                                                          EXPECT_FALSE(d.EnableHKChk->isEnabled());
                                                          // Greying does not clear the tick at once. It is OK
                                                          // that stores Enable as false, so the next opening
                                                          // shows the box unticked.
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
                                                          // The list holds 10 digits, 26 letters and 12
                                                          // function keys, so index 47 is the last one, F12,
                                                          // stored as 0x7B, which is 123 in the register call.
                                                          d.VKSelect->setCurrentIndex(47);
                                                          // Ctrl goes on and, with the next click, Shift goes
                                                          // off; Alt stays. That makes 1 + 2 = 3.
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
                                                          // Has to come before the click on Enable. With Alt
                                                          // gone and only Shift ticked that box is greyed, and
                                                          // click() on a disabled button does nothing; Ctrl
                                                          // makes it usable again.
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

// Pins the dialog's fixed size and the place of its widgets. The dialog exists from the start of
// the window, so it can be measured without being opened.
TEST_F(SettingsDialogTest, Layout) {
    TMainOVForm& w = start(nullptr);
    TConfigForm& d = *w.configForm();
    EXPECT_EQ(d.windowTitle(), "Orvanta settings");
    EXPECT_EQ(d.minimumSize(), QSize(282, 208));
    EXPECT_EQ(d.maximumSize(), QSize(282, 208));
    // The rectangle is relative to the widget's parent. Alt at 112, 24 lies inside the group box
    // at 8, 16, so in the dialog it is at 120, 40.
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
          Place{d.startStateChk, {8, 128, 257, 25}, "Display main dialog when Orvanta is loaded?"},
          Place{d.IdleChk, {8, 160, 153, 21}, "Ask about idle time after"},
          Place{d.IdleMinutes, {164, 160, 53, 21}, ""}, Place{d.IdleMinutesLbl, {222, 160, 52, 21}, ""}}) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.text;
        // The text is compared for check boxes and push buttons. For the group box, the list, the
        // spin box and the label it does not take part in a comparison here.
        if (auto* b = qobject_cast<QAbstractButton*>(p.widget)) {
            EXPECT_EQ(b->text(), p.text);
        }
    }
    // The rectangles checked above mean what they say only with these parents: the same numbers
    // under the dialog itself would be another place.
    for (QCheckBox* inGroup : {d.AltChk, d.CtrlChk, d.ShiftChk, d.EnableHKChk})
        EXPECT_EQ(inGroup->parentWidget(), d.GroupBox1);
    EXPECT_EQ(d.VKSelect->parentWidget(), d.GroupBox1);
    EXPECT_EQ(d.IdleMinutesLbl->text(), "minutes");
    EXPECT_EQ(d.IdleMinutes->minimum(), 1);
    EXPECT_EQ(d.IdleMinutes->maximum(), 240);
    EXPECT_TRUE(d.OKBtn->isDefault());
    // An ASSERT, since the loop below reads exactly 48 entries. Their order matters as well,
    // because the cases above choose keys by index.
    ASSERT_EQ(d.VKSelect->count(), 48);
    QStringList keys;
    for (int i = 0; i < 48; ++i) keys << d.VKSelect->itemText(i);
    EXPECT_EQ(keys.join(' '), "0 1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
                              "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12");
}

TEST_F(SettingsDialogTest, FailingRegistrationAfterOkIsReported) {
    TMainOVForm& w = start(nullptr);
    // Set after the start, so the stored hotkey was claimed normally and only the claim made by OK
    // fails.
    hotkey.taken = true;
    test::whenModalOpens(
        [](QWidget& d) { QTest::mouseClick(static_cast<TConfigForm&>(d).OKBtn, Qt::LeftButton); });
    w.Configuration1Click();
    EXPECT_EQ(boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
    EXPECT_FALSE(w.hotkeyIsRegistered());
    // OK releases the old hotkey before it asks for the new one, so a refusal leaves none, even
    // though the combination did not change.
    EXPECT_FALSE(hotkey.held); // the combination that worked before is released too
}

// The second request is made from inside the handler, while the first call is still waiting for
// the dialog to close. It must return without a second dialog and without loading the stored
// settings over the pending tick.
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
    // The default 5 plus Ctrl, 2: the choice made before the second request has survived it.
    EXPECT_EQ(w.settings().hotkeyShifts, 7);
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(SettingsDialogTest, ConfirmedSettingsAreWrittenEvenWhenStartUpDidNotReadThem) {
    // The x stands where a number belongs, so loading the data fails and start-up stops before it
    // reads ovconf.
    TMainOVForm& w = start("A\r\nx 0 0\r\n", "[Hotkey]\r\nKey=65\r\n");
    ASSERT_EQ(boxes.errors.size(), 1u); // the load failed: the settings were never read
    w.FormDestroy();
    // Closing must leave the file as it was: writing settings that were never read would replace
    // the user's Key=65.
    EXPECT_EQ(test::readFile(configFile()), "[Hotkey]\r\nKey=65\r\n");

    // A second fixture with a fresh window and the same unreadable data, as the first window has
    // been destroyed. This time OK is pressed, and a confirmed choice is written even though the
    // file was not read.
    test::WindowFixture f;
    TMainOVForm& v = f.start("A\r\nx 0 0\r\n", "[Hotkey]\r\nKey=65\r\n");
    test::whenModalOpens(
        [](QWidget& d) { QTest::mouseClick(static_cast<TConfigForm&>(d).OKBtn, Qt::LeftButton); });
    v.Configuration1Click();
    v.FormDestroy();
    // Nothing was clicked but OK. The 0 is the value held when no settings have been read; a
    // normal load without the key shows the box ticked.
    EXPECT_NE(test::readFile(f.configFile()).find("DisplayFormOnLoad=0"), std::string::npos);
}

// The idle row: what it shows on opening, whether the desktop was asked, and what OK leaves in the
// settings and in ovconf.
struct IdleCase {
    const char* name;
    const char* idleSection; // the stored [Idle] keys, "" for none
    bool available;          // whether a source of idle time answers
    // Usable covers the tick box and the minutes together, and the reason line is expected exactly
    // when this is false.
    bool tickedOnOpening, usableOnOpening;
    int minutesOnOpening;
    std::function<void(TConfigForm&)> change;
    bool enableAfter;
    int minutesAfter;
    // The whole section, header included, with its keys in file order.
    const char* idleSectionAfter; // in ovconf after OK; nullptr: no [Idle] section
    int sourcesOpened;            // times the desktop was asked for a source
};

class IdleSetting : public ::testing::TestWithParam<IdleCase>, public test::WindowFixture {};

TEST_P(IdleSetting, ShowsAndKeepsTheChoice) {
    const IdleCase& c = GetParam();
    // Set before the start, so the window cannot meet a desktop in the wrong state.
    idleDesktop.available = c.available;
    // The [Idle] header is written only along with keys, so "" gives a file without the section,
    // not one with an empty section.
    TMainOVForm& w = start("A\r\n0 0 0\r\n", (std::string("[Main]\r\nTop=50\r\nLeft=60\r\n") +
                                              (*c.idleSection ? "[Idle]\r\n" : "") + c.idleSection)
                                                 .c_str());
    bool ticked = false, usable = false, reasonShown = false;
    int minutes = 0;
    QString reason;
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        ticked = dialog.IdleChk->isChecked();
        usable = dialog.IdleChk->isEnabled() && dialog.IdleMinutes->isEnabled();
        // isVisibleTo tells whether the line is hidden in its own right, relative to the dialog.
        reasonShown = dialog.IdleReason->isVisibleTo(&dialog);
        reason = dialog.IdleReason->text();
        minutes = dialog.IdleMinutes->value();
        if (c.change) c.change(dialog);
        test::closeDialog(dialog, Close::Ok);
    });
    w.Configuration1Click();
    EXPECT_EQ(ticked, c.tickedOnOpening);
    EXPECT_EQ(usable, c.usableOnOpening);
    EXPECT_EQ(reasonShown, !c.usableOnOpening);
    if (!c.usableOnOpening) {
        EXPECT_EQ(reason, "No source of idle time answers on this desktop.");
    }
    EXPECT_EQ(minutes, c.minutesOnOpening);
    EXPECT_EQ(w.settings().idleEnable, c.enableAfter);
    EXPECT_EQ(w.settings().idleMinutes, c.minutesAfter);
    // Counted from the start to the end of the dialog. With the setting off and the box untouched
    // it stays 0.
    EXPECT_EQ(idleDesktop.opened, c.sourcesOpened);
    const std::string config = test::readFile(configFile());
    const std::size_t idle = config.find("[Idle]\r\n");
    if (!c.idleSectionAfter) {
        EXPECT_EQ(idle, std::string::npos) << config;
    } else {
        ASSERT_NE(idle, std::string::npos) << config;
        // A section ends where a line break is followed by a bracket. The + 2 keeps that break: in
        // "[Idle]", "Enable=1", "Minutes=30" and then "[Main]", the break is at offset 28, so 30
        // characters are taken. If no section follows, the rest of the file is taken.
        const std::size_t next = config.find("\r\n[", idle);
        EXPECT_EQ(config.substr(idle, next == std::string::npos ? std::string::npos : next + 2 - idle),
                  c.idleSectionAfter);
    }
}

void setMinutes(TConfigForm& d, int minutes) {
    d.IdleMinutes->setValue(minutes);
}

// A changed key is replaced where it stands and a missing one is added at the end. In
// UnknownKeysStay, Minutes goes from 5 to 6 in place, Colour is kept, and Enable, which was
// absent, comes last.
INSTANTIATE_TEST_SUITE_P(
    Idle, IdleSetting,
    ::testing::Values(
        // A file that never had the section keeps none while nothing changes.
        IdleCase{"DefaultsUntouched", "", true, true, true, 15, nullptr, true, 15, nullptr, 1},
        IdleCase{"MinutesChanged", "", true, true, true, 15, [](TConfigForm& d) { setMinutes(d, 30); }, true,
                 30, "[Idle]\r\nEnable=1\r\nMinutes=30\r\n", 1},
        IdleCase{"SwitchedOff", "", true, true, true, 15, [](TConfigForm& d) { d.IdleChk->click(); }, false,
                 15, "[Idle]\r\nEnable=0\r\nMinutes=15\r\n", 1},
        IdleCase{"TypedMinutesStayWithinTheRange", "", true, true, true, 15,
                 [](TConfigForm& d) {
                     // Selected first, so that the typed digits replace the 15 instead of being
                     // added to it.
                     d.IdleMinutes->selectAll();
                     // The top of the range is 240. The spin box takes 9 and 99 but refuses the
                     // third digit, as 999 is too large, so 99 remains.
                     QTest::keyClicks(d.IdleMinutes, "999");
                     // Turns the typed text into the value at once, without waiting for the spin
                     // box to lose the focus.
                     d.IdleMinutes->interpretText();
                 },
                 true, 99, "[Idle]\r\nEnable=1\r\nMinutes=99\r\n", 1},
        // Off: the desktop is not asked until the box is ticked.
        IdleCase{"OffIsShownWithoutAskingTheDesktop", "Enable=0\r\nMinutes=7\r\n", true, false, true, 7,
                 nullptr, false, 7, "[Idle]\r\nEnable=0\r\nMinutes=7\r\n", 0},
        IdleCase{"TickedOnWhereItWorks", "Enable=0\r\n", true, false, true, 15,
                 [](TConfigForm& d) { d.IdleChk->click(); }, true, 15, "[Idle]\r\nEnable=1\r\nMinutes=15\r\n",
                 1},
        IdleCase{"TickedOnWhereNoSourceAnswers", "Enable=0\r\n", false, false, true, 15,
                 [](TConfigForm& d) {
                     // This click is what asks the desktop. No source answers, so the tick is
                     // taken back, the box is greyed and the reason appears; OK then stores
                     // Enable=0.
                     d.IdleChk->click();
                     EXPECT_FALSE(d.IdleChk->isChecked());
                     EXPECT_FALSE(d.IdleChk->isEnabled());
                     EXPECT_TRUE(d.IdleReason->isVisibleTo(&d));
                 },
                 false, 15, "[Idle]\r\nEnable=0\r\nMinutes=15\r\n", 1},
        // On where nothing answers: shown disabled with the reason; the stored choice stays for a desktop
        // where it works.
        IdleCase{"OnWhereNoSourceAnswers", "Enable=1\r\nMinutes=20\r\n", false, false, false, 20, nullptr,
                 true, 20, "[Idle]\r\nEnable=1\r\nMinutes=20\r\n", 1},
        IdleCase{"UnknownKeysStay", "Minutes=5\r\nColour=blue\r\n", true, true, true, 5,
                 [](TConfigForm& d) { setMinutes(d, 6); }, true, 6,
                 "[Idle]\r\nMinutes=6\r\nColour=blue\r\nEnable=1\r\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the desktop made of the hotkey, in a line below the idle row: the keys it assigned, or where no
// hotkey can be claimed, how to do without; never the clash box for the latter.
struct NoteCase {
    const char* name;
    const char* desktopKeys;
    // The text for a desktop without hotkeys; the dialog shows it word for word. Empty where a
    // hotkey can be claimed.
    const char* notHere;
    bool idleAvailable;
    const char* note; // "" for none
    int top;          // the line's top, where shown
};

class HotkeyNote : public ::testing::TestWithParam<NoteCase>, public test::WindowFixture {};

// Serves both as the desktop's answer and as the expected line. It must stay longer than 60
// characters and too wide for one row, as the checks for wrapping and for a growing dialog rely on
// it.
const char* const longWayAround =
    "No global hotkey on this desktop: bind the command \"orvanta toggle-window\" in its keyboard shortcut "
    "settings.";

// Checks for boxes after the start and again after OK, since both ask for the hotkey, and measures
// the line while the dialog is open.
TEST_P(HotkeyNote, ShownBelowTheIdleRowWithoutABox) {
    const NoteCase& c = GetParam();
    hotkey.desktopKeys = c.desktopKeys;
    hotkey.notHere = c.notHere;
    idleDesktop.available = c.idleAvailable;
    TMainOVForm& w = start("A\r\n0 0 0\r\n");
    EXPECT_TRUE(boxes.messages.empty());
    bool shown = false, idleReasonShown = false;
    QString text;
    QRect place, idleReason;
    QSize size;
    int lineSpacing = 0;
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        shown = dialog.HotkeyNote->isVisibleTo(&dialog);
        text = dialog.HotkeyNote->text();
        place = dialog.HotkeyNote->geometry();
        idleReasonShown = dialog.IdleReason->isVisibleTo(&dialog);
        idleReason = dialog.IdleReason->geometry();
        size = dialog.size();
        lineSpacing = dialog.HotkeyNote->fontMetrics().lineSpacing();
        test::closeDialog(dialog, Close::Ok);
    });
    w.Configuration1Click();
    // Brings up waiting notices first; without this, an empty list could just mean that a box had
    // not been shown yet.
    test::showNotices();
    EXPECT_TRUE(boxes.messages.empty()); // confirming asks again, and still no box
    // OK asks for the hotkey again even where the last answer was that there is none.
    EXPECT_EQ(hotkey.calls.back(), "register 5 84");
    EXPECT_EQ(shown, *c.note != 0);
    EXPECT_EQ(text, c.note);
    EXPECT_EQ(idleReasonShown, !c.idleAvailable);
    if (!shown) {
        EXPECT_EQ(size, QSize(282, 208)); // as it always was
        return;
    }
    EXPECT_EQ(place.top(), c.top);
    EXPECT_EQ(place.left(), 8);
    // Leaves the same margin of 8 on the right as on the left.
    EXPECT_LE(place.right(), size.width() - 8);
    EXPECT_LT(place.bottom(), size.height()); // the dialog grew to hold it
    if (idleReasonShown) {
        EXPECT_FALSE(place.intersects(idleReason));
    }
    // Only the long text has to wrap; "Keys the desktop assigned: Ctrl+Alt+T" has 37 characters
    // and may stay on one row.
    if (text.size() > 60) {
        EXPECT_GE(place.height(), 2 * lineSpacing); // wrapped, not cut off
    }
}

// The idle row ends at 160 + 21 = 181 and the line starts at 184. When the reason for missing idle
// time is shown as well, it takes that place and the line moves down by 20 to 204.
INSTANTIATE_TEST_SUITE_P(
    Desktops, HotkeyNote,
    ::testing::Values(NoteCase{"TheProgramsOwnHotkey", "", "", true, "", 0},
                      NoteCase{"KeysTheDesktopAssigned", "Ctrl+Alt+T", "", true,
                               "Keys the desktop assigned: Ctrl+Alt+T", 184},
                      NoteCase{"NoHotkeyOnThisDesktop", "", longWayAround, true, longWayAround, 184},
                      NoteCase{"NoHotkeyAndNoIdleTime", "", longWayAround, false, longWayAround, 204},
                      NoteCase{"KeysBesideTheIdleReason", "Super+O", "", false,
                               "Keys the desktop assigned: Super+O", 204}),
    [](const auto& info) { return std::string(info.param.name); });

struct HotkeyAnswers : ::testing::Test, test::WindowFixture {};

// Sends the desktop's answers while the dialog is open, which must change the line and the height
// at once: no line, a short one, a long one, none again.
TEST_F(HotkeyAnswers, ReachTheOpenDialog) {
    TMainOVForm& w = start(nullptr);
    std::vector<QString> notes;
    std::vector<int> heights;
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        // Records one step in both lists. A hidden line counts as an empty text, which compares
        // equal to "" in the expected list.
        const auto seen = [&] {
            const bool shown = dialog.HotkeyNote->isVisibleTo(&dialog);
            notes.push_back(shown ? dialog.HotkeyNote->text() : QString());
            heights.push_back(dialog.height());
            if (shown) {
                EXPECT_LT(dialog.HotkeyNote->geometry().bottom(), dialog.height());
            }
        };
        seen();
        hotkey.desktopKeys = "Super+O";
        // The argument tells whether the desktop refused. The texts must be set before this call,
        // as the dialog has taken them in by the time it returns.
        hotkey.answer(false);
        seen();
        // Cleared so that only one of the two texts is set when the next answer arrives.
        hotkey.desktopKeys.clear();
        hotkey.notHere = longWayAround;
        hotkey.answer(false);
        seen();
        hotkey.notHere.clear();
        hotkey.answer(false);
        seen();
        test::closeDialog(dialog, Close::Cancel);
    });
    w.Configuration1Click();
    EXPECT_EQ(notes, (std::vector<QString>{"", "Keys the desktop assigned: Super+O", longWayAround, ""}));
    // An ASSERT, because the four heights are read by index below.
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[0], 208);
    EXPECT_EQ(heights[1], 208);        // one row fits below the idle row
    EXPECT_GT(heights[2], heights[1]); // the longer line takes more rows: the dialog grows
    EXPECT_EQ(heights[3], 208);        // and shrinks back
    EXPECT_TRUE(boxes.messages.empty());
}

// Follows a claim the desktop answers only later: first it is granted, then refused. Only the
// refusal may bring up the box, and not before the answer's handler has returned.
TEST_F(HotkeyAnswers, ALaterRefusalIsTheClashBox) {
    TMainOVForm& w = start(nullptr);
    EXPECT_TRUE(w.hotkeyIsRegistered()); // asked for: the desktop has not answered yet
    hotkey.answer(false);                // bound
    test::showNotices();
    EXPECT_TRUE(boxes.messages.empty());
    hotkey.answer(true);
    EXPECT_TRUE(boxes.messages.empty()); // not from inside the answer's handler
    // The refusal was only noted while the answer was handled; here the waiting notice is shown.
    test::showNotices();
    EXPECT_EQ(boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
}

} // namespace
} // namespace orvanta
