// The logging session through its effects, with a clock the test moves.

#include "model/logging_session.h"
#include "support/test_clock.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace orvanta {

void PrintTo(const projectDef& r, std::ostream* os);

namespace {

// Records every effect as a line of text and plays the window's part: it keeps the rows' texts, the
// selected row and the one pending tick.
class RecordingView : public SessionView {
public:
    explicit RecordingView(const Projects& projects) : projects_(projects) {
        for (const projectDef& p : projects) rows.push_back(p.title);
    }
    int selectedRow() const override { return selected; }
    void setRowActive(int row, bool active) override {
        const std::string text =
            (active ? activePrefix : "") + projects_.at(static_cast<std::size_t>(row)).title;
        rows.at(static_cast<std::size_t>(row)) = text;
        log("row " + std::to_string(row) + " " + text);
    }
    void setGoEnabled(bool on) override {
        log(on ? "go on" : "go off");
        goEnabled = on;
    }
    void setStopEnabled(bool on) override { log(on ? "stop on" : "stop off"); }
    void setDeleteEnabled(bool on) override { log(on ? "delete on" : "delete off"); }
    void setClockColours(bool running) override { log(running ? "yellow" : "button face"); }
    void setClockText(const std::string& text) override {
        clockTexts.push_back(text);
        log("clock " + text);
    }
    void setTimeInfo(const std::string& text) override { log("timeInfo " + text); }
    void setStatusText(const std::string& text) override { log("status " + text); }
    void setTrayLogging(bool on) override { log(on ? "tray logging" : "tray idle"); }
    void updateInfoLabels() override { log("updateInfoLabels"); }
    void tableChanged() override { log("table changed"); }
    void scheduleTick(std::int64_t delayMs) override {
        tickDue = delayMs;
        log("tick in " + std::to_string(delayMs));
    }
    void cancelTick() override {
        tickDue = -1;
        log("no tick");
    }

    void log(const std::string& effect) { effects.push_back(effect); }
    std::vector<std::string> take() { return std::exchange(effects, {}); }

    int selected = -1;
    bool goEnabled = true;
    std::int64_t tickDue = -1; // the pending tick's delay, -1 for none
    std::vector<std::string> rows;
    std::vector<std::string> effects;
    std::vector<std::string> clockTexts;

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
        session.Timer1Timer();
    }
    void runSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) tickLate(0);
    }
};

TEST_F(SessionTest, StartAndStopHaveTheirEffectsInOrder) {
    view.selected = 0;
    clock.setLocal({2026, 12, 16, 9, 5, 7, 250});
    session.StartStopExecute();
    EXPECT_EQ(view.take(),
              (std::vector<std::string>{"yellow", "tick in 1000", "row 0 (Active) A", "go off", "stop on",
                                        "delete off", "clock  0:00:00", "timeInfo Active since 09:05:07",
                                        "status Running since 2026-12-16 09:05:07", "tray logging"}));
    EXPECT_TRUE(session.logging());
    EXPECT_EQ(session.activeProject(), 0);

    runSeconds(90);
    EXPECT_EQ(view.clockTexts.back(), " 0:01:30");
    view.take();
    session.StopBtnClick();
    EXPECT_EQ(view.take(),
              (std::vector<std::string>{"no tick", "go on", "stop off", "delete on", "row 0 A",
                                        "status Stopped at 2026-12-16 09:06:37", "updateInfoLabels",
                                        "button face", "tray idle", "table changed"}));
    EXPECT_FALSE(session.logging());
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5490, 4}));
    EXPECT_EQ(usageLine(projects, 0), "Used  1:31:30 in 4 sessions.");
    EXPECT_EQ(session.elapsed(), 90); // kept after the stop
    EXPECT_EQ(view.rows, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(SessionTest, NothingHappensWithoutASelectedRow) {
    session.StartStopExecute();
    session.GoBtnClick();
    EXPECT_TRUE(view.take().empty());
    EXPECT_FALSE(session.logging());

    Projects none;
    RecordingView emptyView(none);
    LoggingSession empty(none, emptyView, clock, texts);
    empty.GoBtnClick();
    empty.StartStopExecute();
    EXPECT_TRUE(emptyView.effects.empty());
}

TEST_F(SessionTest, StopBeforeTheFirstTickCountsASession) {
    view.selected = 1;
    session.GoBtnClick();
    clock.advance(999);
    session.StartStopExecute();
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 0, 1}));
}

TEST_F(SessionTest, SwitchBooksTheFirstAndStartsAfresh) {
    view.selected = 0;
    session.GoBtnClick();
    runSeconds(5);
    view.selected = 2;
    session.selectionChanged();
    EXPECT_TRUE(view.goEnabled); // another row: Go offers the switch
    view.selected = 0;
    session.selectionChanged();
    EXPECT_FALSE(view.goEnabled); // the active row again
    view.selected = 2;
    session.selectionChanged();
    runSeconds(2); // every second counts, whichever row is selected
    view.take();
    session.GoBtnClick();
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5407, 4}));
    EXPECT_EQ(view.rows, (std::vector<std::string>{"A", "B", "(Active) C"}));
    EXPECT_EQ(session.activeProject(), 2);
    EXPECT_EQ(session.elapsed(), 0);
    const auto effects = view.take();
    EXPECT_EQ(effects.back(), "tray logging");
    EXPECT_EQ(effects[effects.size() - 2].rfind("status Running since ", 0), 0u);
    EXPECT_NE(std::find(effects.begin(), effects.end(), "table changed"), effects.end()); // the stop of A
    runSeconds(3);
    session.StartStopExecute();
    EXPECT_EQ(projects[2], (projectDef{"C", 0, 3, 1}));
}

TEST_F(SessionTest, StopWhileAnotherRowIsSelectedBooksTheActiveProject) {
    view.selected = 1;
    session.GoBtnClick();
    runSeconds(10);
    view.selected = 0;
    session.selectionChanged();
    session.StartStopExecute(); // Ctrl+S or the tray menu
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 10, 1}));
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400, 3}));
}

TEST_F(SessionTest, LateOrEarlyTicksShowEveryClockValueOnce) {
    for (const std::int64_t offset :
         {std::int64_t{0}, std::int64_t{300}, std::int64_t{999}, std::int64_t{-5}, std::int64_t{-50}}) {
        view.selected = 0;
        view.clockTexts.clear();
        session.GoBtnClick();
        while (view.clockTexts.size() < 62) tickLate(offset);
        for (int s = 0; s < 62; ++s)
            EXPECT_EQ(view.clockTexts[static_cast<std::size_t>(s)], formatSecs(s)) << offset;
        session.StartStopExecute();
    }
}

TEST_F(SessionTest, StopAfterALateTickBooksTheClocksSeconds) {
    view.selected = 0;
    session.GoBtnClick();
    tickLate(900); // the first tick comes at 1.9 s and shows 1
    EXPECT_EQ(view.clockTexts.back(), " 0:00:01");
    clock.advance(2700); // 4.6 s into the session
    session.StartStopExecute();
    EXPECT_EQ(projects[0].used, 5400 + 4);
    EXPECT_EQ(view.clockTexts.back(), " 0:00:04"); // the clock shows what was booked
}

TEST_F(SessionTest, MissedTicksLoseNothing) {
    view.selected = 0;
    session.GoBtnClick();
    clock.advance(5200); // the machine was busy: one tick at 5.2 s
    session.Timer1Timer();
    EXPECT_EQ(view.clockTexts.back(), " 0:00:05");
    EXPECT_EQ(view.tickDue, 800); // aimed at 6 s
}

TEST_F(SessionTest, EightHoursWithLateTicksBookExactly28800Seconds) {
    std::mt19937 random(7);
    view.selected = 0;
    session.GoBtnClick();
    const std::int64_t start = clock.monotonicMs();
    while (clock.monotonicMs() - start + view.tickDue < 28800 * 1000 - 1000) tickLate(random() % 900);
    clock.advance(start + 28800 * 1000 - clock.monotonicMs());
    session.StartStopExecute();
    EXPECT_EQ(projects[0].used, 5400 + 28800);
    EXPECT_EQ(projects[0].sessions, 4);
}

TEST_F(SessionTest, AcrossMidnightAndWallClockJumps) {
    view.selected = 0;
    clock.setLocal({2026, 12, 16, 23, 59, 30, 0});
    session.GoBtnClick();
    EXPECT_EQ(view.take()[8], "status Running since 2026-12-16 23:59:30");
    runSeconds(60);
    clock.setLocal({2026, 12, 17, 1, 0, 30, 0}); // the wall clock jumps an hour: the session does not
    runSeconds(5);
    view.take();
    session.StartStopExecute();
    EXPECT_EQ(projects[0].used, 5400 + 65);
    EXPECT_EQ(view.take()[5], "status Stopped at 2026-12-17 01:00:35");
}

TEST_F(SessionTest, StartAtMidnightShowsTheDateAlone) {
    view.selected = 0;
    clock.setLocal({2026, 12, 17, 0, 0, 0, 400});
    session.GoBtnClick();
    const auto effects = view.take();
    EXPECT_EQ(effects[7], "timeInfo Active since 00:00:00");
    EXPECT_EQ(effects[8], "status Running since 2026-12-17");
}

TEST_F(SessionTest, SumsStopAtTheLargestValue) {
    projects[0] = {"A", 0, INT_MAX - 5, INT_MAX};
    view.selected = 0;
    session.GoBtnClick();
    runSeconds(10);
    session.StartStopExecute();
    EXPECT_EQ(projects[0], (projectDef{"A", 0, INT_MAX, INT_MAX}));
}

TEST_F(SessionTest, GoRuleLeavesGoAloneWhenIdle) {
    view.selected = 1;
    session.selectionChanged();
    EXPECT_TRUE(view.take().empty());
}

} // namespace
} // namespace orvanta
