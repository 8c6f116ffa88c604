// The tray icon, its menu and the global hotkey as the main window uses them, offscreen.

#include "forms/OVConfig.h"
#include "forms/forms_test_support.h"
#include "forms/newProjectDlgUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace orvanta {
namespace {

using test::projectList;
using test::trayItem;

constexpr const char* twoProjects = "Report\r\n36000 5400 3\r\nClient\r\n3600 1800 1\r\n";

struct TrayTest : ::testing::Test, test::WindowFixture {};

TEST_F(TrayTest, MenuItemsInOrder) {
    start(twoProjects);
    ASSERT_TRUE(tray.added);
    ASSERT_NE(tray.menu, nullptr);
    QStringList captions;
    for (const QAction* action : tray.menu->actions()) {
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isVisible());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(captions.join('|'), "S&tart/Stop|&Show/Hide|S&ettings|H&istory|-|About|&Help|E&xit");
    EXPECT_EQ(tray.menu->defaultAction(), nullptr);
    EXPECT_EQ(tray.menu->parentWidget(), nullptr); // usable while a dialog holds up the window
}

TEST_F(TrayTest, MenuCommands) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=1\r\nDisplayFormOnLoad=0\r\n");
    ASSERT_FALSE(w.isVisible());
    trayItem(tray, "Start1")->trigger();
    EXPECT_TRUE(w.session().logging());
    EXPECT_TRUE(tray.logging);
    clock.advance(3000);
    trayItem(tray, "Start1")->trigger();
    EXPECT_FALSE(tray.logging);
    EXPECT_EQ(w.projects()[1].used, 1803);
    trayItem(tray, "ShowHide1")->trigger();
    EXPECT_TRUE(w.isVisible());
    trayItem(tray, "ShowHide1")->trigger();
    EXPECT_FALSE(w.isVisible());
    trayItem(tray, "About1")->trigger();
    EXPECT_EQ(boxes.messages.size(), 1u);
    trayItem(tray, "Help1")->trigger();
    EXPECT_EQ(opener.help, 1);
    test::whenModalOpens([](QWidget& d) { d.close(); });
    trayItem(tray, "Configuration1")->trigger();
    EXPECT_FALSE(w.ending());
    trayItem(tray, "Exit1")->trigger();
    EXPECT_TRUE(w.ending());
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    w.FormDestroy();
    EXPECT_FALSE(tray.added); // removed at the end
}

TEST_F(TrayTest, PictureFollowsTheSession) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    EXPECT_FALSE(tray.logging);
    const int refreshes = tray.refreshes;
    w.StartStopExecute();
    EXPECT_TRUE(tray.logging);
    w.updateInfoLabels();
    EXPECT_GT(tray.refreshes, refreshes);
    w.StartStopExecute();
    EXPECT_FALSE(tray.logging);
}

TEST_F(TrayTest, IconComesFirstAndBringsTheWindowAfterAFailedStart) {
    test::writeFile(dir / "orvanta", "in the way");
    make();
    window->FormCreate();
    EXPECT_TRUE(tray.added);
    EXPECT_FALSE(window->isVisible());
    tray.show(); // a double-click on the icon
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowStaysReachable) {
    struct Case {
        const char* name;
        const char* data;
        const char* config;
    };
    for (const Case& c : {Case{"hidden by the settings", twoProjects, "[Main]\r\nDisplayFormOnLoad=0\r\n"},
                          Case{"failed start-up", "A\r\nx 0 0\r\n", nullptr}}) {
        test::WindowFixture f;
        f.tray.availableNow = false;
        TMainOVForm& w = f.start(c.data, c.config);
        EXPECT_TRUE(w.isVisible()) << c.name;
        w.close();
        EXPECT_TRUE(w.isVisible()) << c.name;
        EXPECT_TRUE(w.isMinimized()) << c.name;
        f.tray.availableNow = true; // a tray host appears: closing hides again
        w.showInFront();
        EXPECT_FALSE(w.isMinimized());
        w.close();
        EXPECT_FALSE(w.isVisible()) << c.name;
    }
}

TEST_F(TrayTest, MenuWorksWhileADialogIsOpen) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    test::whenModalOpens([&](QWidget& d) {
        trayItem(tray, "Start1")->trigger(); // a session starts from the tray
        EXPECT_TRUE(w.session().logging());
        trayItem(tray, "Configuration1")->trigger(); // the settings dialog opens over the new-project dialog
        static_cast<TnewProjectDlg&>(d).close();
    });
    test::whenModalOpens(
        [&](QWidget& d) {
            auto& settings = *qobject_cast<TConfigForm*>(&d);
            settings.CtrlChk->click();
            trayItem(tray, "Configuration1")
                ->trigger(); // a second request: the open one comes forward, nothing else
            EXPECT_TRUE(settings.CtrlChk->isChecked());
            trayItem(tray, "Exit1")->trigger(); // cancels the open dialog and ends
        },
        50);
    w.newProjectExecute();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(w.ending());
    EXPECT_EQ(w.settings().hotkeyShifts, 5);
}

TEST_F(TrayTest, HotkeyShowsAndHides) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nDisplayFormOnLoad=0\r\n");
    EXPECT_EQ(hotkey.calls, std::vector<std::string>{"register 5 84"});
    hotkey.press();
    QTest::qWait(20); // the press is handled once the event loop runs
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(projectList(w)->hasFocus());
    hotkey.press();
    QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
    w.FormDestroy();
    EXPECT_EQ(hotkey.calls.back(), "unregister");
    EXPECT_FALSE(hotkey.held);
}

TEST_F(TrayTest, HotkeyOnAnInactiveWindowBringsItForward) {
    TMainOVForm& w = start(twoProjects);
    ASSERT_TRUE(w.isVisible());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    hotkey.press();
    QTest::qWait(20);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Each way of asking for the window while a dialog or box of the program is open: the open one comes
// to the front with the keyboard, the window behind it is shown but not activated.
TEST_F(TrayTest, AskingForTheWindowBringsTheOpenDialogForward) {
    struct Way {
        const char* name;
        std::function<void(TMainOVForm&)> ask;
    };
    const std::vector<Way> ways{{"tray icon", [&](TMainOVForm&) { tray.show(); }},
                                {"hotkey", [&](TMainOVForm&) { hotkey.press(); }},
                                {"second start", [&](TMainOVForm&) { emit keeper->showRequested(); }},
                                {"Show/Hide on the hidden window", [&](TMainOVForm& w) {
                                     w.hide();
                                     trayItem(tray, "ShowHide1")->trigger();
                                 }}};
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    for (const Way& way : ways) {
        QWidget other; // the user went on elsewhere
        bool checked = false;
        test::whenModalOpens([&](QWidget& dialog) {
            other.show();
            other.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
            way.ask(w);
            QTest::qWait(20);
            EXPECT_TRUE(w.isVisible()) << way.name;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog)) << way.name;
            EXPECT_EQ(QApplication::activeWindow(), &dialog) << way.name;
            checked = true;
            dialog.close();
        });
        w.Configuration1Click();
        EXPECT_TRUE(checked) << way.name;
    }
}

TEST_F(TrayTest, SettingsAskedForAgainWhileMinimisedComeBack) {
    TMainOVForm& w = start(twoProjects);
    test::whenModalOpens([&](QWidget& d) {
        auto& settings = *qobject_cast<TConfigForm*>(&d);
        settings.CtrlChk->click(); // a pending choice
        settings.showMinimized();
        trayItem(tray, "Configuration1")->trigger();
        EXPECT_FALSE(settings.isMinimized());
        EXPECT_TRUE(settings.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&settings));
        EXPECT_TRUE(settings.CtrlChk->isChecked());
        settings.close();
    });
    w.Configuration1Click();
}

TEST_F(TrayTest, BroughtForwardOnTheUsersWorkspace) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nDisplayFormOnLoad=0\r\n");
    for (const auto& ask : std::vector<std::function<void()>>{[&] { tray.show(); }, [&] { hotkey.press(); },
                                                              [&] { emit keeper->showRequested(); }}) {
        windows.movedHere.clear();
        w.hide();
        ask();
        QTest::qWait(20);
        EXPECT_EQ(windows.movedHere, std::vector<QWidget*>{&w});
    }
}

// Without a notification area nothing could bring a hidden window back: every way of putting it away
// minimises it, and the tray menu, with Exit, opens on the window itself.
TEST_F(TrayTest, WithoutANotificationAreaTheWindowIsNeverHidden) {
    tray.availableNow = false;
    TMainOVForm& w = start(twoProjects);
    for (const auto& putAway : std::vector<std::function<void()>>{
             [&] { hotkey.press(); }, [&] { trayItem(tray, "ShowHide1")->trigger(); }, [&] { w.close(); }}) {
        w.showInFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        putAway();
        QTest::qWait(20);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isMinimized());
    }

    w.showInFront();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&w, &menuKey);
    EXPECT_EQ(QApplication::activePopupWidget(), tray.menu);
    tray.menu->close();

    // Exit from there ends the program: the window is hidden, not minimised, on the way out.
    w.Exit1Click();
    test::settleEnd();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

// (the keyboard's menu opens the tray menu's items there all the same: see access_test.cpp)
TEST_F(TrayTest, WithANotificationAreaTheWindowHasNoMenuOfItsOwn) {
    TMainOVForm& w = start(twoProjects);
    QContextMenuEvent rightButton(QContextMenuEvent::Mouse, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&w, &rightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace orvanta
