// The main window offscreen, through its own controls.

#include "forms/forms_test_support.h"
#include "forms/newProjectDlgUnit.h"
#include "support/project_print.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

namespace orvanta {

namespace {

using test::Close;

using test::action;
using test::button;
using test::frame;
using test::label;
using test::projectList;
using test::rowText;
using test::timer;

using test::readFile;

// Each project takes two lines: the title, then the estimate in seconds, the seconds used and the
// number of sessions. Report has used 5400 of 36000, which the info line shows as 15%. Client is
// at 1800 of 3600, or 50%. Design has no estimate at all. Many expected texts and totals below are
// worked out from these figures.
constexpr const char* threeProjects =
    "Report\r\n36000 5400 3\r\nClient\r\n3600 1800 1\r\nDesign\r\n0 0 0\r\n";
// The titles of threeProjects in file order, so that a row number can be turned into the title
// expected in a confirmation. The two have to change together.
std::vector<std::string> threeRows() {
    return {"Report", "Client", "Design"};
}

// Reads what the list displays, so the running project carries its "(Active) " prefix here, while
// w.projects() holds the bare titles.
std::vector<std::string> rowTexts(const TMainOVForm& w) {
    std::vector<std::string> rows;
    for (int i = 0; i < projectList(w)->count(); ++i) rows.push_back(rowText(w, i).toStdString());
    return rows;
}

// Looks up the palette role only; no pixels are rendered or compared.
QColor backgroundOf(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

// Key presses and focus tests need an active window. A failed ASSERT_TRUE leaves only this helper,
// not the calling test, so the test runs on and may report further failures.
void showActive(TMainOVForm& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// An item view receives its mouse events on the viewport, and visualRect is in viewport
// coordinates, so the click has to go there and not to the list widget itself.
void clickRow(TMainOVForm& w, int row) {
    ProjectList* list = projectList(w);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
}

// The key goes to the list, which serves both for moving the selection and for reaching the
// window's shortcuts such as Ctrl+S and F1.
void pressKey(TMainOVForm& w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(projectList(w), key, modifiers);
}

struct MainWindowTest : ::testing::Test, test::WindowFixture {
    // Lets the next tick come on time; the clock of a window out of view does not tick: a second passes.
    void tick() {
        // With the timer stopped only the clock moves on; the tick handler is not called, just as
        // it would not be for a hidden window.
        if (!timer(*window, "Timer1")->isActive()) return clock.advance(1000);
        // The clock has to move before Timer1Timer is called, because the handler shows the time
        // it finds. No real time passes, so long sessions run at once.
        clock.advance(timer(*window, "Timer1")->remainingTime() >= 0 ? timer(*window, "Timer1")->interval()
                                                                     : 1000);
        window->Timer1Timer();
    }
    // The timer is looked at afresh for each tick. If one tick stops it, the remaining rounds
    // merely advance the clock by a second each, and the total stays n seconds as long as the
    // interval is 1000.
    void runSeconds(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
};

// Uses make() and not start(), so the labels still hold the texts of the layout; FormCreate is
// called by hand near the end for the one check that needs it.
TEST_F(MainWindowTest, LayoutOfEveryControl) {
    TMainOVForm& w = make();
    EXPECT_EQ(w.windowTitle(), "Orvanta");
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w.minimumSize(), QSize(378, 239));
    EXPECT_EQ(w.maximumSize(), QSize(378, 239));
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);

    struct Place {
        const char* name;
        QRect rect;
    };
    // Rectangles are x, y, width, height within the parent. The parts stack without gaps: the list
    // starts at 72 and is 145 high, so it ends at 217, where the status bar begins, and 217 + 22
    // gives the window height of 239.
    for (const Place p :
         {Place{"newProjBtn", {0, 0, 33, 33}}, Place{"GoBtn", {40, 0, 33, 33}},
          Place{"StopBtn", {72, 0, 33, 33}}, Place{"deleteBtn", {112, 0, 33, 33}},
          Place{"helpBtn", {152, 0, 33, 33}}, Place{"SearchBtn", {184, 0, 33, 33}},
          Place{"Bevel1", {0, 32, 377, 41}}, Place{"StatusBar", {0, 217, 378, 22}},
          Place{"projectSelect", {0, 72, 377, 145}}, Place{"timerPanel", {248, 0, 129, 33}}}) {
        const auto* widget = w.findChild<QWidget*>(QString::fromLatin1(p.name));
        // A renamed object would give nullptr here; the fatal check ends the test before the
        // pointer is used.
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(label(w, "tempInfo")->pos(), QPoint(8, 36));
    EXPECT_EQ(label(w, "timeInfo")->pos(), QPoint(8, 52));
    EXPECT_EQ(label(w, "timerLabel")->pos(), QPoint(8, 4));
    // The position (8, 4) checked above is relative to the parent, so it means something only if
    // the label really sits in the panel.
    EXPECT_EQ(label(w, "timerLabel")->parentWidget(), frame(w, "timerPanel"));

    struct Button {
        QToolButton* button;
        const char* hint;
    };
    for (const Button b :
         {Button{button(w, "newProjBtn"), "Add a new project."},
          Button{button(w, "GoBtn"), "Start logging time"}, Button{button(w, "StopBtn"), "Stop logging"},
          Button{button(w, "deleteBtn"), "Delete selected project"},
          Button{button(w, "helpBtn"), "Launch Orvanta help"},
          Button{button(w, "SearchBtn"), "Orvanta website and search"}}) {
        EXPECT_EQ(b.button->toolTip(), b.hint);
        EXPECT_TRUE(b.button->text().isEmpty() || b.button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        EXPECT_EQ(b.button->iconSize(), QSize(27, 27));
        EXPECT_FALSE(b.button->icon().isNull()) << b.hint;
    }
    EXPECT_TRUE(button(w, "GoBtn")->isEnabled());
    EXPECT_FALSE(button(w, "StopBtn")->isEnabled());

    // Only the list takes the keyboard focus.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        // Looks at direct children of the window only. The list is left out because it must take
        // the focus, and nested widgets, such as the labels in the timer panel, are not checked.
        if (child == projectList(w) || child->parentWidget() != &w) continue;
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
    }
    EXPECT_NE(projectList(w)->focusPolicy() & Qt::TabFocus, 0);

    // The clock: " 0:00:00 " in green bold monospace of 24 pixels on the button face.
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:00:00 ");
    EXPECT_TRUE(label(w, "timerLabel")->font().bold());
    EXPECT_EQ(label(w, "timerLabel")->font().pixelSize(), 24);
    // QFontInfo describes the font that was actually matched, whereas QFont would only repeat what
    // was asked for.
    EXPECT_TRUE(QFontInfo(label(w, "timerLabel")->font()).fixedPitch());
    EXPECT_EQ(label(w, "timerLabel")->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    // Compared with the window's own palette and not with a fixed colour, so the check holds under
    // any style.
    EXPECT_EQ(backgroundOf(label(w, "timerLabel")), w.palette().color(QPalette::Button));
    EXPECT_EQ(label(w, "tempInfo")->font().pixelSize(), 13);
    EXPECT_EQ(label(w, "tempInfo")->text(), "tempInfo"); // the layout's texts until start-up replaces them
    EXPECT_EQ(label(w, "timeInfo")->text(), "timeInfo");
    EXPECT_EQ(projectList(w)->selectionMode(), QAbstractItemView::SingleSelection);
    w.FormCreate(); // the window's icon comes with the start-up, once the window is shown
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(MainWindowTest, StartUpSelectsTheLastRowUnlessTheSettingsSayOtherwise) {
    TMainOVForm& w = start(threeProjects);
    EXPECT_EQ(rowTexts(w), (std::vector<std::string>{"Report", "Client", "Design"}));
    EXPECT_TRUE(w.isVisible());     // no settings file: the window shows
    EXPECT_EQ(w.selectedRow(), -1); // the stored row of a missing file is -1: none
    EXPECT_EQ(label(w, "tempInfo")->text(), "No project selected.");
    EXPECT_EQ(label(w, "timeInfo")->text(), "");
    EXPECT_FALSE(button(w, "deleteBtn")->isEnabled());

    // A second, independent window whose settings name a row and keep it hidden at start-up.
    test::WindowFixture other;
    TMainOVForm& v = other.start(threeProjects, "[Main]\r\nselected=1\r\nDisplayFormOnLoad=0\r\n");
    EXPECT_EQ(v.selectedRow(), 1);
    EXPECT_EQ(label(v, "tempInfo")->text(), "Client");
    EXPECT_EQ(label(v, "timeInfo")->text(), "Used 50% of  1:00:00 allocated in 1 sessions.");
    EXPECT_TRUE(button(v, "deleteBtn")->isEnabled());
    EXPECT_FALSE(v.isVisible());

    // Rows run from 0 to 2, so a stored 3 is out of range. It selects nothing instead of falling
    // back to the last row.
    test::WindowFixture beyond;
    EXPECT_EQ(beyond.start(threeProjects, "[Main]\r\nselected=3\r\n").selectedRow(), -1);
}

// A Qt item view may pick a current index by itself when it gains the focus. That must not count
// as a selection, or Ctrl+S would start logging a project nobody chose.
TEST_F(MainWindowTest, NoRowSelectedMeansNoRowEvenWhenTheListHasTheFocus) {
    TMainOVForm& w = start(threeProjects);
    showActive(w);
    projectList(w)->setFocus();
    EXPECT_EQ(w.selectedRow(), -1);
    pressKey(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(label(w, "tempInfo")->text(), "No project selected.");
}

// With rows but none selected, no row looks current, and the first key press starts at the top (End at
// the bottom) instead of skipping the first row.
TEST_F(MainWindowTest, FirstKeyWithNoRowSelectedStartsAtTheEnds) {
    struct Case {
        Qt::Key key;
        int row;
        const char* title;
    };
    // Up goes to row 0 just as Down does; only End starts from the other side, at row 2. Each case
    // gets a fresh window, since the first key press already leaves a row selected.
    for (const Case c : {Case{Qt::Key_Down, 0, "Report"}, Case{Qt::Key_Up, 0, "Report"},
                         Case{Qt::Key_Home, 0, "Report"}, Case{Qt::Key_End, 2, "Design"}}) {
        test::WindowFixture f;
        TMainOVForm& w = f.start(threeProjects, "[Main]\r\nselected=-1\r\n");
        showActive(w);
        projectList(w)->setFocus();
        // Checked after setFocus on purpose: if focusing had made row 0 current, Down would move
        // on to row 1 and skip Report.
        EXPECT_FALSE(projectList(w)->currentIndex().isValid()) << c.key;
        pressKey(w, c.key);
        EXPECT_EQ(w.selectedRow(), c.row) << c.key;
        EXPECT_EQ(label(w, "tempInfo")->text().toStdString(), c.title) << c.key;
    }
}

TEST_F(MainWindowTest, ChoosingARowByMouseOrKeysRefreshesTheInfoLines) {
    TMainOVForm& w = start(threeProjects);
    showActive(w);
    // Start-up may have refreshed the tray already, so the test compares with this count and not
    // with zero.
    const int before = tray.refreshes;
    clickRow(w, 0);
    EXPECT_EQ(w.selectedRow(), 0);
    EXPECT_EQ(label(w, "tempInfo")->text(), "Report");
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used 15% of 10:00:00 allocated in 3 sessions.");
    EXPECT_TRUE(button(w, "deleteBtn")->isEnabled());
    EXPECT_GT(tray.refreshes, before);
    pressKey(w, Qt::Key_Down);
    EXPECT_EQ(w.selectedRow(), 1);
    EXPECT_EQ(label(w, "tempInfo")->text(), "Client");
    pressKey(w, Qt::Key_End);
    EXPECT_EQ(label(w, "tempInfo")->text(), "Design");
    // An estimate of 0 changes the wording: the percentage and the "allocated" part are dropped,
    // and only the time used and the sessions remain.
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used  0:00:00 in 0 sessions.");
    // Ctrl+click and a click below the rows never clear the selection.
    QTest::mouseClick(projectList(w)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      projectList(w)->visualRect(projectList(w)->model()->index(2, 0)).center());
    EXPECT_EQ(w.selectedRow(), 2);
    QTest::mouseClick(projectList(w)->viewport(), Qt::LeftButton, {}, QPoint(50, 130));
    EXPECT_EQ(w.selectedRow(), 2);
}

TEST_F(MainWindowTest, MendInTheHistoryShowsInTheInfoLines) {
    TMainOVForm& w = start(threeProjects);
    showActive(w);
    clickRow(w, 0);
    const std::int64_t now = clock.utcNow();
    // An empty string means that the entry was accepted. The added stretch lasts 1800 seconds, so
    // the used time goes from 5400 to 7200, which is 20% of 36000, and the sessions from 3 to 4.
    ASSERT_EQ(w.history().add("Report", now - 3600, now - 1800), "");
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used 20% of 10:00:00 allocated in 4 sessions.");
    EXPECT_EQ(w.projects()[0], (projectDef{"Report", 36000, 7200, 4}));
}

TEST_F(MainWindowTest, SessionOnScreen) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    // Set before Go is pressed, so that the start time in the info line and the status bar is
    // known to the second.
    clock.setLocal({2026, 12, 16, 9, 5, 7, 0});
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton);
    EXPECT_TRUE(w.session().logging());
    EXPECT_EQ(rowTexts(w)[0], "(Active) Report");
    EXPECT_FALSE(button(w, "GoBtn")->isEnabled());
    EXPECT_TRUE(button(w, "StopBtn")->isEnabled());
    EXPECT_FALSE(button(w, "deleteBtn")->isEnabled());
    EXPECT_EQ(backgroundOf(label(w, "timerLabel")), QColor(Qt::yellow));
    EXPECT_EQ(backgroundOf(frame(w, "timerPanel")), QColor(Qt::yellow));
    EXPECT_EQ(label(w, "timerLabel")->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    // The running clock has no trailing blank, unlike the " 0:00:00 " of the layout.
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:00:00");
    EXPECT_EQ(label(w, "timeInfo")->text(), "Active since 09:05:07");
    EXPECT_EQ(label(w, "StatusPanel0")->text(), "Running since 2026-12-16 09:05:07");
    EXPECT_TRUE(tray.logging);
    EXPECT_EQ(timer(w, "Timer1")->interval(), 1000);

    // 61 ticks make 1 minute and 1 second. The stop therefore falls at 09:05:07 + 0:01:01 =
    // 09:06:08, the used time becomes 5400 + 61 = 5461, and the share is still shown as 15%.
    runSeconds(61);
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:01:01");
    EXPECT_EQ(w.selectedRow(), 0);
    QTest::mouseClick(button(w, "StopBtn"), Qt::LeftButton);
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(rowTexts(w)[0], "Report");
    EXPECT_EQ(w.projects()[0], (projectDef{"Report", 36000, 5461, 4}));
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:01:01"); // the last count stays
    EXPECT_EQ(backgroundOf(label(w, "timerLabel")), w.palette().color(QPalette::Button));
    EXPECT_EQ(label(w, "StatusPanel0")->text(), "Stopped at 2026-12-16 09:06:08");
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used 15% of 10:00:00 allocated in 4 sessions.");
    EXPECT_TRUE(button(w, "GoBtn")->isEnabled());
    EXPECT_FALSE(button(w, "StopBtn")->isEnabled());
    EXPECT_TRUE(button(w, "deleteBtn")->isEnabled());
    EXPECT_FALSE(timer(w, "Timer1")->isActive());
    EXPECT_FALSE(tray.logging);
}

TEST_F(MainWindowTest, SwitchAndStopWhileAnotherRowIsSelected) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    showActive(w);
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton);
    runSeconds(5);
    clickRow(w, 1);
    EXPECT_TRUE(button(w, "GoBtn")->isEnabled()); // Go now offers the switch
    // Delete stays off for the whole session, even though the selected row is not the one being
    // logged.
    EXPECT_FALSE(button(w, "deleteBtn")->isEnabled());
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used 50% of  1:00:00 allocated in 1 sessions.");
    // Pressing Go with another row selected books the 5 seconds on Report, giving 5405, and starts
    // Client in the same step; no stop is needed in between.
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton); // switch
    EXPECT_EQ(w.projects()[0].used, 5405);
    EXPECT_EQ(rowTexts(w), (std::vector<std::string>{"Report", "(Active) Client", "Design"}));
    runSeconds(7);
    clickRow(w, 2);
    pressKey(w, Qt::Key_S, Qt::ControlModifier); // stops the active project, not the selected one
    // Client gets the 7 seconds since the switch, 1800 + 7 = 1807, and its second session. Design
    // was merely selected and stays at zero.
    EXPECT_EQ(w.projects()[1], (projectDef{"Client", 3600, 1807, 2}));
    EXPECT_EQ(w.projects()[2], (projectDef{"Design", 0, 0, 0}));
    EXPECT_EQ(label(w, "tempInfo")->text(), "Design");
}

TEST_F(MainWindowTest, AddingDuringASessionLeavesGoAlone) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton);
    ASSERT_FALSE(button(w, "GoBtn")->isEnabled());
    // Has to be set up before newProjectExecute, which does not return until the dialog has
    // closed. The cast relies on the new project dialog being the one that opens.
    test::whenModalOpens([](QWidget& d) {
        auto& dialog = static_cast<TnewProjectDlg&>(d);
        QTest::keyClicks(dialog.titleEdt, "Added");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    w.newProjectExecute();
    EXPECT_EQ(rowTexts(w), (std::vector<std::string>{"(Active) Report", "Client", "Design", "Added"}));
    EXPECT_EQ(w.selectedRow(), 3);
    EXPECT_FALSE(button(w, "GoBtn")->isEnabled()); // no change handler ran for the program's own selection
    // Selecting the new row 3 must not move the session: the 3 seconds that follow still go to row
    // 0, which ends at 5400 + 3 = 5403.
    EXPECT_EQ(w.session().activeProject(), 0);
    runSeconds(3);
    w.StartStopExecute();
    EXPECT_EQ(w.projects()[0].used, 5403);
}

// Part of the dialog's work in a table row: fills it and closes it in one way.
struct AddCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite, so it
    // must be unique and free of blanks and punctuation.
    const char* name;
    const char* title;
    // Typed into the duration box as minutes or hours:minutes, while the table holds seconds: both
    // "90" and "1:30" give 5400.
    const char* estimate;
    Close close;
    Projects expected; // the table afterwards
    int selected;      // the selected row afterwards
    const char* error; // the error box, or nullptr
};

class AddProject : public ::testing::TestWithParam<AddCase>, public test::WindowFixture {};

TEST_P(AddProject, FromTheDialog) {
    const AddCase& c = GetParam();
    TMainOVForm& w = start("Report\r\n0 0 0\r\n", "[Main]\r\nselected=0\r\nTop=100\r\nLeft=200\r\n");
    QPoint placedAt;
    bool startedEmpty = false;
    // Runs while the click on the button below is still waiting for the dialog, so the locals
    // captured by reference are alive and hold their results once the click returns.
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TnewProjectDlg&>(d);
        placedAt = dialog.pos();
        startedEmpty = dialog.titleEdt->text().isEmpty() && dialog.durationEdt->text().isEmpty();
        // Set in one go and not typed, so that line breaks, control characters and non-ASCII
        // letters reach the dialog as they are.
        dialog.titleEdt->setText(QString::fromUtf8(c.title));
        QTest::keyClicks(dialog.durationEdt, QString::fromUtf8(c.estimate));
        QTest::keyClick(&dialog, Qt::Key_Escape); // does nothing
        EXPECT_TRUE(dialog.isVisible());
        test::closeDialog(dialog, c.close, dialog.durationEdt);
    });
    QTest::mouseClick(button(w, "newProjBtn"), Qt::LeftButton);
    test::showNotices();
    // The dialog opens 10 pixels right of and below the main window, wherever the settings have
    // placed that.
    EXPECT_EQ(placedAt, w.pos() + QPoint(10, 10));
    EXPECT_TRUE(startedEmpty);
    EXPECT_EQ(w.projects(), c.expected);
    EXPECT_EQ(w.selectedRow(), c.selected);
    EXPECT_EQ(projectList(w)->count(), static_cast<int>(c.expected.size()));
    if (c.error) {
        EXPECT_EQ(boxes.errors, std::vector<QString>{QString::fromUtf8(c.error)});
    } else {
        EXPECT_TRUE(boxes.errors.empty());
    }
    // Row 1 is selected only in the cases that add a project. In the others the expected table has
    // a single entry, and expected[1] would lie beyond its end.
    if (c.selected == 1) {
        EXPECT_EQ(label(w, "tempInfo")->text().toStdString(), c.expected[1].title);
    }

    // The next opening starts empty again.
    test::whenModalOpens([&](QWidget& d) {
        auto& dialog = static_cast<TnewProjectDlg&>(d);
        startedEmpty = dialog.titleEdt->text().isEmpty() && dialog.durationEdt->text().isEmpty();
        dialog.close();
    });
    w.newProjectExecute();
    EXPECT_TRUE(startedEmpty);
}

// The table as loaded, shared by the cases in which nothing may be added.
const Projects justReport{{"Report", 0, 0, 0}};

// An empty title is dropped without an error, but one made of blanks is accepted, as is a
// duplicate. In the line break case \r, \n and \x1a each become one blank, hence two between a and
// b. The literal is split after \x1a because the hex escape would otherwise take the following c
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AddProject,
    ::testing::Values(
        AddCase{"Cancel", "New", "1:30", Close::Cancel, justReport, 0, nullptr},
        AddCase{"CloseBox", "New", "1:30", Close::CloseBox, justReport, 0, nullptr},
        AddCase{"EmptyTitle", "", "1:30", Close::Ok, justReport, 0, nullptr},
        AddCase{"NoEstimate", "New", "", Close::Ok, {{"Report", 0, 0, 0}, {"New", 0, 0, 0}}, 1, nullptr},
        AddCase{"EnterPressesOk",
                "New",
                "90",
                Close::Enter,
                {{"Report", 0, 0, 0}, {"New", 5400, 0, 0}},
                1,
                nullptr},
        AddCase{"HoursAndMinutes",
                "New",
                "1:30",
                Close::Ok,
                {{"Report", 0, 0, 0}, {"New", 5400, 0, 0}},
                1,
                nullptr},
        AddCase{"TitleNotTrimmed",
                "  padded  ",
                "",
                Close::Ok,
                {{"Report", 0, 0, 0}, {"  padded  ", 0, 0, 0}},
                1,
                nullptr},
        AddCase{"BlanksOnly", "   ", "", Close::Ok, {{"Report", 0, 0, 0}, {"   ", 0, 0, 0}}, 1, nullptr},
        AddCase{"Duplicate", "Report", "", Close::Ok, {{"Report", 0, 0, 0}, {"Report", 0, 0, 0}}, 1, nullptr},
        AddCase{"LineBreaksBecomeBlanks",
                "a\r\nb\x1a"
                "c",
                "",
                Close::Ok,
                {{"Report", 0, 0, 0}, {"a  b c", 0, 0, 0}},
                1,
                nullptr},
        AddCase{"Unicode",
                "Caf\xc3\xa9 \xe2\x82\xac",
                "",
                Close::Ok,
                {{"Report", 0, 0, 0}, {"Caf\xc3\xa9 \xe2\x82\xac", 0, 0, 0}},
                1,
                nullptr},
        AddCase{"BadEstimate", "New", "1.5", Close::Ok, justReport, 0, "'1.5' is not a valid integer value."},
        AddCase{"EstimateTooLarge", "New", "99999999", Close::Ok, justReport, 0,
                "'99999999' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeleteCase {
    const char* name;
    int selected;                  // before
    // Queued as the reply to the confirmation; it goes unused in the cases where no question is
    // asked.
    bool answer;                   // OK or Cancel in the confirmation
    bool logging;                  // a session runs on row 0
    std::vector<std::string> rows; // afterwards
    // After a deletion the last remaining row is selected, not the neighbour of the deleted one:
    // deleting row 0 of three leaves two rows and selects row 1. A refused or cancelled deletion
    // keeps the selection.
    int selectedAfter;
    // False where the command gives up before asking: with no row selected or during a session.
    bool asked;
};

class DeleteProject : public ::testing::TestWithParam<DeleteCase>, public test::WindowFixture {};

TEST_P(DeleteProject, AfterConfirmation) {
    const DeleteCase& c = GetParam();
    // The settings text is a temporary that lives until the end of this statement, so the pointer
    // handed to start() is good only for the duration of the call.
    TMainOVForm& w =
        start(threeProjects, ("[Main]\r\nselected=" + std::to_string(c.selected) + "\r\n").c_str());
    if (c.logging) {
        w.StartStopExecute();
        ASSERT_TRUE(w.session().logging());
    }
    // Must be queued first, because the question is asked and answered inside deleteBtnClick.
    boxes.answers.push_back(c.answer);
    w.deleteBtnClick();
    std::vector<std::string> rows;
    for (const projectDef& p : w.projects()) rows.push_back(p.title);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(projectList(w)->count(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(w.selectedRow(), c.selectedAfter);
    EXPECT_EQ(boxes.confirmations.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        // Indexed only if a question was expected; with no row selected, c.selected is -1 and
        // would be no valid index.
        EXPECT_EQ(boxes.confirmations[0], "Delete " + QString::fromStdString(threeRows()[c.selected]));
    }
    // A refused deletion is silent: there is no message explaining why nothing happened.
    EXPECT_TRUE(boxes.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DeleteProject,
    ::testing::Values(DeleteCase{"FirstOfThree", 0, true, false, {"Client", "Design"}, 1, true},
                      DeleteCase{"LastOfThree", 2, true, false, {"Report", "Client"}, 1, true},
                      DeleteCase{"Cancelled", 1, false, false, {"Report", "Client", "Design"}, 1, true},
                      DeleteCase{"NoRowSelected", -1, true, false, {"Report", "Client", "Design"}, -1, false},
                      DeleteCase{"DuringASession", 0, true, true, {"Report", "Client", "Design"}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, DeletingTheOnlyProjectLeavesNothingSelected) {
    TMainOVForm& w = start("Only\r\n0 0 0\r\n", "[Main]\r\nselected=0\r\n");
    w.deleteBtnClick();
    EXPECT_TRUE(w.projects().empty());
    EXPECT_EQ(w.selectedRow(), -1);
    EXPECT_EQ(label(w, "tempInfo")->text(), "No project selected.");
    EXPECT_EQ(label(w, "timeInfo")->text(), "");
    EXPECT_FALSE(button(w, "deleteBtn")->isEnabled());
}

TEST_F(MainWindowTest, ShortcutsRunTheirCommandsWhateverTheButtons) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    showActive(w);
    pressKey(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.session().logging());
    ASSERT_FALSE(button(w, "deleteBtn")->isEnabled());
    pressKey(w, Qt::Key_Delete); // the command's own rule: nothing during a session, no message
    EXPECT_EQ(w.projects().size(), 3u);
    EXPECT_TRUE(boxes.confirmations.empty());
    pressKey(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.session().logging());
    pressKey(w, Qt::Key_F1);
    pressKey(w, Qt::Key_F2);
    EXPECT_EQ(opener.help, 1);
    EXPECT_EQ(opener.web, 1);
    // Declining keeps the table as it is; the single confirmation is proof enough that the key
    // reached the command once the session was over.
    boxes.answers.push_back(false);
    pressKey(w, Qt::Key_Delete);
    EXPECT_EQ(boxes.confirmations.size(), 1u);

    test::whenModalOpens([](QWidget& d) { static_cast<TnewProjectDlg&>(d).close(); });
    pressKey(w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(w.newProjectDlg()->isVisible());

    // F1 and F2 work with no row selected too.
    test::WindowFixture none;
    TMainOVForm& v = none.start(threeProjects);
    showActive(v);
    pressKey(v, Qt::Key_F1);
    pressKey(v, Qt::Key_F2);
    EXPECT_EQ(none.opener.help + none.opener.web, 2);
}

TEST_F(MainWindowTest, NoShortcutWhileADialogIsOpenOrTheWindowIsHidden) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    showActive(w);
    test::whenModalOpens([&](QWidget& d) {
        // The keys go to the list behind the dialog as well as to the dialog itself, as neither
        // route may run a command. The cast gives both entries the same type, which the braced
        // list needs.
        for (QWidget* target : {static_cast<QWidget*>(projectList(w)), &d}) {
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_F1);
            QTest::keyClick(target, Qt::Key_Delete);
        }
        action(w, "StartStop")->trigger(); // even a triggered action does nothing while a box is open
        action(w, "Help")->trigger();
        static_cast<TnewProjectDlg&>(d).close();
    });
    w.newProjectExecute();
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(opener.help, 0);
    EXPECT_TRUE(boxes.confirmations.empty());

    w.hide();
    // The restriction belongs to the actions. A direct call of StartStopExecute works with the
    // window hidden, and other tests here depend on that for the tray menu.
    action(w, "StartStop")->trigger();
    action(w, "Search")->trigger();
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(opener.web, 0);
}

TEST_F(MainWindowTest, TextsAreShownAsTyped) {
    TMainOVForm& w = start("<b>x</b> &amp;\r\n0 0 0\r\n", "[Main]\r\nselected=0\r\n");
    // Neither the tags nor the entity may be interpreted: "&amp;" has to stay five characters and
    // not turn into a single ampersand.
    EXPECT_EQ(rowText(w, 0), "<b>x</b> &amp;");
    EXPECT_EQ(label(w, "tempInfo")->text(), "<b>x</b> &amp;");
    EXPECT_EQ(label(w, "tempInfo")->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(w, "StatusPanel0")->textFormat(), Qt::PlainText);
    w.StartStopExecute();
    EXPECT_EQ(rowText(w, 0), "(Active) <b>x</b> &amp;");
    w.StartStopExecute();
    boxes.answers.push_back(false);
    w.deleteBtnClick();
    EXPECT_EQ(boxes.confirmations.back(), "Delete <b>x</b> &amp;");
}

// The real boxes show their text as typed too: a title in a confirmation or an error is never markup.
TEST(RealMessageBoxes, ShowTheirTextAsTyped) {
    QtMessageBoxes boxes;
    const QString text = QStringLiteral("Delete <b>x</b> &amp; <i>y");
    // The name in each pair only labels failures; the function lets one loop drive three different
    // calls.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds{
        {"message", [&] { boxes.showMessage(text); }},
        {"confirmation", [&] { boxes.confirm(text); }},
        {"error", [&] { boxes.showError(text); }}};
    for (const auto& [kind, show] : kinds) {
        QMessageBox* seen = nullptr;
        // Starts with a value other than the expected one, so the check cannot pass unless the
        // callback has really read a box.
        Qt::TextFormat format = Qt::AutoText;
        QString shownText;
        test::whenModalOpens([&](QWidget& d) {
            seen = qobject_cast<QMessageBox*>(&d);
            // Format and text are copied while the box is open. Afterwards the box may be gone, so
            // the pointer is only compared with nullptr and never followed.
            if (seen) format = seen->textFormat(), shownText = seen->text();
            // Without this the modal box would stay open and show() would not return.
            d.close();
        });
        show();
        ASSERT_NE(seen, nullptr) << kind;
        EXPECT_EQ(format, Qt::PlainText) << kind;
        EXPECT_EQ(shownText, text) << kind;
    }
}

TEST_F(MainWindowTest, TitlesFromWindowsAreReadAsItsCodePage) {
    // The bytes E9 and 80 of the first title are not valid UTF-8, so they are read by the Windows
    // code page as é and €. The second title is valid UTF-8 and is read as such. The choice is
    // thus made for each title, since both stand in one file.
    TMainOVForm& w = start("Caf\xe9 \x80\r\n0 0 0\r\nCaf\xc3\xa9\r\n0 0 0\r\n");
    EXPECT_EQ(rowText(w, 0), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_EQ(rowText(w, 1), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(w.projects()[0].title, "Caf\xe9 \x80"); // kept byte for byte
}

TEST_F(MainWindowTest, AboutBox) {
    TMainOVForm& w = start(nullptr);
    w.About1Click();
    ASSERT_EQ(boxes.messages.size(), 1u);
    const QString text = boxes.messages[0];
    // Two lines: the version, then one line of our own.
    const QStringList lines = text.split('\n');
    // Fatal, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Orvanta Version 2.1 beta 1.");
    EXPECT_FALSE(lines[1].trimmed().isEmpty());
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(MainWindowTest, ClosingOnlyHides) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\n");
    w.StartStopExecute();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.session().logging()); // the session goes on
    tray.availableNow = false;          // no notification area: the window stays reachable
    w.show();
    w.close();
    // With no tray icon to bring it back, closing minimises the window instead of hiding it. Qt
    // counts a minimised window as visible, so both checks hold together.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
}

// A working day: start, choose a project, log, hide, stop from elsewhere, end.
// Nobody sees the clock of a window put away or minimised: it does not tick, and shows the session's
// seconds as soon as the window is back in view. The minute save goes on meanwhile.
TEST_F(MainWindowTest, TheClockTicksOnlyInView) {
    TMainOVForm& w = start(threeProjects, "[Main]\r\nselected=0\r\nDisplayFormOnLoad=0\r\n");
    ASSERT_FALSE(w.isVisible());
    w.StartStopExecute();
    ASSERT_TRUE(w.session().logging());
    EXPECT_FALSE(timer(w, "Timer1")->isActive());
    EXPECT_TRUE(timer(w, "minuteSave")->isActive());
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:00:00");

    // No tick comes during these 125 seconds, yet the clock shows 0:02:05 once the window appears.
    // The count is therefore worked out from the time and not by adding up ticks.
    clock.advance(125'000);
    showActive(w);
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:02:05");
    ASSERT_TRUE(timer(w, "Timer1")->isActive());
    runSeconds(3);
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:02:08");

    w.showMinimized();
    runSeconds(1); // the tick that was due finds the window minimised
    EXPECT_FALSE(timer(w, "Timer1")->isActive());
    // The last tick brought the session to 2:09; another 60 seconds make the 3:09 seen after
    // restoring.
    clock.advance(60'000);
    w.showNormal();
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:03:09");
    EXPECT_TRUE(timer(w, "Timer1")->isActive());

    w.hide();
    runSeconds(1);
    EXPECT_FALSE(timer(w, "Timer1")->isActive());
    clock.advance(10'000);
    // One second from the tick after hiding and ten more bring 3:09 to 3:20, or 200 seconds, the
    // same amount that is booked on the project.
    w.StopBtnClick(); // the stop shows the seconds it booked, seen or not
    EXPECT_EQ(label(w, "timerLabel")->text(), " 0:03:20");
    EXPECT_EQ(w.projects()[0].used, 5400 + 200);
}

TEST_F(MainWindowTest, TypicalDay) {
    // The settings lack Shifts, Enable and DisplayFormOnLoad on purpose; the file written at the
    // end has to contain them with their defaults.
    TMainOVForm& w =
        start(threeProjects, "[Hotkey]\r\nKey=84\r\n[Main]\r\nselected=-1\r\nTop=30\r\nLeft=40\r\n");
    showActive(w);
    clickRow(w, 1);
    EXPECT_EQ(label(w, "timeInfo")->text(), "Used 50% of  1:00:00 allocated in 1 sessions.");
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton);
    runSeconds(1800);
    w.close();
    EXPECT_FALSE(w.isVisible());
    // The first tick after closing finds the window hidden and stops the timer; from then on only
    // the clock advances, and the session still gains the full 1800 seconds.
    runSeconds(1800);
    w.StartStopExecute(); // from the tray menu
    // 1800 seconds from the file plus two stretches of 1800 give 5400. Going past the estimate of
    // 3600 does not stop or cap the logging.
    EXPECT_EQ(w.projects()[1], (projectDef{"Client", 3600, 5400, 2}));
    QTest::mouseClick(button(w, "GoBtn"), Qt::LeftButton); // a second session, running at the end
    runSeconds(90);
    // Ending the program with a session running books it: 5400 + 90 = 5490 seconds and a third
    // session, both written to the data file.
    w.FormDestroy();
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 5400 3\r\nClient\r\n3600 5490 3\r\nDesign\r\n0 0 0\r\n");
    // The row clicked during the day replaces the stored -1, while the key and the window position
    // come back as they were read.
    EXPECT_EQ(readFile(configFile()), "[Hotkey]\r\nKey=84\r\nShifts=5\r\nEnable=1\r\n[Main]\r\nselected=1\r\n"
                                      "Top=30\r\nLeft=40\r\nDisplayFormOnLoad=1\r\n");
    EXPECT_TRUE(boxes.errors.empty());
}

} // namespace
} // namespace orvanta
