// The mends of the history with no copy running: the command holds the data folder for its write, makes
// the mend by the history window's rules, and leaves the journal and ov.data as the program would.

#include "model/journal_file.h"
#include "model/project_file.h"
#include "shell/SHFolder.h"
#include "shell/instance_lock.h"
#include "shell/mends_at_rest.h"
#include "shell/moments.h"
#include "support/project_print.h"
#include "support/test_clock.h"
#include "support/test_support.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace orvanta {
namespace {

constexpr char table[] = "Report\r\n36000 5400 3\r\nClient\r\n0 3600 1\r\nDesign\r\n0 0 0\r\n";

// Two sessions of Client on 2026-12-15, whose names share their first eight digits, and one of Report.
constexpr char journal[] =
    "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n"
    "2026-12-15T08:00:00Z\tstart\tabcdef0011111111\t2026-12-15T08:00:00+00:00\t\t0\t1800\tClient\n"
    "2026-12-15T09:00:00Z\tend\tabcdef0011111111\t2026-12-15T08:00:00+00:00\t2026-12-15T09:00:00+00:00\t"
    "3600\t\tClient\n"
    "2026-12-15T10:00:00Z\tstart\tabcdef0022222222\t2026-12-15T10:00:00+00:00\t\t0\t1800\tClient\n"
    "2026-12-15T10:30:00Z\tend\tabcdef0022222222\t2026-12-15T10:00:00+00:00\t2026-12-15T10:30:00+00:00\t"
    "1800\t\tClient\n"
    "2026-12-15T12:00:00Z\tstart\t1234567812345678\t2026-12-15T11:00:00+00:00\t\t0\t3600\tReport\n"
    "2026-12-15T12:00:00Z\tend\t1234567812345678\t2026-12-15T11:00:00+00:00\t2026-12-15T12:00:00+00:00\t"
    "3600\t\tReport\n";

// Every file of a folder and its bytes, but the lock file, which a command that holds the folder leaves
// as the program does.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : test::listFolder(folder))
        if (name != "orvanta.lock" && !std::filesystem::is_directory(folder + "/" + name))
            files[name] = test::readFile(folder + "/" + name);
    return files;
}

// "2026-12-15 hh:mm" of the test's clock, which keeps UTC, in the exact form the command line sends.
QString at(int hour, int minute = 0) {
    return momentText(1797292800 + hour * 3600 + minute * 60); // 2026-12-15T00:00:00Z
}

struct MendsAtRestTest : ::testing::Test {
    test::TempDir dir;
    std::string folder = dataFolderPath(dir.path());
    test::TestClock clock; // 2026-12-16 09:00 UTC
    MendsAtRest mends{dir.path(), clock};
    std::string message;

    MendsAtRestTest() {
        std::filesystem::create_directories(folder);
        test::writeFile(folder + "/ov.data", table);
        test::writeFile(folder + "/" + journalFileName(machineName()), journal);
    }
    Projects saved() const {
        Projects projects;
        readDataFile(folder + "/ov.data", projects);
        return projects;
    }
    std::size_t records() const {
        const std::string text = test::readFile(folder + "/" + journalFileName(machineName()));
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    CommandFailure failureOf(const std::function<void()>& mend) {
        try {
            mend();
        } catch (const CommandError& e) {
            message = e.what();
            return e.failure();
        }
        ADD_FAILURE() << "carried out";
        return CommandFailure::Failed;
    }
};

// Each mend books its difference in ov.data and adds one record to the journal; each answers the session
// as it now is (or was, when removed).
TEST_F(MendsAtRestTest, EachMendIsOneRecordAndItsDifferenceInTheDataFile) {
    std::string added;
    const struct {
        const char* what;
        std::function<LogResult()> mend;
        Projects table;       // ov.data afterwards
        std::int32_t seconds; // of the session answered
        const char* title;
    } steps[] = {
        {"track",
         [&] { return mends.track("Client", at(13), at(14, 30)); },
         {{"Report", 36000, 5400, 3}, {"Client", 0, 9000, 2}, {"Design", 0, 0, 0}},
         5400,
         "Client"},
        {"edit --end",
         [&] { return mends.edit(added.substr(0, 8), QString(), at(14), ""); },
         {{"Report", 36000, 5400, 3}, {"Client", 0, 7200, 2}, {"Design", 0, 0, 0}},
         3600,
         "Client"},
        {"edit --start --project",
         [&] { return mends.edit(added, at(12, 30), QString(), "Design"); },
         {{"Report", 36000, 5400, 3}, {"Client", 0, 3600, 1}, {"Design", 0, 5400, 1}},
         5400,
         "Design"},
        {"delete",
         [&] { return mends.remove(added.substr(0, 9)); },
         {{"Report", 36000, 5400, 3}, {"Client", 0, 3600, 1}, {"Design", 0, 0, 0}},
         5400,
         "Design"},
    };
    std::size_t count = records();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const LogResult log = step.mend();
        ASSERT_EQ(log.sessions.size(), 1u);
        const Session& session = log.sessions[0];
        if (added.empty()) added = session.name;
        EXPECT_EQ(session.name, added);
        // Printed with the short name that a later command takes.
        EXPECT_EQ(log.names, std::vector<std::string>{added.substr(0, 8)});
        EXPECT_EQ(session.title, step.title);
        EXPECT_EQ(session.seconds, step.seconds);
        EXPECT_EQ(saved(), step.table);
        EXPECT_EQ(records(), ++count);
    }
}

// What the history window refuses is refused in its words, and nothing is written.
TEST_F(MendsAtRestTest, RefusalsInTheWindowsWordsWriteNothing) {
    const struct {
        const char* what;
        std::function<void()> mend;
        CommandFailure failure;
        const char* message;
    } cases[] = {
        {"overlap", [&] { mends.track("Report", at(8, 30), at(9, 30)); }, CommandFailure::Usage,
         "It would overlap the session of \"Client\" from 2026-12-15 08:00:00 to "
         "09:00:00."},
        {"no such project", [&] { mends.track("Nobody", at(13), at(14)); }, CommandFailure::NoSuchProject,
         "There is no project \"Nobody\" in the list."},
        {"end before start", [&] { mends.edit("12345678", QString(), at(10), ""); }, CommandFailure::Usage,
         "The end of a session must come after its start."},
        {"in the future", [&] { mends.track("Client", at(13), momentText(clock.utcNow() + 60)); },
         CommandFailure::Usage, "A session cannot lie in the future."},
        {"edit to no such project", [&] { mends.edit("12345678", QString(), QString(), "Nobody"); },
         CommandFailure::NoSuchProject, "There is no project \"Nobody\" in the list."},
        {"unknown session", [&] { mends.remove("ffff0000"); }, CommandFailure::NoSuchProject,
         "no session is named 'ffff0000'"},
        {"ambiguous session", [&] { mends.remove("abcdef00"); }, CommandFailure::Usage,
         "'abcdef00' names 2 sessions; give more of the name"},
        {"ambiguous in edit", [&] { mends.edit("abc", at(7), QString(), ""); }, CommandFailure::Usage,
         "'abc' names 2 sessions; give more of the name"},
    };
    const auto before = contentsOf(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.mend), c.failure);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(contentsOf(folder), before);
    }
    // Nine digits tell the two apart.
    const LogResult removed = mends.remove("abcdef002");
    EXPECT_EQ(removed.sessions.at(0).name, "abcdef0022222222");
    EXPECT_EQ(removed.names, std::vector<std::string>{"abcdef002"});
}

// A copy that started meanwhile holds the folder: the command writes nothing beside it.
TEST_F(MendsAtRestTest, CopyThatHoldsTheFolderIsNeverWrittenBeside) {
    InstanceLock copy;
    ASSERT_TRUE(copy.claim(folder));
    const auto before = contentsOf(folder);
    EXPECT_EQ(failureOf([&] { mends.track("Client", at(13), at(14)); }), CommandFailure::Failed);
    EXPECT_NE(message.find("Orvanta started meanwhile"), std::string::npos) << message;
    EXPECT_EQ(failureOf([&] { mends.remove("12345678"); }), CommandFailure::Failed);
    EXPECT_EQ(contentsOf(folder), before);
}

} // namespace
} // namespace orvanta
