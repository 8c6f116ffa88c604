// The data file on disk: loading, saving, and what survives when things go wrong.

#include "model/errors.h"
#include "model/project_file.h"
#include "support/project_print.h"
#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

using test::fixture;
using test::listFolder;
using test::readFile;
using test::writeFile;

// The IOError code that `action` raises, 0 when it raises none.
template <class F> int errorCode(F&& action) {
    try {
        action();
    } catch (const IOError& e) {
        return e.code();
    }
    return 0;
}

std::vector<std::string> sideFiles(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& name : listFolder(folder))
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    return found;
}

bool looksLikeStamp(const std::string& s) {
    return s.size() == 15 && s[8] == '-' &&
           std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

class ProjectFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string path = dir / "ov.data";
};

TEST_F(ProjectFileTest, MissingFileLoadsNothingAndFirstSaveCreatesIt) {
    ProjectFile file(path);
    Projects projects;
    file.load(projects);
    EXPECT_TRUE(projects.empty());
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{}); // nothing created by a load
    file.save(projects);
    EXPECT_EQ(readFile(path), ""); // an empty table is an empty file
    file.save({{"Report", 7200, 3725, 3}});
    EXPECT_EQ(readFile(path), "Report\r\n7200 3725 3\r\n");
    const auto names = listFolder(dir.path()); // and the day's first version, the empty file
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].substr(0, 12), "ov.data.bak-");
    EXPECT_EQ(readFile(dir / names[1]), "");
}

struct FixtureCase {
    const char* fixture;
    Projects loaded;
    int error;
    const char* saved;  // what the next save writes
    bool keptAsDamaged; // the original is kept beside it before that save
};

class FixtureLoad : public ProjectFileTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureLoad, LoadsSavesAndKeepsWhatWouldBeLost) {
    const FixtureCase& c = GetParam();
    const std::string original = fixture(c.fixture);
    writeFile(path, original);
    ProjectFile file(path);
    Projects projects;
    EXPECT_EQ(errorCode([&] { file.load(projects); }), c.error);
    EXPECT_EQ(projects, c.loaded);
    EXPECT_EQ(readFile(path), original); // loading never changes the file
    if (c.error && c.keptAsDamaged) {
        EXPECT_EQ(sideFiles(dir.path(), "ov.data.damaged-").size(), 1u);
    }

    const SaveReport report = file.save(projects);
    EXPECT_EQ(readFile(path), c.saved);
    const auto kept = sideFiles(dir.path(), "ov.data.damaged-");
    if (c.keptAsDamaged) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(looksLikeStamp(kept[0].substr(16))) << kept[0];
        EXPECT_EQ(readFile(dir / kept[0]), original);
        // A failed load keeps it at once, so that the user can be told where; data after the end
        // marker is kept when the file is first replaced.
        EXPECT_EQ(c.error ? file.keptAsDamaged() : report.damaged, dir / kept[0]);
        EXPECT_EQ(c.error ? report.damaged : file.keptAsDamaged(), "");
    } else {
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(report.damaged, "");
    }
    EXPECT_EQ(report.conflict, "");
    // Only the first replacement keeps the damaged file (and the day's first version).
    file.save(projects);
    EXPECT_EQ(sideFiles(dir.path(), "ov.data.damaged-").size(), kept.size());
    EXPECT_EQ(sideFiles(dir.path(), "ov.data.bak-").size(), 1u);
    EXPECT_EQ(listFolder(dir.path()).size(), 2 + kept.size()); // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureLoad,
    ::testing::Values(
        FixtureCase{"windows.data",
                    {{"Report", 7200, 3725, 3}, {"  padded title  ", 0, 0, 0}, {"", -1800, 600, 2}},
                    0,
                    "Report\r\n7200 3725 3\r\n  padded title  \r\n0 0 0\r\n\r\n-1800 600 2\r\n",
                    false},
        FixtureCase{"unix_lines.data",
                    {{"Alpha", 3600, 120, 2}, {"Caf\xe9 \xc3\xa9t\xc3\xa9", 16, -5, 0}},
                    0,
                    "Alpha\r\n3600 120 2\r\nCaf\xe9 \xc3\xa9t\xc3\xa9\r\n16 -5 0\r\n",
                    false},
        FixtureCase{"extra_line_end.data",
                    {{"Alpha", 3600, 120, 2}, {"", 0, 0, 0}},
                    0,
                    "Alpha\r\n3600 120 2\r\n\r\n0 0 0\r\n",
                    false},
        FixtureCase{"bad_number.data", {{"Alpha", 3600, 120, 2}}, 106, "Alpha\r\n3600 120 2\r\n", true},
        FixtureCase{"ctrlz_inner.data", {{"Alpha", 3600, 120, 2}}, 0, "Alpha\r\n3600 120 2\r\n", true},
        FixtureCase{"ctrlz_final.data", {{"Alpha", 3600, 120, 2}}, 0, "Alpha\r\n3600 120 2\r\n", false}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

TEST_F(ProjectFileTest, InvalidNumberMessage) {
    writeFile(path, fixture("bad_number.data"));
    Projects projects;
    try {
        ProjectFile(path).load(projects);
        FAIL() << "no error";
    } catch (const IOError& e) {
        EXPECT_STREQ(e.what(), "Invalid numeric input");
    }
}

TEST_F(ProjectFileTest, FolderOfThatNameLoadsNothingAndCannotBeReplaced) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ProjectFile file(path);
    Projects projects;
    file.load(projects);
    EXPECT_TRUE(projects.empty());
    EXPECT_EQ(errorCode([&] { file.save({{"A", 1, 2, 3}}); }), 5);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"ov.data"});
}

TEST_F(ProjectFileTest, FifoFailsWithoutBlockingAndStaysAFifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ProjectFile file(path);
    Projects projects;
    EXPECT_EQ(errorCode([&] { file.load(projects); }), 5);
    EXPECT_EQ(errorCode([&] { file.save({{"A", 1, 2, 3}}); }), 5);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"ov.data"});
}

TEST_F(ProjectFileTest, DiskFullAtAnyPointLeavesTheOldFileWhole) {
    const std::string old = "Old\r\n1 2 3\r\n";
    writeFile(path, old);
    Projects big;
    for (int i = 0; i < 5000; ++i)
        big.push_back({"Project number " + std::to_string(i), i * 60, i * 7, i % 13});
    std::string expected;
    {
        TextWriter out([&](const char* d, std::size_t n) { expected.append(d, n); });
        writeProjects(big, out);
        out.flush();
    }
    const std::size_t total = expected.size();
    ASSERT_GT(total, 2u * 65536);
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{65535},
                                    std::size_t{65536}, std::size_t{65537}, total / 2, total - 1}) {
        test::FullDisk disk{.full = true, .rooms = {limit}};
        ProjectFile file(path, disk.writer());
        try {
            file.save(big);
            ADD_FAILURE() << "no error after " << limit << " bytes";
        } catch (const IOError& e) {
            EXPECT_EQ(e.code(), 101) << limit;
            EXPECT_STREQ(e.what(), "Disk full");
        }
        EXPECT_EQ(readFile(path), old) << limit;
        EXPECT_TRUE(sideFiles(dir.path(), ".ov.data.tmp").empty()) << limit;
    }
    test::FullDisk roomForAll{.full = true, .rooms = {total}};
    ProjectFile(path, roomForAll.writer()).save(big);
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(ProjectFileTest, ReadOnlyFileIsNotReplaced) {
    writeFile(path, "Old\r\n1 2 3\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(errorCode([&] { ProjectFile(path).save({{"New", 0, 0, 0}}); }), 5);
    EXPECT_EQ(readFile(path), "Old\r\n1 2 3\r\n");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"ov.data"});
}

TEST_F(ProjectFileTest, FileTheUserMayNotWriteIsNotReplacedEvenInAnOpenFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    writeFile(path, "Old\r\n1 2 3\r\n"); // root owns it, mode 0644; the folder is open to all
    ::chmod(path.c_str(), 0644);
    const int rc = test::runUnprivileged([&] {
        return errorCode([&] { ProjectFile(path).save({{"New", 0, 0, 0}}); }) == 5 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readFile(path), "Old\r\n1 2 3\r\n");
}

TEST_F(ProjectFileTest, ReadOnlyFolderFailsAndLeavesTheFile) {
    const std::string folder = dir / "data";
    const std::string inner = folder + "/ov.data";
    const int rc = test::runUnprivileged([&] {
        if (::mkdir(folder.c_str(), 0700) != 0) return 10;
        ProjectFile file(inner);
        file.save({{"Old", 1, 2, 3}});
        if (::chmod(folder.c_str(), 0500) != 0) return 11;
        if (errorCode([&] { file.save({{"New", 0, 0, 0}}); }) != 5) return 12;
        if (readFile(inner) != "Old\r\n1 2 3\r\n") return 13;
        if (listFolder(folder) != std::vector<std::string>{"ov.data"}) return 14;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(ProjectFileTest, UnreadableFileFailsToLoadAndIsKeptBeforeReplacement) {
    const std::string folder = dir / "data";
    const std::string inner = folder + "/ov.data";
    const int rc = test::runUnprivileged([&] {
        if (::mkdir(folder.c_str(), 0700) != 0) return 10;
        writeFile(inner, "Old\r\n1 2 3\r\n");
        if (::chmod(inner.c_str(), 0200) != 0) return 11;
        ProjectFile file(inner);
        Projects projects;
        if (errorCode([&] { file.load(projects); }) != 5 || !projects.empty()) return 12;
        file.save({{"New", 0, 0, 0}});
        const auto kept = sideFiles(folder, "ov.data.damaged-");
        if (kept.size() != 1) return 13;
        ::chmod((folder + "/" + kept[0]).c_str(), 0600);
        if (readFile(folder + "/" + kept[0]) != "Old\r\n1 2 3\r\n") return 14;
        ::chmod(inner.c_str(), 0600);
        if (readFile(inner) != "New\r\n0 0 0\r\n") return 15;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(ProjectFileTest, MissingOrBlockedFolderIsInvalidFilename) {
    EXPECT_EQ(errorCode([&] { ProjectFile(dir / "gone/ov.data").save({}); }), 3);
    writeFile(dir / "plain", "x");
    EXPECT_EQ(errorCode([&] { ProjectFile(dir / "plain/ov.data").save({}); }), 3);
    Projects projects;
    ProjectFile(dir / "plain/ov.data").load(projects); // no data file there: nothing to load
    EXPECT_TRUE(projects.empty());
}

TEST_F(ProjectFileTest, SymbolicLinkIsFollowedAndKept) {
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
    writeFile(dir / "real/times.txt", "Old\r\n1 2 3\r\n");
    ASSERT_EQ(::symlink("real/times.txt", path.c_str()), 0);
    ProjectFile file(path);
    Projects projects;
    file.load(projects);
    EXPECT_EQ(projects, (Projects{{"Old", 1, 2, 3}}));
    file.save({{"New", 4, 5, 6}});
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir / "real/times.txt"), "New\r\n4 5 6\r\n");
    EXPECT_EQ(listFolder(dir / "real"), std::vector<std::string>{"times.txt"});
    const auto backups = sideFiles(dir.path(), "ov.data.bak-"); // beside the link, as the user knows it
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(dir / backups[0]), "Old\r\n1 2 3\r\n");
}

TEST_F(ProjectFileTest, LinkLoopFails) {
    ASSERT_EQ(::symlink("loop", path.c_str()), 0);
    ASSERT_EQ(::symlink("ov.data", (dir / "loop").c_str()), 0);
    Projects projects;
    EXPECT_EQ(errorCode([&] { ProjectFile(path).load(projects); }), 1921);
    EXPECT_EQ(errorCode([&] { ProjectFile(path).save({}); }), 1921);
}

TEST_F(ProjectFileTest, ModeIsKeptAndNewFilesFollowTheUmask) {
    writeFile(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ProjectFile(path).save({{"A", 1, 2, 3}});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t saved = ::umask(027);
    ProjectFile(dir / "fresh.data").save({});
    ::umask(saved);
    ASSERT_EQ(::stat((dir / "fresh.data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
} // namespace orvanta
