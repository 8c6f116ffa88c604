// Start-up, shutdown and the ways out, offscreen.

#include "forms/OVConfig.h"
#include "forms/forms_test_support.h"
#include "forms/newProjectDlgUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvanta {
namespace {

using test::settleEnd;

using test::label;
using test::projectList;
using test::rowText;

using test::readFile;

// A record is two lines, the title and then three numbers. A booked session adds its whole seconds
// to the second number and one to the third, so five seconds on Client turn "3600 1800 1" into
// "3600 1805 2".
constexpr const char* twoProjects = "Report\r\n36000 5400 3\r\nClient\r\n3600 1800 1\r\n";
// The whole settings file as a first run writes it, compared byte for byte, so the order of
// sections and keys and the CRLF ends count. The row -1 stands for no selection.
constexpr const char* defaultsAt20 = "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n"
                                     "[Main]\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\nselected=-1\r\n";

// After an end was requested without an event loop of its own running, lets Qt forget the request,
// as the program's own loop does.
struct StartupTest : ::testing::Test, test::WindowFixture {};

TEST_F(StartupTest, FirstStartWithoutAFolder) {
    make();
    window->FormCreate();
    EXPECT_TRUE(test::listFolder(folder()).empty()); // made, still empty
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    // The mask drops the file type bits that stat puts into st_mode, leaving the permissions: the
    // owner has full access, group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(20, 20));
    EXPECT_EQ(hotkey.calls, std::vector<std::string>{"register 5 84"}); // Alt+Shift+T
    EXPECT_TRUE(window->hotkeyIsRegistered());
    EXPECT_EQ(label(*window, "tempInfo")->text(), "No project selected.");
    window->hide();
    window->FormDestroy();
    EXPECT_EQ(readFile(dataFile()), "");
    EXPECT_EQ(readFile(configFile()), defaultsAt20);
    EXPECT_EQ(hotkey.calls.back(), "unregister");
    EXPECT_TRUE(boxes.errors.empty());
}

// The bad number stands in the second record, so Report is complete when reading stops and Client
// is not. The test follows both halves: what was read stays usable, and the file as it was
// survives under another name.
TEST_F(StartupTest, DamagedDataFile) {
    const std::string damaged = "Report\r\n36000 5400 3\r\nClient\r\nseven 1800 1\r\n";
    TMainOVForm& w = start(damaged.c_str(), "[Main]\r\nselected=0\r\n");
    EXPECT_EQ(boxes.errors, std::vector<QString>{"Invalid numeric input."});
    // Then, before anything replaces the file, where it went.
    std::vector<std::string> keptAtOnce;
    // The folder is searched before FormDestroy, because the shutdown writes ov.data anew from the
    // one record that was loaded. rfind with position 0 tests for the prefix.
    for (const std::string& name : test::listFolder(folder()))
        if (name.rfind("ov.data.damaged-", 0) == 0) keptAtOnce.push_back(name);
    ASSERT_EQ(keptAtOnce.size(), 1u);
    const QString where = QString::fromStdString("The file as it was is kept as " + keptAtOnce[0] + ".");
    // The fixture also files each box by its kind; this list alone proves the order, the error
    // first and then the place of the kept file.
    EXPECT_EQ(boxes.shown, (std::vector<QString>{"Invalid numeric input.", where}));
    EXPECT_EQ(boxes.messages, std::vector<QString>{where}); // a plain box
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(hotkey.calls.empty());
    EXPECT_EQ(projectList(w)->count(), 1); // the records read before the damage, each with its row
    EXPECT_EQ(w.selectedRow(), 0);         // the last row loaded; the stored row was never read
    // The label still has the text "tempInfo" because start-up stopped before it filled the label
    // in; a completed first start shows "No project selected." there.
    EXPECT_EQ(label(w, "tempInfo")->text(), "tempInfo");
    w.FormDestroy();
    // Client is now gone from ov.data, so the kept file checked below holds its remaining copy.
    // One kept file at the end also shows that the shutdown made no second one.
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 5400 3\r\n");
    EXPECT_EQ(readFile(configFile()), "[Main]\r\nselected=0\r\n"); // settings never read: left alone
    std::vector<std::string> kept;
    for (const std::string& name : test::listFolder(folder()))
        if (name.rfind("ov.data.damaged-", 0) == 0) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(folder() + "/" + kept[0]), damaged);
}

TEST_F(StartupTest, DamagedDataFileDuringAnEndFromOutside) {
    std::filesystem::create_directories(folder());
    test::writeFile(dataFile(), "Report\r\nlots 0 0\r\n");
    // make() builds the window without running start-up, which leaves room to place the end
    // request before FormCreate.
    TMainOVForm& w = make();
    w.endProgram(EndRequest::Signal); // came while start-up ran
    // With an end from outside already requested, both notices go to standard error in place of
    // boxes, so the capture spans FormCreate.
    testing::internal::CaptureStderr();
    w.FormCreate();
    const std::string printed = testing::internal::GetCapturedStderr();
    settleEnd();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_NE(printed.find(
                  "Orvanta: Invalid numeric input.\nOrvanta: The file as it was is kept as ov.data.damaged-"),
              std::string::npos)
        << printed;
    w.FormDestroy();
}

TEST_F(StartupTest, TitleOfMillionsOfBytesIsShownByItsHead) {
    const std::string huge(10'000'000, 'T');
    const std::string data = huge + "\r\n0 0 0\r\nSmall\r\n0 0 0\r\n";
    TMainOVForm& w = start(data.c_str(), "[Main]\r\nselected=0\r\n");
    // Rows, label and delete question show the first 256 characters of the title. The "(Active) "
    // mark is put in front of that head and does not count towards it, so the active row has 265
    // characters.
    const QString head(256, 'T');
    EXPECT_EQ(rowText(w, 0), head);
    EXPECT_EQ(label(w, "tempInfo")->text(), head);
    w.StartStopExecute();
    EXPECT_EQ(rowText(w, 0), "(Active) " + head);
    w.StartStopExecute();
    EXPECT_EQ(rowText(w, 0), head);
    // Queues a refusal for the delete question, so both projects are still there for the final
    // file check.
    boxes.answers.push_back(false);
    w.deleteBtnClick();
    EXPECT_EQ(boxes.confirmations, std::vector<QString>{"Delete " + titleForBox(head)});
    w.FormDestroy();
    // The session was started and stopped without moving the clock: no seconds are added, but it
    // counts as a session, hence "0 0 1".
    EXPECT_EQ(readFile(dataFile()), huge + "\r\n0 0 1\r\nSmall\r\n0 0 0\r\n"); // stored whole
}

// A plain file takes the name that the data folder needs. Start-up reports this once, shows no
// window, and the later steps must leave that file as it is.
TEST_F(StartupTest, FolderThatCannotBeMade) {
    test::writeFile(dir / "orvanta", "in the way");
    make();
    window->FormCreate();
    EXPECT_EQ(boxes.errors, std::vector<QString>{"I/O error 183."});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->fileNames().configFile, "");
    // The data file name is here the very path of the file in the way, so a shutdown that wrote
    // the table would replace its content. The check after FormDestroy would show that.
    EXPECT_EQ(window->fileNames().dataFile, dir / "orvanta");
    // Settings confirmed in this run are still not written without the data folder.
    test::whenModalOpens([](QWidget& d) { static_cast<TConfigForm&>(d).OKBtnClick(); });
    window->Configuration1Click();
    window->FormDestroy();
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"orvanta"});
    EXPECT_EQ(readFile(dir / "orvanta"), "in the way");
    EXPECT_EQ(boxes.errors.size(), 1u);
}

TEST_F(StartupTest, DataFileThatCannotBeWrittenAtTheEnd) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=1\r\n");
    w.StartStopExecute();
    clock.advance(5000);
    ::chmod(dataFile().c_str(), 0444);
    // The session is still running here, so the shutdown itself has to stop and book it: 1800 + 5
    // seconds and 1 + 1 sessions, in memory even though the data file refuses the write.
    w.FormDestroy();
    EXPECT_EQ(boxes.errors, std::vector<QString>{"File access denied."});
    EXPECT_EQ(readFile(dataFile()), twoProjects);
    // The later steps still ran: the session was booked and the settings written.
    EXPECT_EQ(w.projects()[1], (projectDef{"Client", 3600, 1805, 2}));
    // The stored key keeps its place, missing keys are added behind it, and the missing [Hotkey]
    // section follows. That is why the order differs from defaultsAt20, which starts from no
    // settings.
    EXPECT_EQ(readFile(configFile()), "[Main]\r\nselected=1\r\nDisplayFormOnLoad=1\r\nTop=20\r\nLeft=20\r\n"
                                      "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n");
    EXPECT_TRUE(hotkey.calls.back() == "unregister");
}

TEST_F(StartupTest, EveryShutdownStepReportsItsOwnFailure) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    ::chmod(dataFile().c_str(), 0444);
    ::chmod(configFile().c_str(), 0444);
    w.FormDestroy();
    // Both reports come from one shutdown, the data file's first: a failure there must not keep
    // the settings step from being tried.
    EXPECT_EQ(boxes.errors,
              (std::vector<QString>{"File access denied.",
                                    QString::fromStdString("Unable to write to " + configFile() + ".")}));
    w.FormDestroy(); // a second run does nothing
    EXPECT_EQ(boxes.errors.size(), 2u);
}

TEST_F(StartupTest, HotkeyRegistration) {
    TMainOVForm& off = start(twoProjects, "[Hotkey]\r\nEnable=0\r\n");
    EXPECT_TRUE(hotkey.calls.empty());
    EXPECT_TRUE(boxes.messages.empty());
    // Nothing was registered, so the shutdown must not release anything either; the list of calls
    // stays empty.
    off.FormDestroy();
    EXPECT_TRUE(hotkey.calls.empty());

    test::WindowFixture taken;
    taken.hotkey.taken = true;
    TMainOVForm& w = taken.start(twoProjects, "[Hotkey]\r\nShifts=8\r\nKey=112\r\n");
    EXPECT_EQ(taken.hotkey.calls, std::vector<std::string>{"register 8 112"}); // as read, no range test
    // A refused hotkey is reported as a plain message, not as an error, and start-up carries on.
    EXPECT_EQ(taken.boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
    EXPECT_FALSE(w.hotkeyIsRegistered());
    EXPECT_TRUE(w.isVisible()); // start-up goes on
    w.FormDestroy();
    EXPECT_EQ(taken.hotkey.calls.size(), 1u); // nothing held, nothing released
}

// The boxes of the start-up come before the main window and the application have their icons: each has
// the stopwatch of its own, in the widget and in the window that the desktop is given.
TEST_F(StartupTest, BoxesOfTheStartUpHaveTheStopwatch) {
    struct Case {
        const char* name;
        std::string data;
        bool hotkeyTaken;
        std::vector<QString> boxes; // each box's text, up to its first "…"
    };
    const QString clash = "Unable to assign hotkey, it may clash with another application.";
    const Case cases[] = {
        {"hotkey taken", twoProjects, true, {clash}},
        {"damaged data file",
         "Report\r\nseven 0 0\r\n",
         false,
         {"Invalid numeric input.", "The file as it was is kept as ov.data.damaged-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A widget without an icon of its own reports the application's, which is shared by the
        // whole process. One left by an earlier test or case would make the checks below pass for
        // the wrong reason.
        QApplication::setWindowIcon(QIcon()); // as in the program until its main window is shown
        test::WindowFixture f;
        QtMessageBoxes realBoxes;
        std::filesystem::create_directories(f.folder());
        test::writeFile(f.dataFile(), c.data);
        f.hotkey.taken = c.hotkeyTaken;
        // The window is built by hand because it needs the real boxes instead of the fixture's
        // recording ones. Keeper and monitor are declared before it so that they are destroyed
        // after it.
        DataKeeper keeper(f.dir.path());
        IdleMonitor idleMonitor(f.idleDesktop, f.clock);
        TMainOVForm w(
            {keeper, f.clock, f.texts, realBoxes, f.opener, f.tray, f.hotkey, f.windows, idleMonitor});
        realBoxes.setMainWindow(&w);
        struct Opened {
            QString text;
            bool widgetIcon, windowIcon, drawn;
        };
        std::vector<Opened> opened;
        // FormCreate does not return while a box is open, so the answer must come from inside the
        // box's own event loop. The timer repeats because the damaged file brings two boxes, one
        // after the other.
        QTimer answer; // answers each box with OK once it is up
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick may fall between two boxes or before one is on screen; it is skipped and the
            // next one looks again.
            if (!box || !box->isVisible()) return;
            const QIcon icon = box->windowIcon();
            // Recorded before the click, while the native window still exists. The pixmap test
            // goes beyond isNull on the icon: it must really yield a picture at 16 by 16.
            opened.push_back({box->text(), !icon.isNull(),
                              box->windowHandle() && !box->windowHandle()->icon().isNull(),
                              !icon.pixmap(16, 16).isNull()});
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        w.FormCreate();
        answer.stop();
        // Stops here on a different number of boxes, since the loop below uses the same index for
        // both lists.
        ASSERT_EQ(opened.size(), c.boxes.size());
        for (std::size_t i = 0; i < opened.size(); ++i) {
            EXPECT_TRUE(opened[i].text.startsWith(c.boxes[i])) << opened[i].text.toStdString();
            EXPECT_TRUE(opened[i].widgetIcon) << i;
            EXPECT_TRUE(opened[i].windowIcon) << i;
            EXPECT_TRUE(opened[i].drawn) << i;
        }
        w.hide();
        w.FormDestroy();
    }
}

TEST_F(StartupTest, WindowPlaceFromTheSettings) {
    struct Case {
        const char* config;
        QPoint expected;
        const char* writtenBack;
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A place partly off the screen is kept, such as (-300, -100), but one wholly outside gives
    // way to the default. Both coordinates fall back together: Top=100 with Left=2147483500
    // becomes 20 and 20. There, any width above 147 would push the right edge past 2147483647.
    for (const Case& c :
         {Case{"[Main]\r\nTop=100\r\nLeft=150\r\n", {150, 100}, "Top=100\r\nLeft=150\r\n"},
          Case{"[Main]\r\nTop=-100\r\nLeft=-300\r\n", {-300, -100}, "Top=-100\r\nLeft=-300\r\n"},
          Case{"[Main]\r\nTop=-2000\r\nLeft=150\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"},
          Case{"[Main]\r\nTop=$10\r\nLeft=99999\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"},
          // At the ends of the int range a window's far edge must not wrap round onto the screen.
          Case{"[Main]\r\nTop=2147483647\r\nLeft=20\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"},
          Case{"[Main]\r\nTop=100\r\nLeft=2147483500\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"},
          Case{"[Main]\r\nTop=100\r\nLeft=-2147483648\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"},
          Case{"[Main]\r\nTop=-2147483648\r\nLeft=100\r\n", {20, 20}, "Top=20\r\nLeft=20\r\n"}}) {
        test::WindowFixture f;
        TMainOVForm& w = f.start(twoProjects, c.config);
        // The default place is counted from the primary screen's corner, stored places are
        // absolute, so the corner is added for the default alone.
        EXPECT_EQ(w.pos(), c.expected + (c.expected == QPoint(20, 20) ? screen.topLeft() : QPoint()))
            << c.config;
        w.hide(); // a hidden window keeps its place
        w.FormDestroy();
        // The place in use is what gets written, so a rejected one is replaced in the settings
        // too.
        EXPECT_NE(readFile(f.configFile()).find(c.writtenBack), std::string::npos)
            << readFile(f.configFile());
    }
}

TEST_F(StartupTest, SelectedRowOnlyAsStored) {
    struct Case {
        const char* selected;
        int row;
    };
    // Two projects make 0 and 1 the valid rows. Anything else, whether too high, negative or not a
    // number, selects nothing and is written back as -1: "2" is not pulled down to the last row.
    for (const Case c :
         {Case{"0", 0}, Case{"1", 1}, Case{"-1", -1}, Case{"2", -1}, Case{"-5", -1}, Case{"x", -1}}) {
        test::WindowFixture f;
        TMainOVForm& w =
            f.start(twoProjects, (std::string("[Main]\r\nselected=") + c.selected + "\r\n").c_str());
        EXPECT_EQ(w.selectedRow(), c.row) << c.selected;
        w.FormDestroy();
        EXPECT_NE(readFile(f.configFile()).find("selected=" + std::to_string(c.row) + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(StartupTest, ClosingHidesAndNeverEnds) {
    TMainOVForm& w = start(twoProjects);
    ASSERT_TRUE(w.isVisible());
    // Closing hides here because the fixture offers a notification area; without one the window
    // would be minimised instead.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ending());
    bool canClose = true;
    w.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
}

// The end requested while a box is open closes it as cancelled; the shutdown then writes both files.
TEST_F(StartupTest, EndWhileTheNewProjectDialogIsOpen) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    w.StartStopExecute();
    clock.advance(2500);
    // Set up before the dialog is asked for, since newProjectExecute returns only after the dialog
    // has closed; the callback runs while it is open.
    test::whenModalOpens([&](QWidget& d) {
        // A title is typed so that a dialog wrongly taken as accepted would show up as a third
        // project.
        static_cast<TnewProjectDlg&>(d).titleEdt->setText("Never added");
        w.endProgram(EndRequest::Signal);
    });
    w.newProjectExecute();
    settleEnd();
    EXPECT_FALSE(w.newProjectDlg()->isVisible());
    EXPECT_EQ(w.projects().size(), 2u);
    w.FormDestroy();
    // The 2500 ms of the running session count as two whole seconds: 5400 + 2 = 5402, and 3 + 1
    // sessions.
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 5402 4\r\nClient\r\n3600 1800 1\r\n");
    EXPECT_NE(readFile(configFile()).find("selected=0"), std::string::npos);
}

TEST_F(StartupTest, EndWhileTheSettingsDialogIsOpen) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=0\r\n");
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        // Both boxes are changed from their stored state, so a dialog taken as confirmed would
        // alter Shifts and DisplayFormOnLoad in the settings and in the file.
        dialog.CtrlChk->setChecked(true);
        dialog.startStateChk->setChecked(false);
        w.endProgram(EndRequest::Exit);
    });
    w.Configuration1Click();
    settleEnd();
    EXPECT_EQ(w.settings(), (Settings{84, 5, true, true, true, 15})); // nothing stored
    // Still the single call from start-up: a cancelled dialog must not register the hotkey again.
    EXPECT_EQ(hotkey.calls, std::vector<std::string>{"register 5 84"});
    w.FormDestroy();
    EXPECT_NE(readFile(configFile()).find("Shifts=5\r\n"), std::string::npos);
    EXPECT_NE(readFile(configFile()).find("DisplayFormOnLoad=1\r\n"), std::string::npos);
}

TEST_F(StartupTest, EndWhileTheDeleteConfirmationIsOpen) {
    QtMessageBoxes realBoxes; // a real box this time, ended from outside
    window = nullptr;
    std::filesystem::create_directories(folder());
    test::writeFile(dataFile(), twoProjects);
    test::writeFile(configFile(), "[Main]\r\nselected=1\r\n");
    DataKeeper keeper(dir.path());
    IdleMonitor idleMonitor(idleDesktop, clock);
    TMainOVForm w({keeper, clock, texts, realBoxes, opener, tray, hotkey, windows, idleMonitor});
    w.FormCreate();
    // The callback gives no answer of its own. The end request closes the box, and that has to
    // count as a refusal, or the selected Client would be deleted.
    test::whenModalOpens([&](QWidget&) { w.endProgram(EndRequest::Signal); });
    w.deleteBtnClick();
    settleEnd();
    EXPECT_EQ(w.projects().size(), 2u);
    w.FormDestroy();
    // No session ran, so reading and writing the table must give back the same bytes.
    EXPECT_EQ(readFile(dataFile()), twoProjects);
}

TEST_F(StartupTest, ErrorsOfAnEndFromOutsideGoToStandardError) {
    TMainOVForm& w = start(twoProjects);
    ::chmod(dataFile().c_str(), 0444);
    w.endProgram(EndRequest::Signal);
    settleEnd();
    // The request is already settled, yet its kind is remembered: the write error during
    // FormDestroy goes to standard error and opens no box.
    testing::internal::CaptureStderr();
    w.FormDestroy();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_NE(printed.find("File access denied."), std::string::npos) << printed;
}

TEST_F(StartupTest, CommitRequestSavesWithTheRunningSecondsAndGoesOn) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=1\r\n");
    w.StartStopExecute();
    clock.advance(65 * 1000 + 400);
    w.commitData();
    // 65.4 seconds count as 65: the file shows 1800 + 65 = 1865 and a second session, as if the
    // session had stopped now. The table in memory stays unbooked.
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 5400 3\r\nClient\r\n3600 1865 2\r\n");
    EXPECT_NE(readFile(configFile()).find("selected=1"), std::string::npos);
    EXPECT_TRUE(w.session().logging());
    EXPECT_EQ(w.projects()[1], (projectDef{"Client", 3600, 1800, 1})); // booked only when it stops
    clock.advance(10 * 1000);
    w.FormDestroy();
    // The session lasted 75.4 seconds in all and is booked once on the old sums: 1800 + 75 = 1875
    // with 2 sessions. Adding it to the interim save would give 1940 and 3.
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 5400 3\r\nClient\r\n3600 1875 2\r\n");
    ::chmod(dataFile().c_str(), 0444);
    // Captured just to keep the expected write error out of the test's own output; the check is
    // that no error box was opened.
    testing::internal::CaptureStderr();
    w.commitData(); // no box may block a logout
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.errors.empty());
}

} // namespace
} // namespace orvanta
