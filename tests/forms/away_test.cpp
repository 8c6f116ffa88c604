// Time away from the desk during a session, on the main window: the question, each answer in ov.data
// and the journal, and what happens around it. The desktop and the clock are the test's.

#include "forms/forms_test_support.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::readFile;

constexpr std::int64_t minute = 60'000;
constexpr const char* twoProjects = "Report\r\n36000 600 2\r\nClient support\r\n0 0 0\r\n";
// Idle on, 15 minutes (the defaults), the second row selected.
constexpr const char* clientSelected = "[Main]\r\nselected=1\r\n";

struct AwayTest : ::testing::Test, test::WindowFixture {
    TMainOVForm& run(const char* config = clientSelected) {
        TMainOVForm& w = start(twoProjects, config);
        w.StartStopExecute(); // 09:00:00, on "Client support"
        return w;
    }
    // The user works for `workMs`, leaves for `awayMs` (the watch reads the idle time just before the
    // return) and comes back: the question, if any, is asked.
    void workThenLeave(std::int64_t workMs, std::int64_t awayMs) {
        clock.advance(workMs);
        idleDesktop.idle = 0;
        idle->readNow();
        clock.advance(awayMs);
        idleDesktop.idle = awayMs;
        idle->readNow();
        comeBack(1000);
    }
    void comeBack(std::int64_t afterMs) {
        clock.advance(afterMs);
        idleDesktop.idle = afterMs / 2; // an input since the last reading
        idle->readNow();
        QCoreApplication::processEvents(); // the question is asked once the reading is done
    }
    std::int32_t used() const { return window->projects()[1].used; }
    // The used of "Client support" as ov.data holds it now.
    std::string savedRecord() const {
        const std::string data = readFile(dataFile());
        return data.substr(data.find("Client support\r\n") + 16);
    }
    std::vector<Session> sessions() { return window->history().sessions(); }
};

TEST_F(AwayTest, TheQuestionNamesTheSpanAndTheProject) {
    run();
    workThenLeave(5 * minute, 35 * minute);
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_EQ(boxes.awayQuestions[0],
              "You were away from 09:05 to 09:40 (35 minutes) while Client support was running.");
}

// The hour and minute in the locale's short form, without seconds where the locale has them.
TEST_F(AwayTest, TheTimesFollowTheLocaleWithoutSeconds) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    for (const Case& c : {Case{"C", "from 09:05 to 09:40"}, Case{"en_US", "from 9:05 AM to 9:40 AM"},
                          Case{"de_DE", "from 09:05 to 09:40"}}) {
        test::WindowFixture f;
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        f.start(twoProjects, clientSelected).StartStopExecute();
        f.clock.advance(5 * minute);
        f.idleDesktop.idle = 35 * minute;
        f.clock.advance(35 * minute);
        f.idle->readNow();
        f.clock.advance(1000);
        f.idleDesktop.idle = 0;
        f.idle->readNow();
        QCoreApplication::processEvents();
        QLocale::setDefault(QLocale::c());
        ASSERT_EQ(f.boxes.awayQuestions.size(), 1u) << c.locale;
        EXPECT_TRUE(f.boxes.awayQuestions[0].contains(QString::fromUtf8(c.expected)))
            << c.locale << ": " << f.boxes.awayQuestions[0].toStdString();
    }
}

// The times and the length always agree: under two minutes both to the second, from two minutes on the
// clock's minutes and the minutes between them.
TEST(AwayQuestion, TheTimesAndTheLengthAgree) {
    struct Case {
        std::int64_t leftMs; // after 09:00:00, when the session started
        std::int64_t awayMs;
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {5 * minute + 50'000, 70'000, "C", "from 09:05:50 to 09:07:00 (1 minute 10 seconds)"},
        {5 * minute, 60'000, "C", "from 09:05:00 to 09:06:00 (1 minute)"},
        {5 * minute + 1'000, 119'000, "C", "from 09:05:01 to 09:07:00 (1 minute 59 seconds)"},
        {5 * minute + 50'000, 70'000, "en_US", "from 9:05:50 AM to 9:07:00 AM (1 minute 10 seconds)"},
        {5 * minute + 50'000, 70'000, "de_DE", "from 09:05:50 to 09:07:00 (1 minute 10 seconds)"},
        {5 * minute, 120'000, "C", "from 09:05 to 09:07 (2 minutes)"},
        // 2:10 from 09:05:50 ends at 09:08:00: three of the clock's minutes.
        {5 * minute + 50'000, 130'000, "C", "from 09:05 to 09:08 (3 minutes)"},
        {5 * minute + 10'000, 170'000, "C", "from 09:05 to 09:08 (3 minutes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        test::WindowFixture f;
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        f.start(twoProjects, "[Main]\r\nselected=1\r\n[Idle]\r\nMinutes=1\r\n").StartStopExecute();
        f.clock.advance(c.leftMs);
        f.idleDesktop.idle = 0;
        f.idle->readNow();
        f.clock.advance(c.awayMs);
        f.idleDesktop.idle = c.awayMs;
        f.idle->readNow();
        f.clock.advance(1000);
        f.idleDesktop.idle = 1000; // back at the end of the span
        f.idle->readNow();
        QCoreApplication::processEvents();
        QLocale::setDefault(QLocale::c());
        ASSERT_EQ(f.boxes.awayQuestions.size(), 1u);
        EXPECT_EQ(f.boxes.awayQuestions[0].toStdString(),
                  std::string("You were away ") + c.expected + " while Client support was running.");
    }
}

TEST_F(AwayTest, KeepTheTimeChangesNothing) {
    TMainOVForm& w = run();
    workThenLeave(5 * minute, 20 * minute);
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_TRUE(w.session().logging());
    clock.advance(10'000);
    w.StopBtnClick();
    EXPECT_EQ(used(), 25 * 60 + 1 + 10);
    EXPECT_EQ(savedRecord(), "0 1511 1\r\n");
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].seconds, 1511);
}

TEST_F(AwayTest, RemoveItAndGoOnLeavesTheSpanOutOfTheSession) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndGoOn};
    workThenLeave(5 * minute, 20 * minute); // the input back at 09:25:00.5, asked at 09:25:01
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    ASSERT_TRUE(w.session().logging());
    // Saved at once with the span left out: 5 minutes and half a second back.
    EXPECT_EQ(savedRecord(), "0 300 1\r\n");
    EXPECT_EQ(w.status().seconds, 300);
    clock.advance(60'000);
    w.StopBtnClick();
    EXPECT_EQ(used(), 360);
    ASSERT_EQ(sessions().size(), 1u);
    const Session s = sessions()[0];
    EXPECT_EQ(s.seconds, 360);
    // The journal keeps the session's wall-clock span: it began at 09:00 and ended at 09:26:01.
    EXPECT_EQ(s.end->utc - s.start.utc, 26 * 60 + 1);
}

TEST_F(AwayTest, RemoveItAndStopEndsTheSessionWhereTheUserLeft) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndStop};
    workThenLeave(5 * minute, 20 * minute);
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(used(), 300);
    EXPECT_EQ(savedRecord(), "0 300 1\r\n");
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].seconds, 300);
    EXPECT_EQ(sessions()[0].end->utc - sessions()[0].start.utc, 300);
    EXPECT_FALSE(idleDesktop.listening); // nothing is watched without a session
}

TEST_F(AwayTest, AShortAbsenceIsNotAskedAbout) {
    run();
    workThenLeave(5 * minute, 14 * minute);
    EXPECT_TRUE(boxes.awayQuestions.empty());
}

TEST_F(AwayTest, TwoAbsencesAreTwoQuestions) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndGoOn, AwayAnswer::RemoveAndGoOn};
    workThenLeave(minute, 16 * minute);
    workThenLeave(minute, 30 * minute);
    EXPECT_EQ(boxes.awayQuestions.size(), 2u);
    clock.advance(1000);
    w.StopBtnClick();
    EXPECT_EQ(used(), 2 * 60 + 2); // two minutes at the desk, half a second after each return, one more
}

TEST_F(AwayTest, AnEndWhileAskingKeepsTheTime) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndStop};
    boxes.whileAsking = [&] { w.endProgram(EndRequest::Signal); };
    workThenLeave(5 * minute, 20 * minute);
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_TRUE(w.session().logging());
    test::settleEnd();
    w.FormDestroy();
    EXPECT_EQ(savedRecord(), "0 1501 1\r\n");
}

// The question is the first step of a change: a stop (from the tray or a command) that comes while it is
// open waits for the answer, and is carried out after what the answer books.
TEST_F(AwayTest, AStopWhileAskingWaitsForTheAnswer) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndGoOn};
    boxes.whileAsking = [&] {
        w.StopBtnClick();
        EXPECT_TRUE(w.session().logging());
    };
    workThenLeave(5 * minute, 20 * minute);
    EXPECT_EQ(used(), 300);
    EXPECT_FALSE(w.session().logging());
}

TEST_F(AwayTest, ALockedScreenIsAwayFromTheLock) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndStop};
    clock.advance(10 * minute);
    idleDesktop.idle = 0;
    idleDesktop.lock(true);
    clock.advance(15 * minute);
    idleDesktop.idle = 0; // typing the password: a locked screen is away all the same
    idle->readNow();
    idleDesktop.lock(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_TRUE(boxes.awayQuestions[0].contains("(15 minutes)"));
    EXPECT_FALSE(w.session().logging());
    EXPECT_EQ(used(), 600);
}

TEST_F(AwayTest, IdleTimeBeforeASleepIsAskedAboutWithTheSleep) {
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndGoOn};
    clock.advance(10 * minute);
    idleDesktop.idle = 2 * minute; // two minutes idle when the lid closed
    idleDesktop.sleep(true);
    clock.moveWallClock(30 * minute); // asleep: the monotonic clock stands still
    idleDesktop.idle = 0;             // the key that woke it
    idleDesktop.sleep(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_TRUE(boxes.awayQuestions[0].contains("(32 minutes)")) << boxes.awayQuestions[0].toStdString();
    w.StopBtnClick();
    EXPECT_EQ(used(), 8 * 60); // the sleep was never counted; the idle part before it is removed
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].end->utc - sessions()[0].start.utc, 40 * 60); // the wall-clock span, honestly
}

TEST_F(AwayTest, ASessionStartedWhileAwayCountsTheAbsenceFromItsStart) {
    idleDesktop.idle = 3 * 60 * minute; // away for hours when a script starts the session
    TMainOVForm& w = run();
    boxes.awayAnswers = {AwayAnswer::RemoveAndGoOn};
    clock.advance(20 * minute);
    idleDesktop.idle = 3 * 60 * minute + 20 * minute;
    idle->readNow();
    comeBack(1000);
    ASSERT_EQ(boxes.awayQuestions.size(), 1u);
    EXPECT_TRUE(boxes.awayQuestions[0].startsWith("You were away from 09:00 to 09:20 (20 minutes)"))
        << boxes.awayQuestions[0].toStdString();
    EXPECT_EQ(w.status().seconds, 0);
}

TEST_F(AwayTest, SwitchedOffNothingOfTheDesktopIsTouched) {
    TMainOVForm& w = run("[Main]\r\nselected=1\r\n[Idle]\r\nEnable=0\r\n");
    workThenLeave(5 * minute, 60 * minute);
    idleDesktop.lock(true);
    idleDesktop.lock(false);
    idleDesktop.sleep(true);
    idleDesktop.sleep(false);
    QCoreApplication::processEvents();
    w.StopBtnClick();
    EXPECT_TRUE(boxes.awayQuestions.empty());
    EXPECT_EQ(idleDesktop.opened, 0);
    EXPECT_EQ(idleDesktop.listens, 0);
    EXPECT_EQ(idleDesktop.readings, 0);
}

TEST_F(AwayTest, OnlyWhileASessionRuns) {
    TMainOVForm& w = start(twoProjects, clientSelected);
    EXPECT_EQ(idleDesktop.opened, 0); // start-up asks the desktop nothing
    w.StartStopExecute();
    EXPECT_TRUE(idleDesktop.listening);
    EXPECT_EQ(idleDesktop.readings, 1);
    w.StartStopExecute();
    EXPECT_FALSE(idleDesktop.listening);
    idle->readNow();
    EXPECT_EQ(idleDesktop.readings, 1);
}

// The box itself: each button gives its answer; Esc, the close box and an end of the program keep the
// time.
TEST(AwayQuestionBox, EachWayOutGivesItsAnswer) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> close;
        AwayAnswer expected;
    };
    const auto click = [](const char* button) {
        return [button](QMessageBox& box) {
            QTest::mouseClick(box.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        };
    };
    for (const Case& c :
         {Case{"keep", click("KeepButton"), AwayAnswer::Keep},
          Case{"go on", click("GoOnButton"), AwayAnswer::RemoveAndGoOn},
          Case{"stop", click("StopButton"), AwayAnswer::RemoveAndStop},
          Case{"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, AwayAnswer::Keep},
          Case{"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, AwayAnswer::Keep},
          Case{"close box", [](QMessageBox& box) { box.close(); }, AwayAnswer::Keep},
          Case{"end", [](QMessageBox&) { QCoreApplication::exit(0); }, AwayAnswer::Keep}}) {
        QtMessageBoxes boxes;
        QString title;
        bool onTop = false;
        test::whenModalOpens([&](QWidget& modal) {
            auto& box = static_cast<QMessageBox&>(modal);
            title = box.windowTitle();
            onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            c.close(box);
        });
        EXPECT_EQ(boxes.askAboutAway(QStringLiteral("You were away")), c.expected) << c.name;
        test::settleEnd(); // an end runs its course, as the program's own loop would
        EXPECT_EQ(title, "Orvanta");
        EXPECT_TRUE(onTop);
    }
}

} // namespace
} // namespace orvanta
