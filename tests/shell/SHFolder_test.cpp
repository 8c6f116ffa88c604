/*
 * Checks how the data folder is found and prepared. A base folder comes from the environment or
 * the password database, the program's own folder name is added to it, and the folder is created
 * or reused before the names of the two files are filled in. The tests work on real folders in a
 * temporary place and change environment variables for a limited scope. Cases that depend on a
 * denied permission run through a helper without privileges.
 */
#include "model/errors.h"
#include "shell/SHFolder.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace orvanta {
namespace {

using EnvVar = test::ScopedEnv;

std::string fromPasswd() {
    return "/from/passwd";
}
// An empty text is the lookup's way to say that no home folder is known.
std::string noPasswdEntry() {
    return "";
}

// The order is an absolute XDG_DATA_HOME, then a HOME that is not empty, then the password lookup.
// When all three give nothing the result is empty, without "/.local/share" attached, so a caller
// can tell that no base was found.
TEST(GetSpecialFolder, XdgLookup) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string (*passwd)();
        const char* expected;
    };
    for (const Case c : {
             Case{"/data/home", "/home/u", fromPasswd, "/data/home"},
             Case{"relative/path", "/home/u", fromPasswd, "/home/u/.local/share"}, // only absolute counts
             Case{"", "/home/u", fromPasswd, "/home/u/.local/share"},
             Case{nullptr, "/home/u", fromPasswd, "/home/u/.local/share"},
             Case{nullptr, "/home/u/", fromPasswd, "/home/u/.local/share"},
             Case{nullptr, nullptr, fromPasswd, "/from/passwd/.local/share"},
             Case{nullptr, "", fromPasswd, "/from/passwd/.local/share"},
             Case{nullptr, nullptr, noPasswdEntry, ""},
         }) {
        // A null value stands for an unset variable, which is a different row from an empty one.
        // Both guards must live until the lookup below has run.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(getSpecialFolder(c.passwd), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// Blanks around the base are trimmed and runs of slashes shrink to one. An empty base and "/"
// therefore end at the same folder, "/orvanta".
TEST(DataFolderPath, OneSlashBetweenNames) {
    struct Case {
        const char* base;
        const char* expected;
    };
    for (const Case c : {
             Case{"/home/u/.local/share", "/home/u/.local/share/orvanta"},
             Case{"/home/u/.local/share/", "/home/u/.local/share/orvanta"},
             Case{"/home/u//.local///share//", "/home/u/.local/share/orvanta"},
             Case{" /data/home \t", "/data/home/orvanta"},
             Case{"/", "/orvanta"},
             Case{"", "/orvanta"},
         }) {
        EXPECT_EQ(dataFolderPath(c.base), c.expected) << c.base;
    }
}

TEST(GetSpecialFolder, PasswordDatabaseGivesTheRealHome) {
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    const std::string found = getSpecialFolder();
    EXPECT_EQ(found, passwdHomeFolder() + "/.local/share");
    EXPECT_FALSE(passwdHomeFolder().empty());
}

mode_t modeOf(const std::string& path) {
    // stat follows links, so a link to a folder reports the folder's mode. A path that cannot be
    // read gives 0, which fails the S_ISDIR checks instead of passing unnoticed.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(SetupDataFolder, FirstStartCreatesEveryMissingFolderPrivately) {
    test::TempDir dir;
    const std::string base = dir / "home/.local/share";
    FileNames names;
    setupDataFolder(names, base);
    EXPECT_EQ(names.configFile, base + "/orvanta/ovconf");
    EXPECT_EQ(names.dataFile, base + "/orvanta/ov.data");
    // Four levels are missing at the start, and each is checked, because a parent created with
    // wider rights would not show in the mode of the last folder.
    for (const std::string& folder : {dir / "home", dir / "home/.local", base, base + "/orvanta"}) {
        EXPECT_TRUE(S_ISDIR(modeOf(folder))) << folder;
        EXPECT_EQ(modeOf(folder) & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(test::listFolder(base + "/orvanta").empty()); // no file until the program ends
}

TEST(SetupDataFolder, ExistingFolderIsUsedAsItIs) {
    test::TempDir dir;
    // mkdir applies the umask, so the 0755 expected further down needs one that leaves these bits
    // alone, such as 022.
    ASSERT_EQ(::mkdir((dir / "orvanta").c_str(), 0755), 0);
    test::writeFile(dir / "orvanta/ov.data", "A\r\n1 2 3\r\n");
    FileNames names;
    setupDataFolder(names, "  " + dir.path() + "\t"); // blanks around the base are trimmed
    EXPECT_EQ(names.dataFile, dir / "orvanta/ov.data");
    EXPECT_EQ(modeOf(dir / "orvanta") & 0777, 0755u);
    EXPECT_EQ(test::readFile(names.dataFile), "A\r\n1 2 3\r\n");
}

TEST(SetupDataFolder, LinkToAFolderCounts) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0700), 0);
    // The target is relative and resolves from the link's own folder, so the current directory of
    // the test does not matter.
    ASSERT_EQ(::symlink("elsewhere", (dir / "orvanta").c_str()), 0);
    FileNames names;
    setupDataFolder(names, dir.path());
    EXPECT_EQ(names.configFile, dir / "orvanta/ovconf");
}

TEST(SetupDataFolder, Failures) {
    test::TempDir dir;
    test::writeFile(dir / "orvanta", "a file in the way");
    test::writeFile(dir / "plain", "x");
    struct Case {
        std::string base;
        int code;
        const char* message;
    };
    // A file in the place of the folder gives 183, while a base that runs through a plain file
    // gives 3, which has a message of its own.
    for (const Case& c :
         {Case{dir.path(), 183, "I/O error 183"}, Case{dir / "plain/sub", 3, "Invalid filename"}}) {
        FileNames names;
        try {
            setupDataFolder(names, c.base);
            ADD_FAILURE() << "no error for " << c.base;
        } catch (const IOError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), c.message);
        }
        // configFile is still empty after a failure, while dataFile already holds the folder path;
        // neither names a usable file then.
        EXPECT_EQ(names.configFile, "");
        EXPECT_EQ(names.dataFile, c.base + "/orvanta"); // the folder path without a file name
    }
}

TEST(SetupDataFolder, NoBaseMeansAFolderAtTheRoot) {
    if (::geteuid() != 0 && modeOf("/") & S_IWOTH) GTEST_SKIP() << "the root folder is writable here";
    // An unprivileged user cannot create "/orvanta": the error shows which folder was tried.
    const int rc = test::runUnprivileged([] {
        if (S_ISDIR(modeOf("/orvanta"))) return 0; // someone made it: then it is simply used
        FileNames names;
        try {
            setupDataFolder(names, "");
        } catch (const IOError& e) {
            return e.code() == 5 && names.dataFile == "/orvanta" && names.configFile.empty() ? 0 : 1;
        }
        // Reached when no IOError came. Its own number tells this apart from a wrong error or
        // wrong names, which give 1.
        return 2;
    });
    EXPECT_EQ(rc, 0);
}

TEST(SetupDataFolder, FolderThatCannotBeCreatedIsAccessDenied) {
    test::TempDir dir;
    const std::string locked = dir / "locked";
    const int rc = test::runUnprivileged([&] {
        // The folder is made inside the unprivileged call so that this user owns it. Mode 0500 has
        // no write bit, which root would ignore. The 10 marks a failed preparation, apart from the
        // results 1 and 2 of the check itself.
        if (::mkdir(locked.c_str(), 0500) != 0) return 10;
        FileNames names;
        try {
            setupDataFolder(names, locked);
        } catch (const IOError& e) {
            return e.code() == 5 ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
} // namespace orvanta
