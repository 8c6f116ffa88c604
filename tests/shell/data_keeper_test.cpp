// The keeper of the data folder, without any window: start-up, saves and what it tells, the end, and
// the guard of the one running copy.

#include "model/errors.h"
#include "model/file_kit.h"
#include "shell/data_keeper.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvanta {
namespace {

using test::readFile;
using test::writeFile;

// A project takes two lines, its name and then three numbers, each ended by CR LF. Tests compare
// the saved file with this text byte for byte, so a change of spacing or line ends here changes
// what they demand.
constexpr const char* twoProjects = "Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n";

// QCoreApplication keeps references to argc and argv for its whole life, so they are static. The
// object is made once and not deleted, so that later tests in the same process find it through
// instance().
void application() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Processes events until `done` or two seconds pass.
template <class F> bool waitFor(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so a condition that came true in the last round of events counts even when
    // the time has run out.
    return done();
}

// Gives the permission bits with set-id and sticky bits, without the file type. A path that cannot
// be examined gives 0, so a comparison with 0700 fails for a missing folder too.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A keeper on a data home of its own, with a disk that can be made full and a record of what it told.
struct KeeperTest : ::testing::Test {
    // The order of these members matters: the runtime folder lies in dir, the environment variable
    // needs its path, and the keeper made last uses the disk and the record. Destruction runs
    // backwards, so the keeper goes first, while what it refers to still exists.
    test::TempDir dir;
    // The runtime folder lies inside the test's own folder, so its locks cannot meet those of a
    // copy running on the same machine. Mode 0700 is what XDG_RUNTIME_DIR is required to have.
    std::string runtime = [this] {
        std::filesystem::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
        return dir / "runtime";
    }();
    test::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.c_str()};
    test::FullDisk disk;                            // when made full, every write fails
    std::vector<std::pair<std::string, bool>> told; // text, error
    std::unique_ptr<DataKeeper> keeper = make(dir / "share");

    // Further keepers made here share the disk and the record of the fixture, so what a second
    // keeper tells also lands in told. The callback holds this, so a keeper must not outlive the
    // fixture.
    std::unique_ptr<DataKeeper> make(const std::string& home) {
        auto k = std::make_unique<DataKeeper>(home, disk.writer());
        k->setTell([this](const std::string& text, bool error) { told.emplace_back(text, error); });
        return k;
    }
    std::string folder() const { return dir / "share/orvanta"; }
    std::string dataFile() const { return dir / "share/orvanta/ov.data"; }
    // Writes the data file before the keeper opens the folder and loads the table, so the keeper
    // knows this content as the version it last saw. It makes the folder itself, which matters to
    // tests that removed it before.
    Projects start(const char* data) {
        std::filesystem::create_directories(folder());
        writeFile(dataFile(), data);
        keeper->openFolder();
        Projects projects;
        keeper->loadTable(projects);
        return projects;
    }
};

TEST_F(KeeperTest, StartsOnItsOwnFolderAndClearsWhatInterruptedSavesLeft) {
    // ov.data is a link to a file in another folder; saves of it write their temporary files there.
    std::filesystem::create_directories(folder());
    std::filesystem::create_directories(dir / "synced");
    writeFile(dir / "synced/projects.txt", twoProjects);
    std::filesystem::create_symlink(dir / "synced/projects.txt", dataFile());
    // A leftover is named with a dot, the name of the file being saved, ".tmp-" and six
    // characters. The first three belong to files of the keeper and must go; the one for other.txt
    // has the same form but belongs to another file, so it stays, as does notes.txt.
    for (const char* name :
         {"synced/.projects.txt.tmp-a1B2c3", "share/orvanta/.ov.data.tmp-Zz9Yy8",
          "share/orvanta/.ovconf.tmp-000000", "synced/.other.txt.tmp-a1B2c3", "synced/notes.txt"})
        writeFile(dir / name, "left");
    keeper->openFolder();
    // The keeper goes on naming the link, not the file it leads to.
    EXPECT_EQ(keeper->fileNames().dataFile, dataFile());
    EXPECT_EQ(keeper->fileNames().configFile, folder() + "/ovconf");
    EXPECT_EQ(test::listFolder(dir / "synced"),
              (std::vector<std::string>{".other.txt.tmp-a1B2c3", "notes.txt", "projects.txt"}));
    EXPECT_EQ(test::listFolder(folder()), std::vector<std::string>{"ov.data"});
}

TEST_F(KeeperTest, MakesAMissingFolderPrivate) {
    keeper->openFolder();
    // The parent was missing as well, and it gets the same private mode as the data folder inside
    // it.
    EXPECT_EQ(modeOf(dir / "share"), 0700u);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_TRUE(test::listFolder(folder()).empty()); // no file until there is something to save
}

TEST_F(KeeperTest, FailedSaveIsToldOncePerCauseAndOwedUntilOneGoesThrough) {
    Projects projects = start(twoProjects);
    projects.push_back({"Added", 0, 0, 0});
    disk.full = true;
    // Two saves fail for the same cause, the first after a change and the second from the minute,
    // yet one message is expected and the file keeps its old content.
    keeper->tableChanged(projects, std::nullopt);
    keeper->minuteDue(projects, std::nullopt);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"Disk full.", true}}));
    EXPECT_TRUE(keeper->saveOwed());
    EXPECT_EQ(readFile(dataFile()), twoProjects);

    disk.full = false;
    // The override replaces the row at index 1 in what is written: Client goes out as 3600 1860 2,
    // although projects still holds 3600 1800 1 for it.
    const RecordOverride running{1, {"Client", 3600, 1860, 2}};
    keeper->minuteDue(projects, running);
    EXPECT_FALSE(keeper->saveOwed());
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 100 3\r\nClient\r\n3600 1860 2\r\nAdded\r\n0 0 0\r\n");

    disk.full = true; // the same cause after a save went through is told again
    keeper->tableChanged(projects, std::nullopt);
    EXPECT_EQ(told.size(), 2u);
    // Disk full was already told by the save just before, yet writeBoth tells it again, which
    // brings the count from 2 to 3.
    keeper->writeBoth(projects, std::nullopt, StoredSettings{}); // and the end tells its own failure
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(told.back().first, "Disk full.");
}

TEST_F(KeeperTest, ChangeByAnotherProgramIsToldAsANotice) {
    Projects projects = start(twoProjects);
    // The file changes behind the keeper's back, after it loaded the table and before its next
    // save.
    writeFile(dataFile(), "Edited elsewhere\r\n0 0 0\r\n");
    keeper->tableChanged(projects, std::nullopt);
    ASSERT_EQ(told.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this checks the prefix
    // and leaves the varying end of the name open.
    EXPECT_EQ(told[0].first.rfind(
                  "ov.data was changed by another program; that version is kept as ov.data.conflict-", 0),
              0u);
    EXPECT_FALSE(told[0].second);
    // The program's own table wins the name ov.data; the other version lives on in the conflict
    // file.
    EXPECT_EQ(readFile(dataFile()), twoProjects);
}

TEST_F(KeeperTest, SettingsAreWrittenOnlyOnceTheyAreTheProgramsOwn) {
    Projects projects = start(twoProjects);
    const std::string config = folder() + "/ovconf";
    StoredSettings values;
    values.selected = 1;
    keeper->writeBoth(projects, std::nullopt, values); // neither read nor confirmed
    EXPECT_FALSE(std::filesystem::exists(config));
    keeper->settingsConfirmed(values);
    EXPECT_NE(readFile(config).find("selected=1"), std::string::npos);

    // Without the data folder nothing is written, also after the dialog's OK.
    writeFile(dir / "other", "a file where the home should be");
    // This home is a regular file, so no folder can be made below it and openFolder throws. The
    // two calls after it must then return without an exception and leave that file as it was.
    auto homeless = make(dir / "other");
    EXPECT_THROW(homeless->openFolder(), IOError);
    homeless->settingsConfirmed(values);
    homeless->writeBoth(projects, std::nullopt, values);
    EXPECT_EQ(readFile(dir / "other"), "a file where the home should be");
}

TEST_F(KeeperTest, FailedLoadNamesTheFileAsItWas) {
    const std::string damaged = "Report\r\n36000 100 3\r\nClient\r\nseven 1800 1\r\n";
    std::filesystem::create_directories(folder());
    writeFile(dataFile(), damaged);
    keeper->openFolder();
    Projects projects;
    EXPECT_THROW(keeper->loadTable(projects), IOError);
    // Rows are added as they are read: Report is complete and stays in the table, then "seven" in
    // Client's numbers ends the load. A caller that catches the error therefore holds a partial
    // table.
    EXPECT_EQ(projects.size(), 1u);
    const std::string kept = keeper->keptAsDamaged();
    EXPECT_EQ(kept.rfind(dataFile() + ".damaged-", 0), 0u) << kept;
    EXPECT_EQ(readFile(kept), damaged);
}

TEST_F(KeeperTest, RemovedFolderIsMadeAgainAndStaysGuarded) {
    ASSERT_TRUE(keeper->claim());
    Projects projects = start(twoProjects);
    // This takes the lock file along with the data, so the next save has to make the folder, the
    // data file and the lock again.
    std::filesystem::remove_all(folder());
    projects.push_back({"After", 0, 0, 0});
    keeper->tableChanged(projects, std::nullopt);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(readFile(dataFile()), std::string(twoProjects) + "After\r\n0 0 0\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder() + "/orvanta.lock"));
    EXPECT_TRUE(told.empty());

    // The lock file is gone once more and no save has put it back, so the refusal below cannot
    // rest on it. Both keepers see the same runtime folder.
    std::filesystem::remove_all(folder());
    auto second = make(dir / "share");
    EXPECT_FALSE(second->claim()); // a removed folder opens no door to a second copy
}

TEST_F(KeeperTest, JournalOfThisMachineInTheDataFolderAndItsFailuresToldOncePerCause) {
    const JournalRecord record{
        1797411600,   RecordKind::End, "00000000000000aa", {1797411000, 0}, Instant{1797411600, 0}, 600,
        std::nullopt, "Report"};
    keeper->keepSessionRecord(record); // no folder yet: nothing is written, nothing said
    EXPECT_TRUE(told.empty());
    start(twoProjects);
    keeper->keepSessionRecord(record);
    const std::string journal = folder() + "/" + journalFileName(machineName());
    EXPECT_EQ(readFile(journal), std::string(journalHeader) + formatRecord(record));
    EXPECT_EQ(keeper->readAll().sessions.size(), 1u);

    std::filesystem::remove(journal);
    // A directory under the journal's name makes opening it for writing fail whatever the user's
    // rights are, which removing permissions would not do for root.
    std::filesystem::create_directory(journal); // cannot be appended to
    keeper->keepSessionRecord(record);
    keeper->keepSessionRecord(record);
    EXPECT_EQ(
        told,
        (std::vector<std::pair<std::string, bool>>{
            {"The session could not be written to " + fileNameOf(journal) + ": File access denied.", true}}));
    // append throws where keepSessionRecord tells, and it adds no message: the count is still 1 at
    // the end, after the record that went through.
    EXPECT_THROW(keeper->append(record), IOError) << "a mend learns of it as an error";
    std::filesystem::remove(journal);
    keeper->keepSessionRecord(record);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(journal));
}

TEST_F(KeeperTest, FolderRemovedBetweenClaimAndStartUpIsGuardedAgain) {
    ASSERT_TRUE(keeper->claim());
    std::filesystem::remove_all(folder());
    start(twoProjects); // made again (by the test) before start-up opens it
    EXPECT_TRUE(std::filesystem::exists(folder() + "/orvanta.lock"));
    auto second = make(dir / "share");
    EXPECT_FALSE(second->claim());
}

TEST_F(KeeperTest, RemovedFolderIsMadeAgainAtOnceWhileListening) {
    application();
    ASSERT_TRUE(keeper->claim());
    keeper->listen();
    start(twoProjects);
    std::filesystem::remove_all(folder());
    // No save is asked for here; the folder has to come back through the events that waitFor
    // processes.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(folder() + "/orvanta.lock"); }));
    EXPECT_EQ(modeOf(folder()), 0700u);
}

// However often the folder goes, and whoever makes it again, the running copy guards the folder that is
// there now: a start from another session (another runtime folder, so that only the data folder is
// shared) does not run beside it.
TEST_F(KeeperTest, EveryRemovalIsHealedWhileListening) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> remove;
    };
    const Case cases[] = {
        {"removed", [](const std::string& folder) { std::filesystem::remove_all(folder); }},
        {"emptied, and removed after the keeper looked", // as rm -rf does while the program reads its events
         [](const std::string& folder) {
             for (const auto& entry : std::filesystem::directory_iterator(folder))
                 std::filesystem::remove_all(entry.path());
             // Gives the keeper time to react to the emptied folder before the folder itself goes.
             // The remove that follows deletes an empty folder and throws on a full one, so the
             // keeper must not have put a lock back by then.
             for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             std::filesystem::remove(folder);
         }},
        {"removed and made again at once",
         [](const std::string& folder) {
             std::filesystem::remove_all(folder);
             // The path exists again at once but leads to a new folder without a lock, so checking
             // that the path exists would not reveal the change.
             std::filesystem::create_directory(folder);
         }},
    };
    application();
    ASSERT_TRUE(keeper->claim());
    keeper->listen();
    start(twoProjects);
    const std::string lock = folder() + "/orvanta.lock";
    const std::string elsewhere = dir / "runtime2";
    std::filesystem::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    // Repeating the three cases makes nine removals in a row, so a keeper that heals the first and
    // then stops watching fails here.
    for (int round = 1; round <= 3; ++round) {
        for (const Case& c : cases) {
            c.remove(folder());
            EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(lock); }))
                << c.name << ", round " << round;
            // Set for this round alone. With a different runtime folder the new keeper can be
            // refused just by the lock in the data folder, which must therefore be held and not
            // merely exist.
            test::ScopedEnv otherRuntime("XDG_RUNTIME_DIR", elsewhere.c_str());
            EXPECT_FALSE(make(dir / "share")->claim()) << c.name << ", round " << round;
        }
    }
    EXPECT_TRUE(told.empty());
}

TEST_F(KeeperTest, CopyThatTookTheFolderMadeAgainIsToldOnce) {
    // Two starts that see different runtime folders (a login shell and a desktop session) share only
    // the lock in the data folder.
    ASSERT_TRUE(keeper->claim());
    Projects projects = start(twoProjects);
    std::filesystem::remove_all(folder());
    const std::string elsewhere = dir / "runtime2";
    std::filesystem::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    test::ScopedEnv otherRuntime("XDG_RUNTIME_DIR", elsewhere.c_str());
    auto other = make(dir / "share");
    // This claim succeeds because the first lock went with the folder and the first keeper, which
    // is not listening, has not made it again.
    ASSERT_TRUE(other->claim());
    keeper->tableChanged(projects, std::nullopt);
    keeper->tableChanged(projects, std::nullopt);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first,
              "Another Orvanta took " + folder() +
                  " while it was gone; end one of the two, or each keeps the other's version as a "
                  "conflict file.");
    EXPECT_TRUE(told[0].second);
}

TEST_F(KeeperTest, SecondStartIsHandedOverHoweverTheFolderIsNamed) {
    application();
    ASSERT_TRUE(keeper->claim());
    keeper->listen();
    int shown = 0;
    QObject::connect(keeper.get(), &DataKeeper::showRequested, [&] { ++shown; });
    std::filesystem::create_directory_symlink(dir / "share", dir / "link");
    for (const std::string& home : {dir / "share", dir / "share/", dir / "/share//", dir / "link"}) {
        auto second = make(home);
        ASSERT_FALSE(second->claim()) << home;
        EXPECT_EQ(second->dataFolder().find("//"), std::string::npos) << second->dataFolder();
        // The hand-over waits for an answer from the first keeper, which gives it while this
        // thread processes events. Called directly, it would block the thread that has to answer.
        auto handOver = std::async(std::launch::async, [&] { return second->handOver(5000, -1); });
        QElapsedTimer timer;
        timer.start();
        while (handOver.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               timer.elapsed() < 7000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(handOver.get(), HandOver::Shown) << home;
    }
    // One request for each of the four spellings of the home, the link among them.
    EXPECT_EQ(shown, 4);
}

} // namespace
} // namespace orvanta
