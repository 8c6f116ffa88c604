// The history: sessions closed after a crash, mends by hand and what each does to the table, the
// refusals, and the rule that the journal's seconds of every project are the growth of its `used`.

#include "model/history.h"
#include "support/memory_journal.h"
#include "support/project_print.h"
#include "support/quiet_view.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

namespace orvanta {

namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z, the test clock's start

// The window's part: records of sessions go to the journal, and a table change is saved at once.
// `saved` is the data file: the table with the running seconds booked, as every save writes it.
class Desk : public test::QuietView {
public:
    Desk(Projects& projects, JournalStore& journal) : projects_(projects), journal_(journal) {}
    void attach(const LoggingSession& session) { session_ = &session; }
    void save() {
        saved = projects_;
        if (session_ && session_->logging()) {
            const RecordOverride running = session_->bookedSoFar();
            saved[running.index] = running.record;
        }
    }
    void tableChanged() override { save(); }
    void keep(const JournalRecord& record) override { journal_.append(record); }

    Projects saved;

private:
    Projects& projects_;
    JournalStore& journal_;
    const LoggingSession* session_ = nullptr;
};

// One run of the program on a table: its session and its history over a journal that outlives it.
struct ProgramRun {
    ProgramRun(Projects table, test::TestClock& clock, test::MemoryJournal& journal)
        : projects(std::move(table)), desk(projects, journal), session(projects, desk, clock, texts),
          history(projects, session, journal, clock, [this] { desk.save(); }) {
        desk.attach(session);
        desk.save();
    }
    Projects projects;
    Desk desk;
    test::IsoMomentTexts texts;
    LoggingSession session;
    History history;
};

struct HistoryTest : ::testing::Test {
    test::TestClock clock;
    test::MemoryJournal journal;
    std::unique_ptr<ProgramRun> run =
        std::make_unique<ProgramRun>(Projects{{"A", 0, 5400, 3}, {"B", 3600, 0, 0}}, clock, journal);
    Projects& projects = run->projects;
    History& history = run->history;
    LoggingSession& session = run->session;

    // The program is cut off: what the data file held is what the next start loads.
    void crashAndRestart() {
        Projects saved = run->desk.saved;
        run = std::make_unique<ProgramRun>(std::move(saved), clock, journal);
        run->history.closeCutSessions();
    }
    const JournalRecord& last() const { return journal.own.back(); }
};

TEST_F(HistoryTest, SessionAddedByHandIsBookedAndKept) {
    EXPECT_EQ(history.add("B", dec16 - 3600, dec16 - 1800), "");
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 1800, 1}));
    EXPECT_EQ(run->desk.saved, projects) << "the mend is saved at once";
    EXPECT_EQ(last().kind, RecordKind::Add);
    EXPECT_EQ(last().seconds, 1800);
    EXPECT_EQ(isoUtc(last().start.utc), "2026-12-16T08:00:00Z");
    const std::vector<Session> sessions = history.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].mended);
}

TEST_F(HistoryTest, RefusedMendsSayWhyAndChangeNothing) {
    ASSERT_EQ(history.add("A", dec16 - 7200, dec16 - 3600), "");
    const Projects before = projects;
    const std::size_t records = journal.own.size();
    const struct {
        const char* title;
        std::int64_t start, end;
        const char* why;
    } cases[] = {
        {"C", dec16 - 600, dec16 - 300, "There is no project \"C\" in the list."},
        {"a", dec16 - 600, dec16 - 300, "There is no project \"a\" in the list."},
        {"A", dec16 - 300, dec16 - 600, "The end of a session must come after its start."},
        {"A", dec16 - 300, dec16 - 300, "The end of a session must come after its start."},
        {"A", dec16 - 300, dec16 + 1, "A session cannot lie in the future."},
        {"A", dec16 + 60, dec16 + 120, "A session cannot lie in the future."},
        {"B", dec16 - 3601, dec16 - 1800,
         "It would overlap the session of \"A\" from 2026-12-16 07:00:00 to 08:00:00."},
        {"B", dec16 - 9000, dec16 - 7199,
         "It would overlap the session of \"A\" from 2026-12-16 07:00:00 to 08:00:00."},
    };
    for (const auto& c : cases) EXPECT_EQ(history.add(c.title, c.start, c.end), c.why) << c.title;
    // Touching ends do not overlap.
    EXPECT_EQ(history.add("B", dec16 - 3600, dec16 - 1800), "");
    EXPECT_EQ(history.add("B", dec16 - 9000, dec16 - 7200), "");
    EXPECT_EQ(journal.own.size(), records + 2);
    EXPECT_EQ(projects[0], before[0]);
}

TEST_F(HistoryTest, ChangeBooksTheDifferenceWhereverTheSessionGoes) {
    ASSERT_EQ(history.add("A", dec16 - 7200, dec16 - 3600), "");
    const std::string name = last().session;
    // Shorter: the difference comes off, the count of sessions stays.
    EXPECT_EQ(history.change(name, "A", dec16 - 7200, dec16 - 5400), "");
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400 + 1800, 4}));
    EXPECT_EQ(last().kind, RecordKind::Change);
    // To another project: off one, onto the other.
    EXPECT_EQ(history.change(name, "B", dec16 - 7200, dec16 - 5400), "");
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400, 3}));
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 1800, 1}));
    // Overlapping only its own old span is no overlap.
    EXPECT_EQ(history.change(name, "B", dec16 - 6000, dec16 - 5000), "");
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 1000, 1}));
    // Deleted: all of it comes off.
    EXPECT_EQ(history.remove(name), "");
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 0, 0}));
    EXPECT_EQ(last().kind, RecordKind::Delete);
    EXPECT_TRUE(history.sessions().empty());
    EXPECT_EQ(history.remove(name), "That session is no longer in the journal.");
    EXPECT_EQ(history.change(name, "A", dec16 - 6000, dec16 - 5000),
              "That session is no longer in the journal.");
}

TEST_F(HistoryTest, AnotherProjectAloneKeepsTheSessionsSeconds) {
    // A session of 3600 s on the wall that counted 1000 s (the machine slept).
    journal.own.push_back({dec16 - 3600,
                           RecordKind::End,
                           "00000000000000aa",
                           {dec16 - 7200, 0},
                           Instant{dec16 - 3600, 0},
                           1000,
                           std::nullopt,
                           "A"});
    EXPECT_EQ(history.change("00000000000000aa", "B", dec16 - 7200, dec16 - 3600), "");
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 4400, 2}));
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 1000, 1}));
}

TEST_F(HistoryTest, RunningSessionMayOnlyStartEarlier) {
    ASSERT_EQ(history.add("B", dec16 - 7200, dec16 - 3600), "");
    session.start(0);
    clock.advance(60'000);
    const std::string name = session.sessionName();
    EXPECT_EQ(history.change(name, "A", dec16 + 10, std::nullopt),
              "A running session can only be given an earlier start.");
    EXPECT_EQ(history.change(name, "A", dec16 - 600, dec16),
              "A running session has no end yet; stop it first.");
    EXPECT_EQ(history.change(name, "B", dec16 - 600, std::nullopt),
              "The project of a running session cannot be changed; stop it first.");
    EXPECT_EQ(history.remove(name), "A running session cannot be deleted; stop it first.");
    // What the history window asks before it offers a mend: the same reasons, without trying.
    const Session running = history.sessions().back();
    EXPECT_EQ(history.removalRefusal(running), "A running session cannot be deleted; stop it first.");
    EXPECT_EQ(history.changeRefusal(running), "");
    EXPECT_EQ(history.projectChangeRefusal(running),
              "The project of a running session cannot be changed; stop it first.");
    EXPECT_EQ(history.millisecondsSoFar(name), 60'000);
    const Session ended = history.sessions().front();
    EXPECT_EQ(history.removalRefusal(ended), "");
    EXPECT_EQ(history.changeRefusal(ended), "");
    EXPECT_EQ(history.projectChangeRefusal(ended), "");
    EXPECT_EQ(history.millisecondsSoFar(ended.name), std::nullopt);
    EXPECT_EQ(history.change(name, "A", dec16 - 3601, std::nullopt),
              "It would overlap the session of \"B\" from 2026-12-16 07:00:00 to 08:00:00.");
    EXPECT_EQ(history.add("B", dec16 - 60, dec16 - 30), "");
    EXPECT_EQ(history.add("B", dec16 + 10, dec16 + 20),
              "It would overlap the session of \"A\" from 2026-12-16 09:00:00, which is still running.");

    EXPECT_EQ(history.change(name, "A", dec16 - 1200, std::nullopt),
              "It would overlap the session of \"B\" from 2026-12-16 08:59:00 to 08:59:30.");
    EXPECT_EQ(history.change(name, "A", dec16 - 30, std::nullopt), "");
    EXPECT_EQ(session.secondsSoFar(), 90);
    EXPECT_EQ(last().kind, RecordKind::Change);
    EXPECT_FALSE(last().end);
    const std::vector<Session> sessions = history.sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[2].start.utc, dec16 - 30);
    EXPECT_EQ(sessions[2].seconds, 90) << "the running session with its seconds so far";
    EXPECT_FALSE(sessions[2].end);
    session.stop();
    EXPECT_EQ(projects[0].used, 5400 + 90);
    EXPECT_EQ(last().seconds, 90);
}

// A refusal names the other session's moments in the forms it is given, the end without the date of a
// day it shares with the start.
TEST_F(HistoryTest, OverlapNamesTheOtherSessionInTheFormsGiven) {
    // Day before month, as British forms write a date.
    class DayFirst : public MomentTexts {
    public:
        std::string dateText(const LocalDateTime& m) const override {
            return std::to_string(m.day) + "/" + std::to_string(m.month) + "/" + std::to_string(m.year);
        }
        std::string timeText(const LocalDateTime& m) const override {
            return std::to_string(m.hour) + "h" + std::to_string(m.minute) + "m" + std::to_string(m.second);
        }
    } dayFirst;
    ASSERT_EQ(history.add("A", dec16 - 12 * 3600, dec16 - 8 * 3600), ""); // 21:00 to 01:00
    ASSERT_EQ(history.add("A", dec16 - 3600, dec16 - 1800), "");
    session.start(1);
    clock.advance(60'000);
    const struct {
        const char* name;
        std::int64_t start, end;
        const MomentTexts* texts;
        const char* why;
    } cases[] = {
        {"within a day", dec16 - 2000, dec16 - 1900, nullptr,
         "It would overlap the session of \"A\" from 2026-12-16 08:00:00 to 08:30:00."},
        {"within a day, other forms", dec16 - 2000, dec16 - 1900, &dayFirst,
         "It would overlap the session of \"A\" from 16/12/2026 8h0m0 to 8h30m0."},
        {"across midnight", dec16 - 9 * 3600, dec16 - 8 * 3600, nullptr,
         "It would overlap the session of \"A\" from 2026-12-15 21:00:00 to 2026-12-16 01:00:00."},
        {"across midnight, other forms", dec16 - 9 * 3600, dec16 - 8 * 3600, &dayFirst,
         "It would overlap the session of \"A\" from 15/12/2026 21h0m0 to 16/12/2026 1h0m0."},
        {"running", dec16 + 10, dec16 + 20, &dayFirst,
         "It would overlap the session of \"B\" from 16/12/2026 9h0m0, which is still running."},
    };
    for (const auto& c : cases) EXPECT_EQ(history.add("B", c.start, c.end, 1, c.texts), c.why) << c.name;
    const std::string first = history.sessions().front().name;
    EXPECT_EQ(history.change(first, "A", dec16 - 12 * 3600, dec16 - 1900, 1, &dayFirst),
              "It would overlap the session of \"A\" from 16/12/2026 8h0m0 to 8h30m0.");
}

// A session whose project left the list keeps it: its times may be corrected, booked to no project, in
// one record that a fresh reading of the journal gives back alike.
TEST_F(HistoryTest, SessionOfAProjectThatLeftTheListCanBeCorrected) {
    ASSERT_EQ(history.add("B", dec16 - 7200, dec16 - 3600), "");
    const std::string name = last().session;
    projects.erase(projects.begin() + 1); // B leaves the list
    run->desk.save();
    const Projects table = projects;
    const std::size_t records = journal.own.size();

    EXPECT_EQ(history.change(name, "B", dec16 - 7000, dec16 - 3000), "");
    EXPECT_EQ(journal.own.size(), records + 1);
    EXPECT_EQ(last().kind, RecordKind::Change);
    EXPECT_EQ(last().title, "B");
    EXPECT_EQ(last().place, 1);
    EXPECT_EQ(last().seconds, 4000);
    EXPECT_EQ(projects, table) << "booked to no project";
    crashAndRestart();
    const std::vector<Session> sessions = run->history.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start.utc, dec16 - 7000);
    EXPECT_EQ(sessions[0].end->utc, dec16 - 3000);
    EXPECT_EQ(sessions[0].title, "B");

    // Moving it needs a project that is in the list.
    EXPECT_EQ(run->history.change(name, "C", dec16 - 7000, dec16 - 3000),
              "There is no project \"C\" in the list.");
    EXPECT_EQ(run->history.change(name, "A", dec16 - 7000, dec16 - 3000), "");
    EXPECT_EQ(run->projects[0], (projectDef{"A", 0, 5400 + 4000, 4}));
}

TEST_F(HistoryTest, SessionsRunningOnAnotherMachineAreLeftAlone) {
    journal.others.push_back(
        {dec16 - 600, RecordKind::Start, "00000000000000ee", {dec16 - 600, 0}, std::nullopt, 0, 0, "B"});
    EXPECT_EQ(history.remove("00000000000000ee"), "That session is still running on another computer.");
    EXPECT_EQ(history.change("00000000000000ee", "B", dec16 - 700, dec16 - 600),
              "That session is still running on another computer.");
    EXPECT_EQ(history.add("A", dec16 - 300, dec16 - 200), "") << "its span holds up no mend";
    const Session there = history.sessions().front();
    ASSERT_EQ(there.name, "00000000000000ee");
    EXPECT_EQ(history.removalRefusal(there), "That session is still running on another computer.");
    EXPECT_EQ(history.changeRefusal(there), "That session is still running on another computer.");
    EXPECT_EQ(history.millisecondsSoFar(there.name), std::nullopt);
    const std::size_t records = journal.own.size();
    crashAndRestart();
    EXPECT_EQ(journal.own.size(), records) << "only this machine's sessions are closed at a start";
}

TEST_F(HistoryTest, SessionCutOffByACrashIsClosedWithWhatTheMinuteSavesBooked) {
    session.start(0);
    clock.advance(60'500);
    run->desk.save(); // the first minute save
    clock.advance(60'000);
    run->desk.save(); // the second
    clock.advance(45'000);
    const std::string name = session.sessionName();
    crashAndRestart();
    ASSERT_EQ(journal.own.size(), 2u);
    const JournalRecord& cut = journal.own[1];
    EXPECT_EQ(cut.kind, RecordKind::Cut);
    EXPECT_EQ(cut.session, name);
    EXPECT_EQ(cut.seconds, 120);
    EXPECT_EQ(cut.end->utc, dec16 + 120);
    EXPECT_EQ(run->projects[0], (projectDef{"A", 0, 5520, 4}));
    const std::vector<Session> sessions = run->history.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].cut);
    // Closed once: a later start finds nothing open.
    crashAndRestart();
    EXPECT_EQ(journal.own.size(), 2u);
}

// A start dated back: a crash before its stop closes it with the seconds from its moment on, as the
// minute saves booked them.
TEST_F(HistoryTest, SessionStartedEarlierAndCutOffIsClosedFromItsMoment) {
    session.start(0, dec16 - 1800);
    run->desk.save(); // the data file at once holds the half hour
    clock.advance(60'000);
    run->desk.save(); // a minute save
    clock.advance(30'000);
    crashAndRestart();
    ASSERT_EQ(journal.own.size(), 2u);
    const JournalRecord& cut = journal.own[1];
    EXPECT_EQ(cut.kind, RecordKind::Cut);
    EXPECT_EQ(cut.start.utc, dec16 - 1800);
    EXPECT_EQ(cut.seconds, 1860);
    EXPECT_EQ(cut.end->utc, dec16 + 60);
    EXPECT_EQ(run->projects[0], (projectDef{"A", 0, 5400 + 1860, 4}));
}

// Where a start dated back may go: no earlier than the end of the sessions before, never into the
// future; the one running here is left out, as a switch ends it at the start of the next.
TEST_F(HistoryTest, StartAtAMomentIsRefusedAsASessionAddedThenWouldBe) {
    ASSERT_EQ(history.add("B", dec16 - 7200, dec16 - 3600), "");
    const struct {
        const char* what;
        std::int64_t start;
        const char* why;
    } idle[] = {
        {"at the end of the last", dec16 - 3600, ""},
        {"after it", dec16 - 60, ""},
        {"now", dec16, ""},
        {"within it", dec16 - 3601,
         "It would overlap the session of \"B\" from 2026-12-16 07:00:00 to 08:00:00."},
        {"before it", dec16 - 9000,
         "It would overlap the session of \"B\" from 2026-12-16 07:00:00 to 08:00:00."},
        {"to come", dec16 + 1, "A session cannot lie in the future."},
    };
    for (const auto& c : idle) EXPECT_EQ(history.startRefusal(c.start), c.why) << c.what;
    session.start(0, dec16 - 600);
    clock.advance(60'000);
    EXPECT_EQ(history.startRefusal(dec16 - 300), "") << "the running session is not in the way";
    EXPECT_EQ(history.startRefusal(dec16 - 3601),
              "It would overlap the session of \"B\" from 2026-12-16 07:00:00 to 08:00:00.");
    EXPECT_EQ(journal.own.size(), 2u) << "asking writes nothing";
}

TEST_F(HistoryTest, SessionCutOffBeforeItsFirstMinuteCountsNothing) {
    session.start(1);
    clock.advance(30'000);
    crashAndRestart();
    EXPECT_EQ(last().kind, RecordKind::Cut);
    EXPECT_EQ(last().seconds, 0);
    EXPECT_EQ(run->projects[1], (projectDef{"B", 3600, 0, 0}));
}

TEST_F(HistoryTest, MendOfTheRunningProjectMovesTheBaseACrashCountsFrom) {
    session.start(0);
    clock.advance(60'500);
    ASSERT_EQ(history.add("A", dec16 - 7200, dec16 - 3600), ""); // the save books 60 s of the session too
    EXPECT_EQ(session.usedBefore(), 5400 + 3600);
    EXPECT_EQ(last().kind, RecordKind::Base);
    EXPECT_EQ(last().before, 5400 + 3600);
    EXPECT_EQ(journal.own[journal.own.size() - 2].kind, RecordKind::Add) << "both in one write";
    EXPECT_FALSE(history.sessions().back().mended) << "the running session was not mended";
    crashAndRestart();
    EXPECT_EQ(last().kind, RecordKind::Cut);
    EXPECT_EQ(last().seconds, 60);
}

TEST_F(HistoryTest, RecordsAfterTheWallClockWentBackStillCountAsTheLater) {
    session.start(0);
    clock.advance(60'500);
    run->desk.save();
    clock.moveWallClock(-3'600'000); // the next start comes before the time server set the clock
    crashAndRestart();
    EXPECT_EQ(last().kind, RecordKind::Cut);
    EXPECT_GT(last().written, journal.own.front().written);
    ASSERT_EQ(run->history.sessions().size(), 1u);
    EXPECT_TRUE(run->history.sessions()[0].cut) << "the cut is not taken for older than the start";
    crashAndRestart();
    EXPECT_EQ(journal.own.size(), 2u) << "and it is not closed twice";

    // A mend of a session whose last record is dated later than this clock.
    const std::string name = journal.own.back().session;
    EXPECT_EQ(run->history.remove(name), "");
    EXPECT_EQ(run->history.remove(name), "That session is no longer in the journal.");
    EXPECT_EQ(run->projects[0], (projectDef{"A", 0, 5400, 3}));
}

TEST_F(HistoryTest, JournalThatCannotBeWrittenRefusesTheMendWithAnError) {
    journal.failing = true;
    EXPECT_THROW(history.add("A", dec16 - 7200, dec16 - 3600), IOError);
    EXPECT_EQ(projects[0], (projectDef{"A", 0, 5400, 3}));
}

// Two projects titled alike: a session is booked to the one it ran on, through a crash and a restart,
// mends, and a project of that title leaving the table.
struct SharedTitleTest : ::testing::Test {
    test::TestClock clock;
    test::MemoryJournal journal;
    std::unique_ptr<ProgramRun> run = std::make_unique<ProgramRun>(
        Projects{{"Report", 0, 1000, 10}, {"Other", 0, 0, 0}, {"Report", 0, 200, 2}}, clock, journal);
    void crashAndRestart() {
        Projects saved = run->desk.saved;
        run = std::make_unique<ProgramRun>(std::move(saved), clock, journal);
        run->history.closeCutSessions();
    }
    // The project table after the project in `row` left it, as the window removes one.
    void dropRow(std::size_t row) {
        run->history.dropProject(row);
        run->projects.erase(run->projects.begin() + static_cast<std::ptrdiff_t>(row));
        run->desk.save();
    }
};

TEST_F(SharedTitleTest, ACrashClosesTheSessionWithItsOwnProjectsNumbers) {
    run->session.start(2);
    clock.advance(60'500);
    run->desk.save(); // the minute save books 60 s on the second Report
    clock.advance(30'000);
    crashAndRestart();
    EXPECT_EQ(journal.own.back().kind, RecordKind::Cut);
    EXPECT_EQ(journal.own.back().seconds, 60);
    EXPECT_EQ(journal.own.back().place, 2);
    EXPECT_EQ(run->projects, (Projects{{"Report", 0, 1000, 10}, {"Other", 0, 0, 0}, {"Report", 0, 260, 3}}));
    const std::vector<Session> sessions = run->history.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].place, 2);
}

TEST_F(SharedTitleTest, MendsBookToTheProjectTheSessionRanOn) {
    History& history = run->history;
    ASSERT_EQ(history.add("Report", dec16 - 7200, dec16 - 3600, 2), "");
    const std::string name = journal.own.back().session;
    EXPECT_EQ(run->projects[2], (projectDef{"Report", 0, 3800, 3}));
    EXPECT_EQ(run->projects[0], (projectDef{"Report", 0, 1000, 10}));
    EXPECT_EQ(history.change(name, "Report", dec16 - 7200, dec16 - 5400, 2), "");
    EXPECT_EQ(run->projects[2], (projectDef{"Report", 0, 2000, 3}));
    EXPECT_EQ(history.change(name, "Report", dec16 - 7200, dec16 - 5400, 1), "") << "to the first Report";
    EXPECT_EQ(run->projects[0], (projectDef{"Report", 0, 2800, 11}));
    EXPECT_EQ(run->projects[2], (projectDef{"Report", 0, 200, 2}));
    EXPECT_EQ(history.add("Report", dec16 - 600, dec16 - 300, 3),
              "There is no project \"Report\" in the list.");
    EXPECT_EQ(history.remove(name), "");
    EXPECT_EQ(run->projects[0], (projectDef{"Report", 0, 1000, 10}));
}

TEST_F(SharedTitleTest, ASessionFollowsItsProjectWhenAnEarlierOneOfItsTitleLeaves) {
    run->session.start(2);
    clock.advance(90'000);
    run->session.stop(); // 90 s on the second Report
    const std::string name = journal.own.back().session;
    dropRow(0); // the first Report goes: the second is the only one now
    ASSERT_EQ(run->projects, (Projects{{"Other", 0, 0, 0}, {"Report", 0, 290, 3}}));
    crashAndRestart(); // and a restart reads it all again
    EXPECT_EQ(run->history.sessions()[0].place, 1);
    EXPECT_EQ(run->history.change(name, "Report", dec16, dec16 + 30, 1), "");
    EXPECT_EQ(run->projects[1], (projectDef{"Report", 0, 230, 3}));
    EXPECT_EQ(run->history.remove(name), "");
    EXPECT_EQ(run->projects[1], (projectDef{"Report", 0, 200, 2}));
}

TEST_F(SharedTitleTest, ASessionOfAProjectThatLeftIsBookedToNoOther) {
    run->session.start(2);
    clock.advance(90'000);
    run->session.stop();
    const std::string name = journal.own.back().session;
    dropRow(2); // its own project goes
    EXPECT_EQ(run->history.sessions()[0].place, 0);
    EXPECT_EQ(run->history.remove(name), "");
    EXPECT_EQ(run->projects, (Projects{{"Report", 0, 1000, 10}, {"Other", 0, 0, 0}}));
    // The drop is written only where a title is shared: the last Report leaves nothing to tell apart.
    const std::size_t records = journal.own.size();
    dropRow(0);
    EXPECT_EQ(journal.own.size(), records);
}

// A session whose own project left while another had its title has no place a record can hold: a
// correction of its times gives it the first place past that title's projects, so that it stays booked
// to none, also for a program that reads the journal afresh and for one that reads the line as before.
TEST_F(SharedTitleTest, ASessionOfAProjectThatLeftCanBeCorrected) {
    run->session.start(2);
    clock.advance(90'000);
    run->session.stop();
    const std::string name = journal.own.back().session;
    dropRow(2);
    ASSERT_EQ(run->history.sessions()[0].place, 0);
    const Projects table = run->projects;

    EXPECT_EQ(run->history.change(name, "Report", dec16, dec16 + 60, 0), "");
    const JournalRecord change = journal.own.back();
    EXPECT_EQ(change.kind, RecordKind::Change);
    EXPECT_EQ(change.place, 2) << "one Report is left";
    EXPECT_EQ(parseRecord(std::string_view(formatRecord(change)).substr(0, formatRecord(change).size() - 1)),
              change)
        << "a line like any other";
    EXPECT_EQ(run->projects, table);
    crashAndRestart();
    EXPECT_EQ(run->history.sessions()[0].place, 2);
    EXPECT_EQ(run->history.sessions()[0].seconds, 60);
    EXPECT_EQ(run->history.remove(name), "");
    EXPECT_EQ(run->projects, table) << "the first Report is not its project";
}

// A mend books the journal's figure, but never takes a project's time used (or sessions) below zero:
// ov.data edited by hand may hold less than the journal says.
TEST_F(HistoryTest, AMendNeverTakesTheTimeUsedBelowZero) {
    session.start(1);
    clock.advance(2000);
    session.stop(); // 2 s on B
    JournalRecord typed = last();
    typed.kind = RecordKind::Change; // a line typed by hand: 3600 s for it
    typed.seconds = 3600;
    typed.written += 1;
    journal.own.push_back(typed);
    EXPECT_EQ(history.remove(typed.session), "");
    EXPECT_EQ(projects[1], (projectDef{"B", 3600, 0, 0}));
}

// Whatever a user does (sessions, switches, mends, crashes at any moment), each project's seconds in
// the journal are the growth of its `used` in the data file.
TEST(HistoryRule, JournalSecondsAreTheGrowthOfUsed) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        test::TestClock clock;
        test::MemoryJournal journal;
        // Two projects share a title: each counts its own sessions.
        const Projects initial{{"A", 0, 100, 1}, {"B", 0, 0, 0}, {"A", 60, 7, 2}};
        const auto place = [&](int row) { return placeOf(initial, static_cast<std::size_t>(row)); };
        auto run = std::make_unique<ProgramRun>(initial, clock, journal);
        for (int step = 0; step < 300; ++step) {
            clock.advance(1000 + pick(200'000));
            History& history = run->history;
            switch (pick(10)) {
            case 0:
                run->session.switchTo(pick(3));
                break;
            case 1:
                run->session.stop();
                break;
            case 2:
                run->desk.save();
                break; // a minute save
            case 3: {
                const std::int64_t end = clock.utcNow() - pick(100'000);
                const int row = pick(3);
                history.add(initial[static_cast<std::size_t>(row)].title, end - 1 - pick(5000), end,
                            place(row));
                break;
            }
            case 4:
            case 5: {
                const std::vector<Session> sessions = history.sessions();
                if (sessions.empty()) break;
                const Session& s =
                    sessions[static_cast<std::size_t>(pick(static_cast<int>(sessions.size())))];
                const std::int64_t start = s.start.utc - 300 + pick(600);
                const int row = pick(3);
                if (pick(3) == 0)
                    history.remove(s.name);
                else if (!s.end)
                    history.change(s.name, s.title, start, std::nullopt, s.place);
                else
                    history.change(s.name, initial[static_cast<std::size_t>(row)].title, start,
                                   s.end->utc - 300 + pick(600), place(row));
                break;
            }
            case 6: {
                Projects saved = run->desk.saved;
                run = std::make_unique<ProgramRun>(std::move(saved), clock, journal);
                run->history.closeCutSessions();
                break;
            }
            case 7:
                clock.moveWallClock(-pick(7'200'000));
                break; // set back, by a time server or by hand
            default:
                run->session.tick();
                break;
            }
        }
        run->session.stop();
        std::map<std::pair<std::string, std::int32_t>, std::int64_t> journalSeconds;
        for (const Session& s : replay(journal.own)) journalSeconds[{s.title, s.place}] += s.seconds;
        for (std::size_t i = 0; i < initial.size(); ++i)
            EXPECT_EQ((journalSeconds[{initial[i].title, placeOf(initial, i)}]),
                      run->desk.saved[i].used - initial[i].used)
                << "row " << i;
    }
}

} // namespace
} // namespace orvanta
