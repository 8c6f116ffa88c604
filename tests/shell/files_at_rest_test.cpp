// The read commands without a running copy: the data file and the journal read as they lie, and nothing
// written; the commands that change something refused.

#include "model/journal_file.h"
#include "model/shared_table.h"
#include "shell/command_line.h"
#include "shell/files_at_rest.h"
#include "support/project_print.h"
#include "support/test_clock.h"
#include "support/test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace orvanta {
namespace {

// Two lines for each project, ended by CR and LF: the title, then three numbers. The second is the
// seconds used and the third the sessions, as the test with another machine's ledger changes them.
constexpr char table[] = "Report\r\n36000 5400 3\r\nClient\r\n0 3600 1\r\n";

// Every file of a folder and its bytes.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
    // Keyed by name, so two states of the folder compare equal whatever order the files are listed
    // in. Reading each entry as a file suits folders that hold no subfolder.
    std::map<std::string, std::string> files;
    for (const std::string& name : test::listFolder(folder))
        files[name] = test::readFile(folder + "/" + name);
    return files;
}

struct FilesAtRestTest : ::testing::Test {
    test::TempDir dir;
    std::string folder = dir / "orvanta";
    test::TestClock clock; // 2026-12-16 09:00 UTC
    // Must come after the folder's name and the clock, which it is built from. Members are made
    // before the constructor's body runs, so this one is made while its folder does not exist yet.
    FilesAtRest files{folder, clock};

    FilesAtRestTest() { std::filesystem::create_directories(folder); }
    void write(const std::string& name, const std::string& bytes) {
        test::writeFile(folder + "/" + name, bytes);
    }
};

TEST_F(FilesAtRestTest, ProjectsAsTheDataFileHasThem) {
    write("ov.data", table);
    const ProjectListing list = files.projects();
    EXPECT_EQ(list.projects, (Projects{{"Report", 36000, 5400, 3}, {"Client", 0, 3600, 1}}));
    // No row is marked as running.
    EXPECT_EQ(list.runningRow, -1);
    EXPECT_EQ(files.status(), ProgramStatus{}); // nothing runs without the program
}

TEST_F(FilesAtRestTest, ProjectsAsTheLedgersOfASharedFolderAddUp) {
    // Another machine logged a minute on Report; its ov.data has not come (or lost to this one's).
    write("ov.data", table);
    write(journalFileName(machineName()), ""); // this machine used the folder before
    // A table under another machine's name plays that machine in the same folder.
    SharedTable desk(folder, "desk-00000000");
    Projects projects{{"Report", 36000, 5400, 3}, {"Client", 0, 3600, 1}};
    // Started with the numbers as they are in ov.data and changed afterwards, so that what the
    // desk adds is the difference: 60 seconds and one session. The read then has to give 5400 + 60
    // = 5460 and 3 + 1 = 4.
    desk.start(projects, table, true);
    projects[0].used += 60;
    projects[0].sessions += 1;
    desk.save(projects, nullptr, {});
    // Listed after the desk has written, so a difference can come from the read alone.
    const std::vector<std::string> before = test::listFolder(folder);
    EXPECT_EQ(files.projects().projects, (Projects{{"Report", 36000, 5460, 4}, {"Client", 0, 3600, 1}}));
    EXPECT_EQ(test::listFolder(folder), before); // read, nothing written
}

TEST_F(FilesAtRestTest, NoDataFileNoProjectsAndNothingMade) {
    EXPECT_TRUE(files.projects().projects.empty());
    EXPECT_TRUE(files.log({"2026-12-16", ""}).sessions.empty());
    EXPECT_TRUE(test::listFolder(folder).empty());

    // Here the folder itself is missing, not just empty, and reading must not make it.
    FilesAtRest nowhere(dir / "none", clock);
    EXPECT_TRUE(nowhere.projects().projects.empty());
    EXPECT_TRUE(nowhere.report({"2026-12-16", ""}, "project").rows.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

TEST_F(FilesAtRestTest, DamagedDataFileFailsAndIsLeftAsItIs) {
    // The word stands where a number belongs, which makes the file unreadable as a table.
    write("ov.data", "Report\r\nlots 0 0\r\n");
    // The journal itself is sound, with an open session of this machine. Closing that takes the
    // seconds in ov.data, so the log and the report depend on the damaged file as well.
    write(journalFileName(machineName()),
          "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n"
          "2026-12-16T09:00:00Z\tstart\t1111111111111111\t2026-12-16T10:00:00+01:00\t\t0\t0\tReport\n");
    const auto before = contentsOf(folder);
    // Each read is tried by itself, since the first to throw would keep the others from running.
    const std::function<void()> reads[] = {[&] { files.projects(); },
                                           [&] {
                                               files.log({"2026-12-16", ""});
                                           },
                                           [&] {
                                               files.report({"2026-12-16", ""}, "day");
                                           }};
    for (const auto& read : reads) {
        try {
            read();
            // Reached when the read did not throw. An exception of another type is not caught here
            // and fails the test through gtest.
            ADD_FAILURE() << "read";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Failed);
            EXPECT_NE(std::string(e.what()).find("ov.data cannot be read"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(contentsOf(folder), before); // no copy kept aside, no lock, nothing
}

// What needs the running copy is refused before the files are touched (performAtRest).
TEST_F(FilesAtRestTest, EveryChangeIsRefused) {
    write("ov.data", table);
    struct Case {
        Verb verb;
        QStringList arguments;
        const char* message;
    };
    const char* const launchFirst = "Orvanta is not running (--launch starts it first)";
    // Report is in the table and would be a proper title to start, yet it gets the same answer as
    // the empty one: the refusal does not depend on the arguments.
    const Case cases[] = {
        {Verb::Start, {"Report"}, launchFirst},
        {Verb::Start, {""}, launchFirst},
        {Verb::Stop, {}, launchFirst},
        {Verb::Toggle, {}, launchFirst},
        {Verb::Add, {"New", "90"}, launchFirst},
        {Verb::Show, {}, launchFirst},
        {Verb::Hide, {}, launchFirst},
        {Verb::ToggleWindow, {}, launchFirst},
        {Verb::Quit, {}, "Orvanta is not running"}, // quitting has nothing to start first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(verbName(c.verb).toStdString());
        try {
            // The lookup is followed without a check, so each verb listed above must be in the
            // table of commands.
            performAtRest(files, *commandInfo(c.verb), c.arguments);
            ADD_FAILURE() << "carried out";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::NotRunning);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The folder must hold the data file alone, with its bytes unchanged.
    EXPECT_EQ(contentsOf(folder), (std::map<std::string, std::string>{{"ov.data", table}}));
}

// A session of this machine that a crash left open is closed as the next start will close it; one that
// runs on another machine runs on.
TEST_F(FilesAtRestTest, SessionCutOffHereIsClosedWithTheSecondsTheTableHolds) {
    write("ov.data", table);
    // The first session has a start and an end and keeps its 3600 seconds. The last one has just a
    // start, which notes 3600 seconds used before it, and it is the one to be closed.
    write(
        journalFileName(machineName()),
        "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n"
        "2026-12-15T08:00:00Z\tstart\t2222222222222222\t2026-12-15T09:00:00+01:00\t\t0\t2600\tClient\n"
        "2026-12-15T09:00:00Z\tend\t2222222222222222\t2026-12-15T09:00:00+01:00\t2026-12-15T10:00:00+01:00\t"
        "3600\t\tClient\n"
        "2026-12-16T09:00:00Z\tstart\t1111111111111111\t2026-12-16T10:00:00+01:00\t\t0\t3600\tReport\n");
    // The file's name marks it as another machine's, and that alone sets its open session apart
    // from the one cut off here.
    write("journal-elsewhere-0badcafe.tsv",
          "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n"
          "2026-12-16T07:00:00Z\tstart\t3333333333333333\t2026-12-16T08:00:00+01:00\t\t0\t0\tReport\n");
    const auto before = contentsOf(folder);

    const LogResult log = files.log({"2026-12-15", "2026-12-16"});
    EXPECT_EQ(log.now, clock.utcNow());
    // The sessions come by their start, not file by file: 08:00 UTC on the 15th, then 07:00 and
    // 09:00 on the 16th. An ASSERT, as the lines below index into the list.
    ASSERT_EQ(log.sessions.size(), 3u);
    const Session& ended = log.sessions[0];
    EXPECT_EQ(ended.name, "2222222222222222");
    EXPECT_FALSE(ended.cut);
    const Session& elsewhere = log.sessions[1];
    EXPECT_EQ(elsewhere.name, "3333333333333333");
    EXPECT_FALSE(elsewhere.end);
    EXPECT_FALSE(elsewhere.cut);
    const Session& cut = log.sessions[2];
    EXPECT_EQ(cut.name, "1111111111111111");
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.seconds, 1800); // used 5400 in the table, 3600 before the session
    ASSERT_TRUE(cut.end);
    // The end is reckoned from the seconds and not from the clock: 09:00 UTC and 1800 seconds make
    // 09:30, although the clock of the test stands at 09:00.
    EXPECT_EQ(cut.end->utc, cut.start.utc + 1800);

    // The session that runs elsewhere adds nothing to the report: Report has the 1800 seconds of
    // the closed session, without the two hours since 07:00 UTC.
    EXPECT_EQ(files.report({"2026-12-15", "2026-12-16"}, "project").rows,
              (std::vector<ReportRow>{{"", "Client", 3600}, {"", "Report", 1800}}));
    EXPECT_EQ(contentsOf(folder), before);
}

// Another machine's journal that cannot be read is named with what could be read, never passed over.
TEST_F(FilesAtRestTest, JournalThatCannotBeReadIsNamed) {
    write("ov.data", table);
    // An end without its start is enough for a whole session, as the line carries the start and
    // the seconds too.
    write(
        "journal-desk.tsv",
        "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n"
        "2026-12-16T09:00:00Z\tend\t2222222222222222\t2026-12-16T09:00:00+01:00\t2026-12-16T10:00:00+01:00\t"
        "3600\t\tClient\n"
        "a damaged line, skipped as before\n");
    // A folder under a journal's name cannot be opened as a file by any user, while taking away
    // read permission would not stop root.
    std::filesystem::create_directory(folder + "/journal-laptop.tsv");
    const std::vector<std::string> unreadable = {folder +
                                                 "/journal-laptop.tsv cannot be read: File access denied"};

    const ReportResult report = files.report({"2026-12-16", ""}, "project");
    EXPECT_EQ(report.rows, (std::vector<ReportRow>{{"", "Client", 3600}}));
    EXPECT_EQ(report.unreadable, unreadable);
    // The log must name the same file as the report does, next to the one session that it could
    // read.
    const LogResult log = files.log({"2026-12-16", ""});
    EXPECT_EQ(log.sessions.size(), 1u);
    EXPECT_EQ(log.unreadable, unreadable);

    // With the obstacle gone the list is empty again, so the files are read anew for each question
    // and no failure is remembered.
    std::filesystem::remove(folder + "/journal-laptop.tsv");
    EXPECT_TRUE(files.report({"2026-12-16", ""}, "project").unreadable.empty());
    EXPECT_TRUE(files.log({"2026-12-16", ""}).unreadable.empty());
}

} // namespace
} // namespace orvanta
