// The logging session through its effects, with a clock the test moves.

#include "model/logging_session.h"
#include "support/project_print.h"
#include "support/test_clock.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace orvanta {

namespace {

// Plays the window's part: keeps what each effect leaves on screen (the rows' texts, the buttons, the
// clock, the info and status lines, the tray picture) and the one pending tick. What the window reads
// when it is told that the table changed, or asked to update its info lines, is taken down then.
class RecordingView : public SessionView {
public:
    explicit RecordingView(const Projects& projects) : projects_(projects) {
        for (const projectDef& p : projects) rows.push_back(p.title);
    }
    void setRowActive(int row, bool active) override {
        rows.at(static_cast<std::size_t>(row)) =
            (active ? activePrefix : "") + projects_.at(static_cast<std::size_t>(row)).title;
        ++effects;
    }
    void setGoEnabled(bool on) override { goEnabled = on, ++effects; }
    void setStopEnabled(bool on) override { stopEnabled = on, ++effects; }
    void setDeleteEnabled(bool on) override { deleteEnabled = on, ++effects; }
    void setClockColours(bool on) override { clockRunning = on, ++effects; }
    void setClockText(const std::string& text) override {
        clockTexts.push_back(text);
        ++effects;
    }
    void setTimeInfo(const std::string& text) override { timeInfo = text, ++effects; }
    void setStatusText(const std::string& text) override { status = text, ++effects; }
    void setTrayLogging(bool on) override { trayLogging = on, ++effects; }
    void updateInfoLabels() override {
        infoLabelsSaw = projects_;
        ++effects;
    }
    void tableChanged() override {
        tableChangesSaw.push_back(projects_);
        ++effects;
    }
    void scheduleTick(std::int64_t delayMs) override { tickDue = delayMs, ++effects; }
    void cancelTick() override { tickDue = -1, ++effects; }
    void keep(const JournalRecord& record) override {
        kept.push_back(record);
        keptAfterSaves.push_back(tableChangesSaw.size());
        ++effects;
    }

    bool goEnabled = true, stopEnabled = false, deleteEnabled = true, clockRunning = false,
         trayLogging = false;
    std::string timeInfo, status;
    std::int64_t tickDue = -1; // the pending tick's delay, -1 for none
    std::vector<std::string> rows;
    std::vector<std::string> clockTexts;
    Projects infoLabelsSaw;                  // the table when the info lines were last updated
    std::vector<Projects> tableChangesSaw;   // the table at each "the table changed"
    std::vector<JournalRecord> kept;         // the journal's records
    std::vector<std::size_t> keptAfterSaves; // for each record, how many table changes came before it
    int effects = 0;                         // how many effects there were

private:
    const Projects& projects_;
};

struct SessionTest : ::testing::Test {
    Projects projects{{"A", 0, 5400, 3}, {"B", 3600, 0, 0}, {"C", 0, 0, 0}};
    RecordingView view{projects};
    test::TestClock clock;
    test::IsoMomentTexts texts;
    LoggingSession session{projects, view, clock, texts};

    // Lets the pending tick come `lateMs` after it was due (negative: early), at least 1 ms on.
    void tickLate(std::int64_t lateMs) {
        ASSERT_GE(view.tickDue, 0) << "no tick pending";
        clock.advance(std::max<std::int64_t>(1, view.tickDue + lateMs));
        session.tick();
    }
    void runSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) tickLate(0);
    }
};

TEST_F(SessionTest, StartAndStopLeaveTheWindowAsTheySay) {
    clock.setLocal({2026, 12, 16, 9, 5, 7, 250});
    session.start(0);
    EXPECT_TRUE(session.logging());
    EXPECT_EQ(session.activeProject(), 0);
    EXPECT_EQ(view.rows, (std::vector<std::string>{"(Active) A", "B", "C"}));
    EXPECT_FALSE(view.goEnabled);
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_FALSE(view.deleteEnabled);
    EXPECT_TRUE(view.clockRunning);
    EXPECT_EQ(view.clockTexts, (std::vector<std::string>{" 0:00:00"})); // at once, not after a second
    EXPECT_EQ(view.timeInfo, "Active since 09:05:07");
    EXPECT_EQ(view.status, "Running since 2026-12-16 09:05:07");
    EXPECT_TRUE(view.trayLogging);
    EXPECT_EQ(view.tickDue, 1000);
    EXPECT_TRUE(view.tableChangesSaw.empty()); // a start changes no record

    runSeconds(90);
    EXPECT_EQ(view.clockTexts.back(), " 0:01:30");
    session.stop();
    EXPECT_FALSE(session.logging());
    EXPECT_EQ(view.rows, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(view.goEnabled);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_TRUE(view.deleteEnabled);
    EXPECT_FALSE(view.clockRunning);
    EXPECT_EQ(view.clockTexts.back(), " 0:01:30");
    EXPECT_EQ(view.status, "Stopped at 2026-12-16 09:06:37");
    EXPECT_FALSE(view.trayLogging);
    EXPECT_EQ(view.tickDue, -1);
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5490, 4}));
    EXPECT_EQ(usageLine(projects, 0), "Used  1:31:30 in 4 sessions.");
    EXPECT_EQ(session.elapsed(), 90); // kept after the stop
    // The order that matters: the seconds are booked before the info lines show the record and before
    // the window learns that the table changed (and saves it).
    EXPECT_EQ(view.infoLabelsSaw, projects);
    ASSERT_EQ(view.tableChangesSaw.size(), 1u);
    EXPECT_EQ(view.tableChangesSaw[0], projects);
}

TEST_F(SessionTest, NothingHappensWithoutAProject) {
    for (const int row : {-1, 3}) { // no row selected, and a row past the table
        session.toggle(row);
        session.switchTo(row);
        session.start(row);
        session.stop();
        session.tick();
        EXPECT_EQ(view.effects, 0) << row;
        EXPECT_FALSE(session.logging());
    }
}

TEST_F(SessionTest, StartWhileRunningChangesNothing) {
    session.start(0);
    runSeconds(3);
    const int before = view.effects;
    session.start(1);
    EXPECT_EQ(view.effects, before);
    EXPECT_EQ(session.activeProject(), 0);
    EXPECT_EQ(session.elapsed(), 3);
}

TEST_F(SessionTest, StopBeforeTheFirstTickCountsASession) {
    session.switchTo(1);
    clock.advance(999);
    session.toggle(1);
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 0, 1}));
}

TEST_F(SessionTest, SwitchBooksTheFirstAndStartsAfresh) {
    session.switchTo(0);
    runSeconds(5);
    session.selectionChanged(2);
    EXPECT_TRUE(view.goEnabled); // another row: Go offers the switch
    session.selectionChanged(0);
    EXPECT_FALSE(view.goEnabled); // the active row again
    session.selectionChanged(2);
    runSeconds(2); // every second counts, whichever row is selected
    session.switchTo(2);
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5407, 4}));
    EXPECT_EQ(view.rows, (std::vector<std::string>{"A", "B", "(Active) C"}));
    EXPECT_EQ(session.activeProject(), 2);
    EXPECT_EQ(session.elapsed(), 0);
    EXPECT_TRUE(view.trayLogging);
    EXPECT_EQ(view.status.rfind("Running since ", 0), 0u);
    ASSERT_EQ(view.tableChangesSaw.size(), 1u); // the stop of A
    EXPECT_EQ(view.tableChangesSaw[0][0], projects[0]);
    runSeconds(3);
    session.toggle(0);
    EXPECT_EQ(projects[2], (projectDef{"C", 0, 3, 1}));
}

TEST_F(SessionTest, StopWhileAnotherRowIsSelectedBooksTheActiveProject) {
    session.switchTo(1);
    runSeconds(10);
    session.selectionChanged(0);
    session.toggle(0); // Ctrl+S or the tray menu
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 10, 1}));
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400, 3}));
}

TEST_F(SessionTest, LateOrEarlyTicksShowEveryClockValueOnce) {
    for (const std::int64_t offset :
         {std::int64_t{0}, std::int64_t{300}, std::int64_t{999}, std::int64_t{-5}, std::int64_t{-50}}) {
        view.clockTexts.clear();
        session.switchTo(0);
        while (view.clockTexts.size() < 62) tickLate(offset);
        for (int s = 0; s < 62; ++s)
            EXPECT_EQ(view.clockTexts[static_cast<std::size_t>(s)], formatSecs(s)) << offset;
        session.toggle(0);
    }
}

TEST_F(SessionTest, StopAfterALateTickBooksTheClocksSeconds) {
    session.switchTo(0);
    tickLate(900); // the first tick comes at 1.9 s and shows 1
    EXPECT_EQ(view.clockTexts.back(), " 0:00:01");
    clock.advance(2700); // 4.6 s into the session
    session.toggle(0);
    EXPECT_EQ(projects[0].used, 5400 + 4);
    EXPECT_EQ(view.clockTexts.back(), " 0:00:04"); // the clock shows what was booked
}

TEST_F(SessionTest, MissedTicksLoseNothing) {
    session.switchTo(0);
    clock.advance(5200); // the machine was busy: one tick at 5.2 s
    session.tick();
    EXPECT_EQ(view.clockTexts.back(), " 0:00:05");
    EXPECT_EQ(view.tickDue, 800); // aimed at 6 s
}

TEST_F(SessionTest, EightHoursWithLateTicksBookExactly28800Seconds) {
    std::mt19937 random(7);
    session.switchTo(0);
    const std::int64_t start = clock.monotonicMs();
    while (clock.monotonicMs() - start + view.tickDue < 28800 * 1000 - 1000) tickLate(random() % 900);
    clock.advance(start + 28800 * 1000 - clock.monotonicMs());
    session.toggle(0);
    EXPECT_EQ(projects[0].used, 5400 + 28800);
    EXPECT_EQ(projects[0].sessions, 4);
}

TEST_F(SessionTest, AcrossMidnightAndWallClockJumps) {
    clock.setLocal({2026, 12, 16, 23, 59, 30, 0});
    session.switchTo(0);
    EXPECT_EQ(view.status, "Running since 2026-12-16 23:59:30");
    runSeconds(60);
    clock.setLocal({2026, 12, 17, 1, 0, 30, 0}); // the wall clock jumps an hour: the session does not
    runSeconds(5);
    session.toggle(0);
    EXPECT_EQ(projects[0].used, 5400 + 65);
    EXPECT_EQ(view.status, "Stopped at 2026-12-17 01:00:35");
}

TEST_F(SessionTest, StartAtMidnightShowsTheDateAlone) {
    clock.setLocal({2026, 12, 17, 0, 0, 0, 400});
    session.switchTo(0);
    EXPECT_EQ(view.timeInfo, "Active since 00:00:00");
    EXPECT_EQ(view.status, "Running since 2026-12-17");
}

TEST_F(SessionTest, SumsStopAtTheLargestValue) {
    projects[0] = {"A", 0, INT_MAX - 5, INT_MAX};
    session.switchTo(0);
    runSeconds(10);
    session.toggle(0);
    EXPECT_EQ(projects[0], (projectDef{"A", 0, INT_MAX, INT_MAX}));
    // The journal counts what the table booked, not the session's seconds.
    ASSERT_EQ(view.kept.size(), 2u);
    EXPECT_EQ(view.kept[1].seconds, 5);
}

TEST_F(SessionTest, JournalKeepsTheStartAndTheEndAfterTheSave) {
    clock.setZoneOffset(3600);
    session.switchTo(0); // 09:00:00 local, 08:00:00 UTC
    ASSERT_EQ(view.kept.size(), 1u);
    const JournalRecord start = view.kept[0];
    EXPECT_EQ(start.kind, RecordKind::Start);
    EXPECT_EQ(isoLocal(start.start), "2026-12-16T09:00:00+01:00");
    EXPECT_EQ(start.before, 5400);
    EXPECT_EQ(start.title, "A");
    EXPECT_FALSE(start.end);

    runSeconds(90);
    clock.advance(400);
    session.switchTo(1); // the switch ends A's session and starts B's
    ASSERT_EQ(view.kept.size(), 3u);
    const JournalRecord end = view.kept[1];
    EXPECT_EQ(end.kind, RecordKind::End);
    EXPECT_EQ(end.session, start.session);
    EXPECT_EQ(end.start, start.start);
    EXPECT_EQ(isoLocal(*end.end), "2026-12-16T09:01:30+01:00");
    EXPECT_EQ(end.seconds, 90);
    EXPECT_EQ(view.keptAfterSaves[1], 1u) << "the end is kept after the table with its seconds was saved";
    EXPECT_EQ(view.kept[2].kind, RecordKind::Start);
    EXPECT_EQ(view.kept[2].title, "B");
    EXPECT_NE(view.kept[2].session, start.session);
}

TEST_F(SessionTest, EarlierStartCountsFromThereAndLaterOnesAreIgnored) {
    session.switchTo(0);
    runSeconds(10);
    const std::int64_t started = session.startInstant().utc;
    session.moveStart(started + 5); // later: nothing
    EXPECT_EQ(session.startInstant().utc, started);
    session.moveStart(started - 600);
    EXPECT_EQ(session.secondsSoFar(), 610);
    EXPECT_EQ(view.clockTexts.back(), " 0:10:10");
    EXPECT_EQ(view.timeInfo, "Active since 08:50:00");
    EXPECT_EQ(view.status, "Running since 2026-12-16 08:50:00");
    session.stop();
    EXPECT_EQ(projects[0].used, 5400 + 610);
    EXPECT_EQ(view.kept.back().start.utc, started - 600);
    EXPECT_EQ(view.kept.back().seconds, 610);
}

TEST_F(SessionTest, StopAtAnEarlierMomentBooksTheSecondsUpToIt) {
    clock.setZoneOffset(3600);
    const std::int64_t startMs = clock.monotonicMs();
    const std::int64_t startUtc = clock.utcNow();
    session.switchTo(0); // 09:00:00 local
    runSeconds(90);
    clock.advance(20 * 60 * 1000); // away: the window was asked nothing meanwhile
    session.tick();
    EXPECT_EQ(view.clockTexts.back(), " 0:21:30");

    session.stopAt(startMs + 60'500, startUtc + 60); // the user left at 09:01:00.5
    EXPECT_FALSE(session.logging());
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400 + 60, 4}));
    EXPECT_EQ(session.elapsed(), 60);
    EXPECT_EQ(view.clockTexts.back(), " 0:01:00") << "the clock shows what was booked";
    EXPECT_EQ(view.status, "Stopped at 2026-12-16 09:01:00");
    EXPECT_EQ(view.rows, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(view.goEnabled);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_TRUE(view.deleteEnabled);
    EXPECT_FALSE(view.clockRunning);
    EXPECT_FALSE(view.trayLogging);
    EXPECT_EQ(view.tickDue, -1);
    EXPECT_EQ(view.infoLabelsSaw, projects);
    ASSERT_EQ(view.tableChangesSaw.size(), 1u);
    EXPECT_EQ(view.tableChangesSaw[0], projects);

    ASSERT_EQ(view.kept.size(), 2u);
    const JournalRecord& end = view.kept[1];
    EXPECT_EQ(end.kind, RecordKind::End);
    EXPECT_EQ(end.session, view.kept[0].session);
    EXPECT_EQ(end.start, view.kept[0].start);
    ASSERT_TRUE(end.end);
    EXPECT_EQ(isoLocal(*end.end), "2026-12-16T09:01:00+01:00");
    EXPECT_EQ(end.seconds, 60);
    EXPECT_EQ(end.written, clock.utcNow()) << "written now, about the earlier moment";
    EXPECT_EQ(view.keptAfterSaves[1], 1u);

    // Stopped: a later stop at any moment changes nothing.
    const int effects = view.effects;
    session.stopAt(startMs + 1000, startUtc + 1);
    session.stop();
    EXPECT_EQ(view.effects, effects);
    EXPECT_EQ(projects[0].used, 5400 + 60);
}

TEST_F(SessionTest, StopAtTheEdgesOfTheSession) {
    struct Case {
        const char* what;
        std::int64_t atMs, atUtc; // from the session's start
        std::int32_t seconds;     // booked
        const char* end;          // the journal's end, local
        const char* status;
    };
    // Each session runs from 09:00:00 for five minutes; the wall clock goes with it.
    for (const Case c : {
             Case{"now", 300'000, 300, 300, "2026-12-16T09:05:00+00:00", "Stopped at 2026-12-16 09:05:00"},
             Case{"under a second after the start", 999, 0, 0, "2026-12-16T09:00:00+00:00",
                  "Stopped at 2026-12-16 09:00:00"},
             Case{"at the start", 0, 0, 0, "2026-12-16T09:00:00+00:00", "Stopped at 2026-12-16 09:00:00"},
             Case{"before the start", -60'000, -60, 0, "2026-12-16T09:00:00+00:00",
                  "Stopped at 2026-12-16 08:59:00"},
             Case{"a wall clock set back meanwhile", 120'000, -3600, 120, "2026-12-16T09:00:00+00:00",
                  "Stopped at 2026-12-16 08:00:00"},
         }) {
        projects[0].used = 0;
        clock.setLocal({2026, 12, 16, 9, 0, 0, 0});
        const std::int64_t startMs = clock.monotonicMs();
        const std::int64_t startUtc = clock.utcNow();
        session.switchTo(0);
        clock.advance(300'000);
        session.stopAt(startMs + c.atMs, startUtc + c.atUtc);
        EXPECT_EQ(projects[0].used, c.seconds) << c.what;
        EXPECT_EQ(view.kept.back().seconds, c.seconds) << c.what;
        ASSERT_TRUE(view.kept.back().end) << c.what;
        EXPECT_EQ(isoLocal(*view.kept.back().end), c.end) << c.what;
        EXPECT_EQ(view.status, c.status) << c.what;
        EXPECT_FALSE(session.logging()) << c.what;
    }
}

// A start dated back counts its seconds from that moment of the wall clock on: the clock, the status, the
// booking and the journal all say the same. One dated after now is a start now.
TEST_F(SessionTest, StartAtAnEarlierMomentCountsFromIt) {
    struct Case {
        const char* what;
        int millisecond;      // of the wall clock at the start, 09:30:00
        std::int64_t from;    // the moment, from 09:30:00
        std::int32_t soFar;   // the seconds so far at the start
        std::int64_t tickDue; // the first tick, at the session's next whole second
        const char* since;    // the info line
        std::int32_t booked;  // after 30 more seconds
    };
    for (const Case c : {
             Case{"twenty minutes ago", 0, -1200, 1200, 1000, "Active since 09:10:00", 1230},
             Case{"within a second of the wall clock", 400, -1200, 1200, 600, "Active since 09:10:00", 1230},
             Case{"this very second", 0, 0, 0, 1000, "Active since 09:30:00", 30},
             Case{"after now", 0, 60, 0, 1000, "Active since 09:30:00", 30},
             Case{"yesterday", 0, -86400, 86400, 1000, "Active since 09:30:00", 86430},
         }) {
        SCOPED_TRACE(c.what);
        projects[0].used = 100;
        view.kept.clear();
        clock.setLocal({2026, 12, 16, 9, 30, 0, c.millisecond});
        const std::int64_t now = clock.utcNow();
        session.start(0, now + c.from);
        ASSERT_TRUE(session.logging());
        EXPECT_EQ(session.elapsed(), c.soFar);
        EXPECT_EQ(session.secondsSoFar(), c.soFar);
        EXPECT_EQ(view.clockTexts.back(), formatSecs(c.soFar));
        EXPECT_EQ(view.tickDue, c.tickDue);
        EXPECT_EQ(view.timeInfo, c.since);
        EXPECT_EQ(session.bookedSoFar().record.used, 100 + c.soFar) << "what the minute saves write";
        ASSERT_EQ(view.kept.size(), 1u);
        EXPECT_EQ(view.kept[0].kind, RecordKind::Start);
        EXPECT_EQ(view.kept[0].start.utc, now + std::min<std::int64_t>(c.from, 0));
        EXPECT_EQ(view.kept[0].written, now) << "written now, about the earlier moment";
        EXPECT_EQ(view.kept[0].before, 100);
        runSeconds(30);
        EXPECT_EQ(view.clockTexts.back(), formatSecs(c.booked));
        session.stop();
        EXPECT_EQ(projects[0].used, 100 + c.booked);
        ASSERT_EQ(view.kept.size(), 2u);
        EXPECT_EQ(view.kept[1].seconds, c.booked);
        EXPECT_EQ(view.kept[1].end->utc - view.kept[1].start.utc, c.booked) << "its span is its seconds";
    }
}

// A stop dated back books the wall clock's seconds from the start to its moment, less what was left out.
TEST_F(SessionTest, StopAtAMomentOfTheWallClock) {
    struct Case {
        const char* what;
        int millisecond;     // of the wall clock at the start, 09:00:00
        std::int64_t from;   // the start's moment, from 09:00:00 (0: a start now)
        std::int64_t awayS;  // left out, from the 60th second of the session on
        std::int64_t at;     // the stop's moment, from 09:00:00
        std::int32_t booked; // its seconds
        const char* status;
    };
    // Each session runs for ten minutes before it is stopped.
    for (const Case c : {
             Case{"two minutes in", 0, 0, 0, 120, 120, "Stopped at 2026-12-16 09:02:00"},
             Case{"a start within a second", 750, 0, 0, 120, 120, "Stopped at 2026-12-16 09:02:00"},
             Case{"a start dated back", 300, -600, 0, -300, 300, "Stopped at 2026-12-16 08:55:00"},
             Case{"after time away", 0, 0, 30, 120, 90, "Stopped at 2026-12-16 09:02:00"},
             Case{"now", 0, 0, 0, 600, 600, "Stopped at 2026-12-16 09:10:00"},
         }) {
        SCOPED_TRACE(c.what);
        projects[0].used = 0;
        clock.setLocal({2026, 12, 16, 9, 0, 0, c.millisecond});
        const std::int64_t start = clock.utcNow() - c.millisecond / 1000;
        if (c.from != 0)
            session.start(0, start + c.from);
        else
            session.start(0);
        const std::int64_t startMs = clock.monotonicMs();
        clock.advance(600'000);
        if (c.awayS > 0) session.leaveOut(startMs + 60'000, startMs + 60'000 + c.awayS * 1000);
        session.stopAt(start + c.at);
        EXPECT_FALSE(session.logging());
        EXPECT_EQ(projects[0].used, c.booked);
        EXPECT_EQ(session.elapsed(), c.booked);
        EXPECT_EQ(view.kept.back().seconds, c.booked);
        EXPECT_EQ(view.kept.back().end->utc, start + c.at) << "the end record says the moment";
        EXPECT_EQ(view.status, c.status);
    }
}

TEST_F(SessionTest, LeftOutTimeIsNotCounted) {
    const std::int64_t startMs = clock.monotonicMs();
    session.switchTo(0);
    runSeconds(600);
    const Instant start = session.startInstant();
    const std::string name = session.sessionName();
    const std::string status = view.status;
    const std::string timeInfo = view.timeInfo;

    // 5 minutes and 300 ms away, from 2 minutes in.
    session.leaveOut(startMs + 120'000, startMs + 420'300);
    EXPECT_TRUE(session.logging());
    EXPECT_EQ(session.secondsSoFar(), 299);
    EXPECT_EQ(view.clockTexts.back(), " 0:04:59") << "shown at once";
    EXPECT_EQ(view.tickDue, 300) << "aimed at the session's next whole second";
    EXPECT_EQ(session.bookedSoFar().record.used, 5400 + 299);
    // The session began when it began.
    EXPECT_EQ(session.startInstant(), start);
    EXPECT_EQ(session.sessionName(), name);
    EXPECT_EQ(session.usedBefore(), 5400);
    EXPECT_EQ(view.status, status);
    EXPECT_EQ(view.timeInfo, timeInfo);
    EXPECT_EQ(view.kept.size(), 1u) << "no record of its own";

    tickLate(0);
    EXPECT_EQ(view.clockTexts.back(), " 0:05:00");
    clock.advance(60'000); // 11 minutes in, 6 of them counted
    session.leaveOut(startMs + 10 * 60'000, startMs + 11 * 60'000);
    EXPECT_EQ(session.secondsSoFar(), 299 + 1);
    session.stop();
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400 + 300, 4}));
    ASSERT_EQ(view.kept.size(), 2u);
    EXPECT_EQ(view.kept[1].start, start);
    EXPECT_EQ(view.kept[1].end->utc, start.utc + 11 * 60) << "the end is when the session ended";
    EXPECT_EQ(view.kept[1].seconds, 300);
}

TEST_F(SessionTest, LeftOutTimeCountsOnlyWithinTheSession) {
    constexpr std::int64_t minute = 60'000;
    struct Case {
        const char* what;
        std::int64_t fromMs, toMs; // from the session's start; the session is 10 minutes old
        std::int32_t seconds;      // of the session afterwards
    };
    for (const Case c : {
             Case{"within", 2 * minute, 7 * minute, 300},
             Case{"from before the start", -5 * minute, minute, 540},
             Case{"on past now", 9 * minute, 20 * minute, 540},
             Case{"the whole session and more", -60 * minute, 60 * minute, 0},
             Case{"before the start", -10 * minute, -minute, 600},
             Case{"after now", 11 * minute, 12 * minute, 600},
             Case{"empty", 5 * minute, 5 * minute, 600},
             Case{"backwards", 7 * minute, 2 * minute, 600},
         }) {
        const std::int64_t startMs = clock.monotonicMs();
        session.switchTo(0);
        clock.advance(10 * minute);
        session.tick();
        session.leaveOut(startMs + c.fromMs, startMs + c.toMs);
        EXPECT_EQ(session.secondsSoFar(), c.seconds) << c.what;
        EXPECT_EQ(view.clockTexts.back(), formatSecs(c.seconds)) << c.what;
        clock.advance(1000); // time after the span counts again
        EXPECT_EQ(session.secondsSoFar(), c.seconds + 1) << c.what;
        const std::int32_t before = projects[0].used;
        session.stop();
        EXPECT_EQ(projects[0].used, before + c.seconds + 1) << c.what;
    }
}

TEST_F(SessionTest, LeaveOutAndStopAtWithoutASessionDoNothing) {
    session.leaveOut(clock.monotonicMs() - 60'000, clock.monotonicMs());
    session.stopAt(clock.monotonicMs(), clock.utcNow());
    EXPECT_EQ(view.effects, 0);
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400, 3}));
}

TEST_F(SessionTest, StopAtAfterTimeLeftOut) {
    const std::int64_t startMs = clock.monotonicMs();
    const std::int64_t startUtc = clock.utcNow();
    session.switchTo(1);
    clock.advance(30 * 60'000);
    session.tick();
    session.leaveOut(startMs + 5 * 60'000, startMs + 25 * 60'000); // the first absence, left out
    clock.advance(30 * 60'000);
    session.stopAt(startMs + 40 * 60'000, startUtc + 40 * 60); // the user left again at 40 minutes
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 20 * 60, 1}));
    EXPECT_EQ(view.kept.back().seconds, 20 * 60);
    EXPECT_EQ(view.status, "Stopped at 2026-12-16 09:40:00");
}

// Two spans left out, the later one first: both are the session's time, and both are taken off.
// The clamp to the session must use the session's own start, not the start moved by the later span.
TEST_F(SessionTest, LeftOutSpansInEitherOrder) {
    constexpr std::int64_t minute = 60'000;
    const std::int64_t startMs = clock.monotonicMs();
    session.switchTo(0);
    clock.advance(60 * minute);
    session.tick();
    session.leaveOut(startMs + 30 * minute, startMs + 50 * minute);
    session.leaveOut(startMs + 10 * minute, startMs + 20 * minute);
    EXPECT_EQ(session.secondsSoFar(), 30 * 60);
}

TEST_F(SessionTest, GoRuleLeavesGoAloneWhenIdle) {
    session.selectionChanged(1);
    EXPECT_EQ(view.effects, 0);
}

} // namespace
} // namespace orvanta
