// The commands from outside carried out on the main window, as its own controls would.

#include "forms/forms_test_support.h"
#include "forms/history_window.h"
#include "forms/remote_commands.h"
#include "model/journal_file.h"
#include "model/project_file.h"
#include "shell/moments.h"
#include "support/project_print.h"

#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace orvanta {
namespace {

constexpr const char* threeProjects =
    "Report\r\n36000 5400 3\r\nClient\r\n3600 1800 1\r\nDesign\r\n0 0 0\r\n";
constexpr const char* firstSelected = "[Main]\r\nselected=0\r\n";

struct RemoteCommandsTest : ::testing::Test, test::WindowFixture, test::CommandRefusals {
    // The window after its start-up, and the commands on it.
    RemoteCommands& on(const char* data, const char* config = firstSelected) {
        start(data, config);
        commands = new RemoteCommands(*window);
        return *commands;
    }
    int runningRow() const { return window->session().logging() ? window->session().activeProject() : -1; }

    RemoteCommands* commands = nullptr; // the window's child
};

TEST_F(RemoteCommandsTest, StartByTitleSelectsTheRowAndStartsIt) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    EXPECT_EQ(window->selectedRow(), 1);
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(c.status(), (ProgramStatus{true, "Client", 0, 1800, 3600}));
    const ProjectListing listing = c.projects();
    EXPECT_EQ(listing.runningRow, 1);
    EXPECT_EQ(listing.projects.size(), 3u);
}

TEST_F(RemoteCommandsTest, StartByTheBytesOrTheShownTextOfATitleFromWindows) {
    RemoteCommands& c = on("Report\r\n0 0 0\r\nCaf\xe9 \x80\r\n0 0 0\r\n");
    for (const char* title : {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80"}) {
        SCOPED_TRACE(title);
        c.start(title);
        EXPECT_EQ(runningRow(), 1);
        EXPECT_EQ(c.status().project, "Caf\xe9 \x80"); // the bytes as they are
        c.start("Report");
    }
}

TEST_F(RemoteCommandsTest, StartOfNoSuchProjectChangesNothing) {
    RemoteCommands& c = on(threeProjects);
    EXPECT_EQ(failureOf([&] { c.start("Nobody"); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "there is no project titled 'Nobody'");
    EXPECT_EQ(failureOf([&] { c.start("client"); }), CommandFailure::NoSuchProject);
    // What the terminal is sent back is text: an escape sequence in the title is shown, not obeyed.
    EXPECT_EQ(failureOf([&] { c.start("Bad\x1b[2J"); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "there is no project titled 'Bad\\x1b[2J'");
    EXPECT_EQ(window->selectedRow(), 0);
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, StartOrToggleWithNoRowSelected) {
    RemoteCommands& c = on(threeProjects, "[Main]\r\nselected=-1\r\n");
    ASSERT_EQ(window->selectedRow(), -1);
    EXPECT_EQ(failureOf([&] { c.start(""); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(failureOf([&] { c.toggle(); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(runningRow(), -1);
    c.stop(); // nothing runs: nothing to do, and no refusal
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, ToggleStartsTheSelectedRowAndStopsWhateverRuns) {
    RemoteCommands& c = on(threeProjects, "[Main]\r\nselected=2\r\n");
    c.toggle();
    EXPECT_EQ(runningRow(), 2);
    c.start("Report"); // a switch; the selection follows
    EXPECT_EQ(runningRow(), 0);
    EXPECT_EQ(window->selectedRow(), 0);
    clock.advance(5000);
    window->Timer1Timer();
    c.toggle();
    EXPECT_EQ(runningRow(), -1);
    EXPECT_EQ(window->projects()[0], (projectDef{"Report", 36000, 5405, 4}));
    c.start("");
    EXPECT_EQ(runningRow(), 0);
    c.stop();
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, AddAppendsAndSelectsOrRefusesABadEstimate) {
    RemoteCommands& c = on(threeProjects);
    const Projects before = window->projects();
    EXPECT_EQ(failureOf([&] { c.add("New", "x"); }), CommandFailure::Usage);
    EXPECT_EQ(message, "'x' is not a valid integer value.");
    EXPECT_EQ(failureOf([&] { c.add("", "90"); }), CommandFailure::Usage);
    EXPECT_EQ(window->projects(), before);
    EXPECT_EQ(test::projectList(*window)->count(), 3);
    EXPECT_EQ(window->selectedRow(), 0);

    c.add("Caf\xc3\xa9", "1:30");
    ASSERT_EQ(window->projects().size(), 4u);
    EXPECT_EQ(window->projects()[3], (projectDef{"Caf\xc3\xa9", 5400, 0, 0}));
    EXPECT_EQ(window->selectedRow(), 3);
    EXPECT_EQ(test::rowText(*window, 3), QString::fromUtf8("Caf\xc3\xa9"));
    c.add("Minutes", "90");
    EXPECT_EQ(window->projects()[4], (projectDef{"Minutes", 5400, 0, 0}));
    c.add("caf\xe9", ""); // not UTF-8: its bytes as they came
    EXPECT_EQ(window->projects()[5], (projectDef{"caf\xe9", 0, 0, 0}));
}

TEST_F(RemoteCommandsTest, StatusIsAnnouncedOncePerChange) {
    RemoteCommands& c = on(threeProjects);
    std::vector<ProgramStatus> announced;
    QObject::connect(&c, &RemoteCommands::statusChanged,
                     [&](const ProgramStatus& status) { announced.push_back(status); });
    // Seconds pass, each with the clock's tick: a second passing is no change.
    const auto seconds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1000);
            window->Timer1Timer();
        }
    };
    c.start("Client");
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0], (ProgramStatus{true, "Client", 0, 1800, 3600}));
    seconds(5);
    EXPECT_EQ(announced.size(), 1);
    c.start("Client"); // runs already
    EXPECT_EQ(announced.size(), 1);
    c.start("Design"); // a switch
    EXPECT_EQ(announced.size(), 2);
    seconds(61);
    EXPECT_EQ(announced.size(), 2);
    window->minuteSaveTimer(); // a minute of the session is a change
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced[2], (ProgramStatus{true, "Design", 61, 61, 0}));
    seconds(5);
    EXPECT_EQ(announced.size(), 3);
    c.stop();
    EXPECT_EQ(announced.size(), 4);
    EXPECT_EQ(announced[3], ProgramStatus{});
    seconds(5); // nothing runs
    c.stop();
    c.toggle(); // starts Design, selected by the start
    seconds(5);
    c.toggle();
    EXPECT_EQ(announced.size(), 6);
    c.stop();
    EXPECT_EQ(announced.size(), 6);
}

// Another machine's journal that cannot be read is named, beside what the others hold.
TEST_F(RemoteCommandsTest, ReportAndLogNameAJournalThatCannotBeRead) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    clock.advance(5000);
    c.stop();
    std::filesystem::create_directory(folder() + "/journal-other-0123abcd.tsv"); // not a file
    const DayRangeRequest days{"2026-12-01", "2026-12-31"};                      // the test clock's days
    const ReportResult report = c.report(days, "project");
    ASSERT_EQ(report.rows.size(), 1u);
    ASSERT_EQ(report.unreadable.size(), 1u);
    EXPECT_NE(report.unreadable[0].find("journal-other-0123abcd.tsv"), std::string::npos);
    const LogResult log = c.log(days);
    EXPECT_EQ(log.sessions.size(), 1u);
    EXPECT_EQ(log.unreadable, report.unreadable);
}

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z, the test clock's start

// A moment as the command line sends it.
QString at(std::int64_t utc) {
    return momentText(utc);
}

struct Dated : RemoteCommandsTest {
    // Every session of the journal: its project, start and end (-1 while it runs), seconds.
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int32_t>> journal() {
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int32_t>> all;
        for (const Session& s : window->history().sessions())
            all.emplace_back(s.title, s.start.utc, s.end ? s.end->utc : -1, s.seconds);
        return all;
    }
    // Seconds pass, with the window's ticks.
    void seconds(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1000);
            window->Timer1Timer();
        }
    }
    std::string clockShown() const { return test::label(*window, "timerLabel")->text().toStdString(); }
};

// A start dated back counts from its moment: the status, the clock, the minute save and the journal say
// the same, and so does the stop.
TEST_F(Dated, StartAtAnEarlierMomentCountsFromIt) {
    RemoteCommands& c = on(threeProjects);
    c.startAt("Client", at(dec16 - 1200));
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(c.status(), (ProgramStatus{true, "Client", 1200, 3000, 3600}));
    EXPECT_EQ(clockShown(), " 0:20:00");
    EXPECT_TRUE(tray.logging);
    seconds(60);
    window->minuteSaveTimer();
    EXPECT_EQ(test::readFile(dataFile()),
              "Report\r\n36000 5400 3\r\nClient\r\n3600 3060 2\r\nDesign\r\n0 0 0\r\n");
    EXPECT_EQ(journal(), (decltype(journal()){{"Client", dec16 - 1200, -1, 1260}}));
    c.stop();
    EXPECT_EQ(window->projects()[1], (projectDef{"Client", 3600, 3060, 2}));
    EXPECT_EQ(journal(), (decltype(journal()){{"Client", dec16 - 1200, dec16 + 60, 1260}}));
}

TEST_F(Dated, StopAtAnEarlierMomentBooksUpToIt) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    seconds(600);
    c.stopAt(at(dec16 + 120));
    EXPECT_EQ(runningRow(), -1);
    EXPECT_EQ(window->projects()[1], (projectDef{"Client", 3600, 1920, 2}));
    EXPECT_EQ(clockShown(), " 0:02:00");
    EXPECT_EQ(journal(), (decltype(journal()){{"Client", dec16, dec16 + 120, 120}}));
    EXPECT_EQ(test::readFile(dataFile()),
              "Report\r\n36000 5400 3\r\nClient\r\n3600 1920 2\r\nDesign\r\n0 0 0\r\n");
    c.stopAt(at(dec16 + 300)); // nothing runs: nothing to do, and no refusal
    EXPECT_EQ(window->projects()[1].used, 1920);
}

// On another project the running session stops at the moment the next one starts; on the same project
// its start moves back, as the history window moves it.
TEST_F(Dated, StartAtWhileASessionRuns) {
    RemoteCommands& c = on(threeProjects);
    c.start("Report");
    seconds(600);
    c.startAt("Client", at(dec16 + 300)); // "I switched at 09:05"
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(window->selectedRow(), 1);
    EXPECT_EQ(window->projects()[0], (projectDef{"Report", 36000, 5700, 4}));
    EXPECT_EQ(c.status(), (ProgramStatus{true, "Client", 300, 2100, 3600}));
    c.startAt("Client", at(dec16 + 300)); // the same start: nothing
    EXPECT_EQ(failureOf([&] { c.startAt("Client", at(dec16 + 200)); }), CommandFailure::Usage);
    EXPECT_EQ(message, "It would overlap the session of \"Report\" from 2026-12-16 09:00:00 to 09:05:00.");
    EXPECT_EQ(c.status(), (ProgramStatus{true, "Client", 300, 2100, 3600}));
    EXPECT_EQ(journal(),
              (decltype(journal()){{"Report", dec16, dec16 + 300, 300}, {"Client", dec16 + 300, -1, 300}}));
    c.startAt("Report", at(dec16 + 420)); // and back
    EXPECT_EQ(journal(), (decltype(journal()){{"Report", dec16, dec16 + 300, 300},
                                              {"Client", dec16 + 300, dec16 + 420, 120},
                                              {"Report", dec16 + 420, -1, 180}}));
    EXPECT_EQ(window->projects()[1], (projectDef{"Client", 3600, 1920, 2}));
}

TEST_F(Dated, RefusalsSayWhyInTheHistoryWindowsWordsAndChangeNothing) {
    RemoteCommands& c = on(threeProjects);
    ASSERT_EQ(window->history().add("Design", dec16 - 3600, dec16 - 1800), "");
    c.start("Report");
    seconds(600);
    const Projects before = window->projects();
    const auto journalBefore = journal();
    const struct {
        const char* what;
        std::function<void(RemoteCommands&)> command;
        CommandFailure failure;
        const char* message; // nullptr: only the failure is checked
    } cases[] = {
        {"a start to come", [](RemoteCommands& c) { c.startAt("Client", at(dec16 + 660)); },
         CommandFailure::Usage, "A session cannot lie in the future."},
        {"a switch before the running start", [](RemoteCommands& c) { c.startAt("Client", at(dec16 - 60)); },
         CommandFailure::Usage, "The end of a session must come after its start."},
        {"a switch at the running start", [](RemoteCommands& c) { c.startAt("Client", at(dec16)); },
         CommandFailure::Usage, "The end of a session must come after its start."},
        {"a later start of the running one", [](RemoteCommands& c) { c.startAt("Report", at(dec16 + 60)); },
         CommandFailure::Usage, "A running session can only be given an earlier start."},
        {"an earlier start over another session",
         [](RemoteCommands& c) { c.startAt("Report", at(dec16 - 2000)); }, CommandFailure::Usage,
         "It would overlap the session of \"Design\" from 2026-12-16 08:00:00 to 08:30:00."},
        {"a stop to come", [](RemoteCommands& c) { c.stopAt(at(dec16 + 660)); }, CommandFailure::Usage,
         "A session cannot lie in the future."},
        {"a stop at its start", [](RemoteCommands& c) { c.stopAt(at(dec16)); }, CommandFailure::Usage,
         "The end of a session must come after its start."},
        {"a stop before its start", [](RemoteCommands& c) { c.stopAt(at(dec16 - 60)); },
         CommandFailure::Usage, "The end of a session must come after its start."},
        {"no moment", [](RemoteCommands& c) { c.stopAt("soon"); }, CommandFailure::Usage, nullptr},
        {"no moment for a start", [](RemoteCommands& c) { c.startAt("Client", "soon"); },
         CommandFailure::Usage, nullptr},
        {"no such project", [](RemoteCommands& c) { c.startAt("Nobody", at(dec16 + 60)); },
         CommandFailure::NoSuchProject, "there is no project titled 'Nobody'"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(failureOf([&] { k.command(c); }), k.failure);
        if (k.message) {
            EXPECT_EQ(message, k.message);
        }
        EXPECT_EQ(runningRow(), 0);
        EXPECT_EQ(window->projects(), before);
        EXPECT_EQ(journal(), journalBefore);
    }
    c.stop();
    // With nothing running, a start goes back no further than the end of the last session.
    const struct {
        std::int64_t from;
        const char* message;
    } idle[] = {
        {dec16 + 300, "It would overlap the session of \"Report\" from 2026-12-16 09:00:00 to 09:10:00."},
        {dec16 - 1801, "It would overlap the session of \"Design\" from 2026-12-16 08:00:00 to 08:30:00."},
    };
    for (const auto& k : idle) {
        EXPECT_EQ(failureOf([&] { c.startAt("Client", at(k.from)); }), CommandFailure::Usage);
        EXPECT_EQ(message, k.message);
        EXPECT_EQ(runningRow(), -1);
    }
    c.startAt("Client", at(dec16 + 600)); // at the end of the last
    EXPECT_EQ(c.status().seconds, 0);
}

// The project of the session that ended last, on this computer or another.
TEST_F(Dated, ContinueStartsTheProjectOfTheLastSession) {
    RemoteCommands& c = on(threeProjects);
    EXPECT_EQ(failureOf([&] { c.continueLast(""); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "there is no session to continue");
    ASSERT_EQ(window->history().add("Design", dec16 - 3600, dec16 - 1800), "");
    ASSERT_EQ(window->history().add("Report", dec16 - 7200, dec16 - 5400), "");
    c.continueLast("");
    EXPECT_EQ(runningRow(), 2);
    EXPECT_EQ(window->selectedRow(), 2);
    c.continueLast(""); // the running one is the last: it runs already
    EXPECT_EQ(runningRow(), 2);
    seconds(60);
    c.start("Client");
    seconds(60);
    c.stop();
    seconds(60); // nothing runs
    c.continueLast(at(dec16 + 150));
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(c.status().seconds, 30);
    c.stop();
    seconds(120);

    // Another computer's session ended later, on a project this table no longer has.
    JournalRecord other{dec16 + 300,
                        RecordKind::Add,
                        "00000000000000aa",
                        {dec16 + 200, 0},
                        Instant{dec16 + 250, 0},
                        50,
                        std::nullopt,
                        "Gone",
                        1};
    test::writeFile(folder() + "/journal-laptop.tsv", std::string(journalHeader) + formatRecord(other));
    EXPECT_EQ(failureOf([&] { c.continueLast(""); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "the project of the last session, 'Gone', is no longer in the list");
    other.title = "Report";
    test::writeFile(folder() + "/journal-laptop.tsv", std::string(journalHeader) + formatRecord(other));
    c.continueLast("");
    EXPECT_EQ(runningRow(), 0);
}

// A crash after a start dated back: the next start closes the session with its seconds from the moment.
TEST_F(Dated, CrashAfterAStartAtClosesTheSessionFromItsMoment) {
    RemoteCommands& c = on(threeProjects);
    c.startAt("Design", at(dec16 - 600));
    seconds(61);
    window->minuteSaveTimer();
    window.reset(); // cut off: no shutdown ran
    start(nullptr);
    EXPECT_EQ(window->projects()[2], (projectDef{"Design", 0, 661, 1}));
    const std::vector<Session> sessions = window->history().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].cut);
    EXPECT_EQ(sessions[0].start.utc, dec16 - 600);
    EXPECT_EQ(sessions[0].seconds, 661);
}

// The mends from outside, made by the history's rules on the window's table: each books its difference,
// saves ov.data, and is one record of the journal; the history window, when open, shows it at once.
TEST_F(RemoteCommandsTest, MendsBookTheirDifferenceSaveAndShowAtOnce) {
    RemoteCommands& c = on(threeProjects);
    window->History1Click();
    const QAbstractItemModel& shown =
        *window->historyWindow()->findChild<QTableView*>("sessionsView")->model();
    const std::int64_t now = clock.utcNow();
    const auto ago = [&](int minutes) { return momentText(now - minutes * 60); };
    const std::string journal = folder() + "/" + journalFileName(machineName());
    const auto records = [&] {
        if (!std::filesystem::exists(journal)) return std::ptrdiff_t{0};
        const std::string text = test::readFile(journal);
        return std::count(text.begin(), text.end(), '\n');
    };
    std::string name;
    const struct {
        const char* what;
        std::function<LogResult()> mend;
        Projects table;
        int shownRows;
    } steps[] = {
        {"track",
         [&] { return c.track("Client", ago(180), ago(120)); },
         {{"Report", 36000, 5400, 3}, {"Client", 3600, 5400, 2}, {"Design", 0, 0, 0}},
         1},
        {"edit --end",
         [&] { return c.edit(name.substr(0, 8), QString(), ago(90), ""); },
         {{"Report", 36000, 5400, 3}, {"Client", 3600, 7200, 2}, {"Design", 0, 0, 0}},
         1},
        {"edit --project",
         [&] { return c.edit(name, QString(), QString(), "Design"); },
         {{"Report", 36000, 5400, 3}, {"Client", 3600, 1800, 1}, {"Design", 0, 5400, 1}},
         1},
        {"delete",
         [&] { return c.remove(name.substr(0, 8)); },
         {{"Report", 36000, 5400, 3}, {"Client", 3600, 1800, 1}, {"Design", 0, 0, 0}},
         0},
    };
    std::ptrdiff_t count = records();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const LogResult log = step.mend();
        ASSERT_EQ(log.sessions.size(), 1u);
        if (name.empty()) name = log.sessions[0].name;
        EXPECT_EQ(log.sessions[0].name, name);
        EXPECT_EQ(window->projects(), step.table);
        Projects saved;
        readDataFile(dataFile(), saved);
        EXPECT_EQ(saved, step.table);
        // One record each; the first also heads the new journal file.
        const std::ptrdiff_t after = records();
        EXPECT_EQ(after - count, count == 0 ? 2 : 1);
        count = after;
        EXPECT_EQ(shown.rowCount(), step.shownRows);
    }
}

// What the history window refuses, the commands refuse in its words; and a session is named by enough of
// its name.
TEST_F(RemoteCommandsTest, MendsAreRefusedInTheHistoryWindowsWords) {
    RemoteCommands& c = on(threeProjects);
    const std::int64_t now = clock.utcNow();
    const auto ago = [&](int minutes) { return momentText(now - minutes * 60); };
    const std::string done = c.track("Client", ago(180), ago(120)).sessions.at(0).name;
    c.start("Report");
    std::string running;
    for (const Session& s : window->history().sessions())
        if (!s.end) running = s.name;
    ASSERT_FALSE(running.empty());
    const struct {
        const char* what;
        std::function<void()> mend;
        CommandFailure failure;
        std::string message;
    } cases[] = {
        {"overlap", [&] { c.track("Design", ago(150), ago(100)); }, CommandFailure::Usage,
         "It would overlap the session of \"Client\" from 2026-12-16 06:00:00 to "
         "07:00:00."},
        {"no such project", [&] { c.track("Nobody", ago(300), ago(240)); }, CommandFailure::NoSuchProject,
         "There is no project \"Nobody\" in the list."},
        {"end before start", [&] { c.edit(done, QString(), ago(200), ""); }, CommandFailure::Usage,
         "The end of a session must come after its start."},
        {"end of the running one", [&] { c.edit(running, QString(), ago(1), ""); }, CommandFailure::Usage,
         "A running session has no end yet; stop it first."},
        {"project of the running one", [&] { c.edit(running, QString(), QString(), "Client"); },
         CommandFailure::Usage, "The project of a running session cannot be changed; stop it first."},
        {"delete the running one", [&] { c.remove(running.substr(0, 8)); }, CommandFailure::Usage,
         "A running session cannot be deleted; stop it first."},
        {"unknown session", [&] { c.remove("not-a-name"); }, CommandFailure::NoSuchProject,
         "no session is named 'not-a-name'"},
        {"a moment not read", [&] { c.track("Client", QStringLiteral("soon"), ago(10)); },
         CommandFailure::Usage, ""},
    };
    const Projects before = window->projects();
    const std::string journal = test::readFile(folder() + "/" + journalFileName(machineName()));
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        EXPECT_EQ(failureOf(cs.mend), cs.failure);
        if (!cs.message.empty()) {
            EXPECT_EQ(message, cs.message);
        }
        EXPECT_EQ(window->projects(), before);
        EXPECT_EQ(test::readFile(folder() + "/" + journalFileName(machineName())), journal);
    }
    EXPECT_EQ(runningRow(), 0);
}

TEST_F(RemoteCommandsTest, EndingWindowRefusesEveryCommand) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    window->endProgram(EndRequest::Exit);
    test::settleEnd();
    ASSERT_TRUE(window->ending());
    const std::function<void()> all[] = {
        [&] { c.start("Report"); },
        [&] { c.start(""); },
        [&] { c.stop(); },
        [&] { c.toggle(); },
        [&] { c.add("New", ""); },
        [&] { c.show(); },
        [&] { c.hide(); },
        [&] { c.toggleWindow(); },
        [&] { c.quit(); },
        [&] { c.status(); },
        [&] { c.projects(); },
        [&] { c.report({}, "project"); },
        [&] { c.log({}); },
        [&] { c.track("Client", "", ""); },
        [&] { c.edit("0", "", "", ""); },
        [&] { c.remove("0"); },
    };
    for (const auto& command : all) EXPECT_EQ(failureOf(command), CommandFailure::NotRunning);
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(window->projects().size(), 3u);
    window->FormDestroy();
}

// The box of the start-up about a hotkey that cannot be had holds up neither the commands that read nor
// quit. Those that change something are answered as by a copy that is starting, and none runs in the
// start-up's middle. A quit ends the program in order: the box closes, the window never shows, and the
// end writes both files.
TEST_F(RemoteCommandsTest, WhileTheStartUpsBoxIsOpenReadsAndQuitAreAnswered) {
    std::filesystem::create_directories(folder());
    test::writeFile(dataFile(), threeProjects);
    test::writeFile(configFile(), "[Main]\r\nselected=1\r\nDisplayFormOnLoad=1\r\n");
    hotkey.taken = true;
    make();
    RemoteCommands& c = *(commands = new RemoteCommands(*window));
    const std::function<void()> changes[] = {
        [&] { c.start("Report"); }, [&] { c.start(""); }, [&] { c.stop(); }, [&] { c.toggle(); },
        [&] { c.add("New", ""); },  [&] { c.show(); },    [&] { c.hide(); }, [&] { c.toggleWindow(); },
    };
    bool inside = false;
    boxes.whileOpen = [&] {
        inside = true;
        EXPECT_EQ(c.status(), ProgramStatus{});
        const ProjectListing listing = c.projects();
        EXPECT_EQ(listing.projects.size(), 3u);
        EXPECT_EQ(listing.runningRow, -1);
        EXPECT_TRUE(c.report({"2026-12-01", "2026-12-31"}, "project").rows.empty());
        EXPECT_TRUE(c.log({"2026-12-01", "2026-12-31"}).sessions.empty());
        for (const auto& change : changes) {
            EXPECT_EQ(failureOf(change), CommandFailure::NotReady);
            EXPECT_EQ(message, "Orvanta is starting");
        }
        c.quit();
        QCoreApplication::processEvents(); // its turn comes inside the box, as in the program
    };
    window->FormCreate();
    EXPECT_TRUE(inside);
    EXPECT_EQ(boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
    EXPECT_TRUE(window->ending());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(runningRow(), -1);
    EXPECT_EQ(window->projects().size(), 3u);
    test::settleEnd();
    window->FormDestroy();
    EXPECT_EQ(test::readFile(dataFile()), threeProjects);
    const std::string settings = test::readFile(configFile());
    EXPECT_NE(settings.find("selected=1\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Shifts=5\r\n"), std::string::npos) << settings; // written as at every end
}

// The start-up's boxes open only once the files are read and the sessions a crash cut off are closed:
// inside the box about a damaged data file, the commands read what the program goes on with.
TEST_F(RemoteCommandsTest, InsideTheBoxOfADamagedFileTheReadsFindTheFilesRead) {
    on(threeProjects).start("Client");
    clock.advance(90'000);
    window->minuteSaveTimer();
    // A crash: no end, no save. The data file is then found damaged after its first record.
    test::writeFile(dataFile(), "Report\r\n36000 5400 3\r\nClient\r\nseven 1800 1\r\n");
    make();
    RemoteCommands& c = *(commands = new RemoteCommands(*window));
    std::optional<LogResult> log;
    std::optional<ProjectListing> listing;
    boxes.whileOpen = [&] {
        log = c.log({"2026-12-01", "2026-12-31"});
        listing = c.projects();
    };
    window->FormCreate();
    ASSERT_EQ(boxes.errors, std::vector<QString>{"Invalid numeric input."});
    ASSERT_TRUE(log && listing);
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_EQ(log->sessions[0].title, "Client");
    EXPECT_TRUE(log->sessions[0].cut);
    EXPECT_TRUE(log->sessions[0].end.has_value());
    EXPECT_EQ(listing->projects, window->projects());
    EXPECT_EQ(listing->projects.size(), 1u);
    window->FormDestroy();
}

} // namespace
} // namespace orvanta
