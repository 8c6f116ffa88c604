// What the data file keeps beside itself: another program's version, the day's first version, and
// nothing of the program's own temporary files after a crash.

#include "model/errors.h"
#include "model/project_file.h"
#include "model/side_files.h"
#include "support/project_print.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

using test::listFolder;
using test::readFile;
using test::writeFile;

// Names come back in the order listFolder gives them; the comparisons below expect that to be name
// order.
std::vector<std::string> named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& name : listFolder(folder))
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    return found;
}

// 2026-12-16 10:00:00 local time, moved by the test.
struct Wall {
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026; tm_isdst = -1
    // leaves it to mktime to settle daylight saving.
    std::time_t now = [] {
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 16, t.tm_hour = 10, t.tm_isdst = -1;
        return std::mktime(&t);
    }();
    // The returned function reads now through this at each call, so a test can move the time under
    // a ProjectFile already built; the Wall has to outlive that ProjectFile.
    ProjectFile::Now clock() {
        return [this] { return now; };
    }
};

struct SideFileTest : ::testing::Test {
    test::TempDir dir;
    // Built from dir, so dir must stay declared above it: members are initialised in order of
    // declaration.
    const std::string path = dir / "ov.data";
    Wall wall;
};

TEST_F(SideFileTest, ChangedByAnotherProgramIsKeptOnce) {
    writeFile(path, "Mine\r\n0 0 0\r\n");
    ProjectFile file(path, {}, wall.clock());
    Projects projects;
    // The load has to come before the outside write: it gives save the state of the file to
    // compare with.
    file.load(projects);
    EXPECT_EQ(file.save(projects).conflict, ""); // unchanged since it was read
    writeFile(path, "Theirs\r\n1 1 1\r\n");      // another program rewrites it
    const SaveReport report = file.save({{"Mine", 0, 5, 1}});
    ASSERT_NE(report.conflict, "");
    // 27 characters after the folder: the slash, 17 for "ov.data.conflict-" and 9 for "20261216-".
    // The time of day that follows is not compared.
    EXPECT_EQ(report.conflict.substr(0, dir.path().size() + 27), dir / "ov.data.conflict-20261216-");
    EXPECT_EQ(readFile(report.conflict), "Theirs\r\n1 1 1\r\n");
    // A conflict does not stop the save: the other program's bytes move to the conflict file and
    // the new table still lands in ov.data.
    EXPECT_EQ(readFile(path), "Mine\r\n0 5 1\r\n");
    EXPECT_EQ(file.save({{"Mine", 0, 6, 1}}).conflict, ""); // what was written is known again
    EXPECT_EQ(named(dir.path(), "ov.data.conflict-").size(), 1u);
}

TEST_F(SideFileTest, EveryKindOfOutsideChangeCounts) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool conflict;
    };
    for (const Case& c : {
             Case{"same size, new time",
                  [](const std::string& p) {
                      // 13 bytes, just like the text it replaces, so the size gives nothing away.
                      writeFile(p, "Mine\r\n9 9 9\r\n");
                      // The first entry is the access time, the second the modification time: one
                      // second after the epoch, which cannot equal the time set before the load.
                      struct timespec times[2] = {{0, UTIME_NOW}, {1, 0}};
                      ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                  },
                  true},
             Case{"touched only",
                  [](const std::string& p) {
                      // The bytes stay the same and only the times move, yet a conflict is
                      // expected: a changed time is enough, without the contents differing.
                      struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
                      ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                  },
                  true},
             Case{"replaced by rename",
                  [](const std::string& p) {
                      // The same bytes again, but the rename puts a different file, with its own
                      // inode, under the old name.
                      writeFile(p + ".new", "Mine\r\n0 0 0\r\n");
                      ::rename((p + ".new").c_str(), p.c_str());
                  },
                  true},
             Case{"rewritten in place, size and times set back",
                  [](const std::string& p) {
                      // As dd conv=notrunc and touch -r would: only the change time tells.
                      struct stat before {};
                      ::stat(p.c_str(), &before);
                      ::usleep(20 * 1000); // past the file system clock's grain
                      // Opened without O_TRUNC, so the four bytes of "Ours" go over "Mine" and
                      // both the size and the inode stay as they were.
                      const int fd = ::open(p.c_str(), O_WRONLY);
                      EXPECT_EQ(::pwrite(fd, "Ours", 4, 0), 4);
                      ::close(fd);
                      // Puts back the access and modification times taken before the write. The
                      // call itself moves the change time to the present, and that one cannot be
                      // set by hand.
                      const struct timespec times[2] = {before.st_atim, before.st_mtim};
                      ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                  },
                  true},
             Case{"deleted", [](const std::string& p) { ::unlink(p.c_str()); }, false},
             Case{"left alone", [](const std::string&) {}, false},
         }) {
        // A fresh folder for each case, so that conflict files and backups of one case cannot
        // affect the next.
        test::TempDir d;
        const std::string p = d / "ov.data";
        writeFile(p, "Mine\r\n0 0 0\r\n");
        ::utimensat(AT_FDCWD, p.c_str(), nullptr, 0);
        ProjectFile file(p, {}, wall.clock());
        Projects projects;
        file.load(projects);
        // Must fall between load and save, the span in which a change counts as an outside one.
        c.change(p);
        // A deleted file expects no conflict, since there are no foreign bytes left to keep.
        EXPECT_EQ(!file.save(projects).conflict.empty(), c.conflict) << c.name;
    }
}

TEST_F(SideFileTest, FileThatAppearsWhereThereWasNoneIsKept) {
    ProjectFile file(path, {}, wall.clock());
    Projects projects;
    file.load(projects); // no file yet
    writeFile(path, "Theirs\r\n1 1 1\r\n");
    const SaveReport report = file.save({{"Mine", 0, 0, 0}});
    // An ASSERT, because the next line would otherwise read from an empty path.
    ASSERT_NE(report.conflict, "");
    EXPECT_EQ(readFile(report.conflict), "Theirs\r\n1 1 1\r\n");
}

TEST_F(SideFileTest, DaysFirstVersionIsKept) {
    writeFile(path, "Day one\r\n0 0 0\r\n");
    ProjectFile file(path, {}, wall.clock());
    Projects projects;
    file.load(projects);
    // The backup holds the bytes found before this save, and its name comes from the test's clock,
    // here 10:00:00.
    SaveReport report = file.save({{"First save", 0, 0, 0}});
    ASSERT_NE(report.backup, "");
    EXPECT_EQ(report.backup, dir / "ov.data.bak-20261216-100000");
    EXPECT_EQ(readFile(report.backup), "Day one\r\n0 0 0\r\n");
    wall.now += 3600;
    EXPECT_EQ(file.save({{"Later", 0, 0, 0}}).backup, ""); // the same day: no second one
    // A new object on the same folder: the rule of one backup a day has to outlive the object that
    // made it.
    ProjectFile restarted(path, {}, wall.clock());         // nor after a restart that day
    Projects again;
    restarted.load(again);
    EXPECT_EQ(restarted.save(again).backup, "");
    wall.now += 24 * 3600; // the next day
    report = restarted.save({{"Next day", 0, 0, 0}});
    EXPECT_EQ(report.backup, dir / "ov.data.bak-20261217-110000");
    // The last table saved on the 16th, which is what the first save of the 17th replaces.
    EXPECT_EQ(readFile(report.backup), "Later\r\n0 0 0\r\n");
}

TEST_F(SideFileTest, NewestFourteenBackupsStayAndNothingElseGoes) {
    writeFile(path, "Now\r\n0 0 0\r\n");
    std::vector<std::string> old;
    for (int day = 1; day <= 20; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "ov.data.bak-202611%02d-090000", day);
        writeFile(dir / name, name);
        old.push_back(name);
    }
    // The first name does fit the pattern, with a number added. So 22 backups match after the
    // save: 20 from the loop, this one and today's. Eight go: days 1 to 7 and this one.
    for (const char* other :
         {"ov.data.bak-20261101-090000-2", "ov.data.bak-notes", "ov.data.bak-2026110-090000",
          "ov.data.conflict-20261101-090000", "ov.data.damaged-20261101-090000", "notes.bak-20261101-090000"})
        writeFile(dir / other, "kept");
    ProjectFile file(path, {}, wall.clock());
    Projects projects;
    file.load(projects);
    file.save(projects);
    const auto backups = named(dir.path(), "ov.data.bak-2");
    // 14 of the pattern, the newest: days 8 to 20 and today's; the two others do not match it.
    std::vector<std::string> expected(old.begin() + 7, old.end());
    expected.push_back("ov.data.bak-20261216-100000");
    std::vector<std::string> pattern;
    for (const std::string& name : backups)
        if (name != "ov.data.bak-2026110-090000") pattern.push_back(name);
    EXPECT_EQ(pattern, expected);
    // The numbered backup of 1 November is left out of this list because it is pruned with the
    // oldest.
    for (const char* other :
         {"ov.data.bak-notes", "ov.data.bak-2026110-090000", "ov.data.conflict-20261101-090000",
          "ov.data.damaged-20261101-090000", "notes.bak-20261101-090000"})
        EXPECT_EQ(readFile(dir / other), "kept") << other;
}

TEST_F(SideFileTest, BackupsDatedInTheFutureNeitherCountNorGo) {
    writeFile(path, "Now\r\n0 0 0\r\n");
    std::vector<std::string> future, past;
    // Fourteen of each: if the 2099 names counted, they would fill the limit and push out the
    // backup just made.
    for (int day = 1; day <= 14; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "ov.data.bak-209901%02d-090000", day);
        writeFile(dir / name, name);
        future.push_back(name);
        std::snprintf(name, sizeof name, "ov.data.bak-202611%02d-090000", day);
        writeFile(dir / name, name);
        past.push_back(name);
    }
    ProjectFile file(path, {}, wall.clock());
    Projects projects;
    file.load(projects);
    const SaveReport report = file.save(projects);
    ASSERT_EQ(report.backup, dir / "ov.data.bak-20261216-100000"); // made, and kept
    EXPECT_EQ(readFile(report.backup), "Now\r\n0 0 0\r\n");
    // Fourteen past backups and today's make 15, one over the limit, so day 1 goes.
    std::vector<std::string> expected(past.begin() + 1, past.end()); // the oldest went to make room
    expected.push_back("ov.data.bak-20261216-100000");
    expected.insert(expected.end(), future.begin(), future.end());
    EXPECT_EQ(named(dir.path(), "ov.data.bak-"), expected);
}

TEST_F(SideFileTest, JustMadeBackupIsNeverPruned) {
    // Numbered backups of one second sort by their number, not as text ("-10" after "-9").
    for (const char* name :
         {"ov.data.bak-20261216-100000", "ov.data.bak-20261216-100000-2", "ov.data.bak-20261216-100000-9",
          "ov.data.bak-20261216-100000-10", "ov.data.bak-20261101-090000"})
        writeFile(dir / name, name);
    // With a limit of 2, the protected file takes one place and the newest of the rest, "-10",
    // takes the other, though three numbered ones are newer than the protected one.
    pruneBackups(path, 2, wall.now, dir / "ov.data.bak-20261216-100000");
    EXPECT_EQ(named(dir.path(), "ov.data.bak-"),
              (std::vector<std::string>{"ov.data.bak-20261216-100000", "ov.data.bak-20261216-100000-10"}));
}

TEST_F(SideFileTest, StaleTemporaryFilesOfOurOwnPatternOnly) {
    // Only the first name has the leading dot, the right base name and exactly six letters or
    // digits at the end. The others miss by length, by a dot among the six, by base name or by the
    // missing leading dot.
    for (const char* name :
         {".ov.data.tmp-Ab3xY9", ".ov.data.tmp-abc12", ".ov.data.tmp-abc1234", ".ov.data.tmp-ab.d12",
          ".ovconf.tmp-Zz9Zz9", "ov.data.tmp-abcdef", ".ov.data.tmp-"})
        writeFile(dir / name, "left");
    removeStaleTempFiles(dir.path(), "ov.data");
    EXPECT_EQ(listFolder(dir.path()),
              (std::vector<std::string>{".ov.data.tmp-", ".ov.data.tmp-ab.d12", ".ov.data.tmp-abc12",
                                        ".ov.data.tmp-abc1234", ".ovconf.tmp-Zz9Zz9", "ov.data.tmp-abcdef"}));
    // The same folder with another base name: the file spared by the first call now goes.
    removeStaleTempFiles(dir.path(), "ovconf");
    EXPECT_EQ(named(dir.path(), ".ovconf").size(), 0u);
}

TEST_F(SideFileTest, SyncToolsConflictCopiesAreFoundAndNothingElse) {
    const std::vector<std::string> copies{
        "ov (Anna's conflicted copy 2026-12-18).data", "ov (conflicted copy 2026-12-18 101010).data",
        "ov.sync-conflict-20261218-101010-ABCDEFG.data", "ovconf.sync-conflict-20261218-101010-ABCDEFG"};
    for (const std::string& name : copies) writeFile(dir / name, "copy");
    // Near misses: the program's own conflict and backup names put their mark after the full
    // "ov.data", and the last one has the right mark but another extension.
    for (const char* name :
         {"ov.data.conflict-20261218-101010", "ov.data.conflict-20261218-101010-2",
          "ovconf.conflict-20261218-101010", ".syncthing.ov.data.tmp", "ov.data.bak-20261218-101010",
          "journal-laptop-0a1b2c3d.tsv", "ov.sync-conflict-20261218-101010-ABCDEFG.txt"})
        writeFile(dir / name, "not a copy");
    std::vector<std::string> dataCopies = syncToolCopies(path);
    std::vector<std::string> expected;
    // copies is written in name order, and the comparison below depends on it; the results are
    // full paths, hence dir / name.
    for (const std::string& name : copies)
        if (name.rfind("ovconf", 0) != 0) expected.push_back(dir / name);
    EXPECT_EQ(dataCopies, expected);
    // ovconf has no extension, so the mark stands at the very end of the name; the ov.data copies
    // must not show up here.
    EXPECT_EQ(syncToolCopies(dir / "ovconf"), std::vector<std::string>{dir / copies.back()});
}

} // namespace
} // namespace orvanta
