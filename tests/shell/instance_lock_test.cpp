// The data folder's guard: one holder per folder, also when the folder is removed, named two ways or
// read-only, whatever lies there as its lock file, and where folders or files cannot be locked.

#include "shell/instance_lock.h"
#include "shell/instance_test_support.h"
#include "support/test_support.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {
namespace {

using test::asRoot;
using test::canRun;
using test::makeFolder;
using test::modeOf;
using test::nobody;
using test::PrivateRuntime;

TEST(InstanceLock, OneHolderPerDataFolder) {
    PrivateRuntime runtime;
    test::TempDir dir;
    const std::string folder = dir / "share/orvanta";
    auto first = std::make_unique<InstanceLock>();
    EXPECT_TRUE(first->claim(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(first->socketPath().rfind(runtime.folder + "/orvanta-", 0), 0u) << first->socketPath();
    EXPECT_TRUE(first->warnings().empty());
    InstanceLock second;
    EXPECT_FALSE(second.claim(folder));
    InstanceLock elsewhere;
    EXPECT_TRUE(elsewhere.claim(dir / "other/orvanta"));
    EXPECT_NE(elsewhere.socketPath(), first->socketPath());
    first.reset(); // the locks go with their holder, whatever the files say
    InstanceLock third;
    EXPECT_TRUE(third.claim(folder));
}

TEST(InstanceLock, TheSameFolderNamedTwoWaysIsOneFolder) {
    PrivateRuntime runtime;
    test::TempDir dir;
    std::filesystem::create_directories(dir / "share");
    std::filesystem::create_directory_symlink(dir / "share", dir / "link");
    InstanceLock first;
    ASSERT_TRUE(first.claim(dir / "share/orvanta"));
    for (const std::string& other :
         {dir / "link/orvanta", dir / "share/./orvanta", dir / "share/../share/orvanta"}) {
        InstanceLock second;
        EXPECT_FALSE(second.claim(other)) << other;
        EXPECT_EQ(second.socketPath(), first.socketPath()) << other;
    }
}

TEST(InstanceLock, RemovedDataFolderDoesNotOpenTheDoorToASecondCopy) {
    PrivateRuntime runtime;
    test::TempDir dir;
    const std::string folder = dir / "share/orvanta";
    InstanceLock first;
    ASSERT_TRUE(first.claim(folder));
    std::filesystem::remove_all(folder);
    InstanceLock second;
    EXPECT_FALSE(second.claim(folder));
    first.renew(folder); // the first copy made the folder again: guarded there too
    EXPECT_TRUE(std::filesystem::exists(folder + "/orvanta.lock"));
}

// flock(2) where folders cannot be locked, as on some network file systems: only files can.
int filesOnly(int fd, int operation) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = ENOLCK;
        return -1;
    }
    return ::flock(fd, operation);
}

// flock(2) on a file system without locks.
int noLocks(int, int) {
    errno = ENOLCK;
    return -1;
}

// The guard in the data folder alone: the runtime folder cannot be made (a temporary folder that the
// user may not write, and no XDG_RUNTIME_DIR). Runs as "nobody" when the tests run as root.
struct DataFolderOnly {
    test::TempDir dir;
    std::string tmp = makeFolder(dir / "tmp", 0555);
    test::ScopedEnv xdg{"XDG_RUNTIME_DIR", nullptr};
    test::ScopedEnv tmpEnv{"TMPDIR", tmp.c_str()};
    std::string folder = makeFolder(dir / "share/orvanta", 0700);
    void handToTheUser(const std::string& path) {
        if (asRoot) static_cast<void>(::chown(path.c_str(), nobody, nobody));
    }
};

TEST(InstanceLock, LockFileThatMayOnlyBeReadStillGuards) {
    DataFolderOnly d;
    const std::string lock = d.folder + "/orvanta.lock";
    test::writeFile(lock, "");
    ::chmod(lock.c_str(), 0444);
    d.handToTheUser(lock);
    d.handToTheUser(d.folder);
    const int rc = test::runUnprivileged([&] {
        InstanceLock first(filesOnly), second(filesOnly); // the lock file alone guards
        if (!first.claim(d.folder)) return 1;
        if (second.claim(d.folder)) return 2;        // two copies would run
        return first.warnings().size() == 1 ? 0 : 3; // only the runtime folder is reported
    });
    EXPECT_EQ(rc, 0);
}

TEST(InstanceLock, NoLockAtAllIsSaidAndTheProgramRuns) {
    DataFolderOnly d;
    const int rc = test::runUnprivileged([&] {
        InstanceLock lock(noLocks);
        if (!lock.claim(d.folder)) return 1;
        if (lock.warnings().size() != 2) return 2;
        return lock.warnings()[1] == "no lock can be had on " + d.folder +
                                         ", so a second start of Orvanta will not be detected"
                   ? 0
                   : 3;
    });
    EXPECT_EQ(rc, 0);
}

// Two starts in different sessions (a desktop and an ssh or cron login: different runtime folders) share
// only the data folder. Whatever lies there as orvanta.lock, one of them runs and the other finds the
// folder guarded, also where folders cannot be locked and the lock file alone guards. What cannot serve as
// a lock file is replaced by an empty file of the user's own, and no link planted there makes the program
// create or change a file elsewhere. Runs as "nobody" when the tests run as root, so that a lock file
// without permissions cannot be opened.
TEST(InstanceLock, OneCopyWhateverLiesThereAsTheLockFile) {
    enum When { before, whileRunning, byAnotherUser }; // planted before the starts, between them, or by root
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& elsewhere)> plant;
        When when = before;
    };
    const Case cases[] = {
        {"missing", [](auto&, auto&) {}},
        {"an empty file", [](auto& lock, auto&) { test::writeFile(lock, ""); }},
        {"mode 000",
         [](auto& lock, auto&) {
             test::writeFile(lock, "");
             ::chmod(lock.c_str(), 0);
         }},
        {"a folder", [](auto& lock, auto&) { std::filesystem::create_directory(lock); }},
        {"a folder with a file in it",
         [](auto& lock, auto&) {
             std::filesystem::create_directory(lock);
             test::writeFile(lock + "/kept", "kept");
         }},
        {"a dangling link into a folder that does not exist",
         [](auto& lock, auto& elsewhere) { std::filesystem::create_symlink(elsewhere + "/none/x", lock); }},
        {"a dangling link into a folder that may be written",
         [](auto& lock, auto& elsewhere) { std::filesystem::create_symlink(elsewhere + "/planted", lock); }},
        {"a link to a file elsewhere",
         [](auto& lock, auto& elsewhere) {
             test::writeFile(elsewhere + "/theirs", "theirs");
             std::filesystem::create_symlink(elsewhere + "/theirs", lock);
         }},
        {"a link to a folder elsewhere",
         [](auto& lock, auto& elsewhere) { std::filesystem::create_directory_symlink(elsewhere, lock); }},
        {"a pipe", [](auto& lock, auto&) { ::mkfifo(lock.c_str(), 0600); }},
        // The running copy takes its locks again at each change in the folder (see DataKeeper).
        {"removed while the first copy runs", [](auto& lock, auto&) { std::filesystem::remove(lock); },
         whileRunning},
        {"made a folder while the first copy runs",
         [](auto& lock, auto&) {
             std::filesystem::remove(lock);
             std::filesystem::create_directory(lock);
         },
         whileRunning},
        {"another user's file",
         [](auto& lock, auto&) {
             test::writeFile(lock, "");
             ::chmod(lock.c_str(), 0600);
         },
         byAnotherUser},
    };
    const auto handToTheUser = [](const std::string& path) {
        if (asRoot) static_cast<void>(::lchown(path.c_str(), nobody, nobody));
        return path;
    };
    for (const bool folderLocks : {true, false})
        for (const Case& c : cases) {
            if (!canRun(c.when == byAnotherUser, c.name)) continue;
            const std::string name = std::string(c.name) + (folderLocks ? "" : ", folders cannot be locked");
            test::TempDir dir;
            const std::string folder = handToTheUser(makeFolder(dir / "share/orvanta", 0700));
            const std::string lock = folder + "/orvanta.lock";
            const std::string elsewhere = handToTheUser(makeFolder(dir / "elsewhere", 0700));
            const std::string desktop = handToTheUser(makeFolder(dir / "desktop", 0700));
            const std::string ssh = handToTheUser(makeFolder(dir / "ssh", 0700));
            if (c.when == byAnotherUser) c.plant(lock, elsewhere);
            if (c.when == before) {
                ASSERT_EQ(test::runUnprivileged([&] {
                              c.plant(lock, elsewhere);
                              return 0;
                          }),
                          0);
            }
            const std::vector<std::string> elsewhereBefore = test::listFolder(elsewhere);
            const int rc = test::runUnprivileged([&] {
                InstanceLock first(folderLocks ? ::flock : filesOnly),
                    second(folderLocks ? ::flock : filesOnly);
                {
                    test::ScopedEnv runtime("XDG_RUNTIME_DIR", desktop.c_str());
                    if (!first.claim(folder)) return 1;
                }
                if (c.when == whileRunning) {
                    c.plant(lock, elsewhere);
                    if (!first.renew(folder)) return 2;
                }
                test::ScopedEnv runtime("XDG_RUNTIME_DIR", ssh.c_str());
                if (second.claim(folder)) return 3; // two copies would run
                return first.warnings().empty() ? 0 : 4;
            });
            EXPECT_EQ(rc, 0) << name;
            struct stat st {};
            EXPECT_TRUE(::lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << name;
            EXPECT_EQ(st.st_mode & 0600, 0600u) << name; // the user may open it
            EXPECT_EQ(test::listFolder(elsewhere), elsewhereBefore) << name;
            if (std::filesystem::exists(elsewhere + "/theirs")) {
                EXPECT_EQ(test::readFile(elsewhere + "/theirs"), "theirs") << name;
            }
            if (c.name == std::string("a folder with a file in it")) { // kept aside, with what it held
                const std::vector<std::string> names = test::listFolder(folder);
                const std::string moved = names.size() == 2 ? names[1] : "";
                EXPECT_EQ(moved.rfind("orvanta.lock.moved-", 0), 0u) << moved;
                EXPECT_EQ(test::readFile(folder + "/" + moved + "/kept"), "kept") << name;
            }
        }
}

TEST(InstanceLock, DataFolderThatCannotBeLockedIsSaidByTheLockFilesName) {
    // Where folders cannot be locked and no lock file can be made, only the runtime folder's lock guards,
    // which a start in another session does not see.
    PrivateRuntime runtime;
    test::TempDir dir;
    const std::string folder = makeFolder(dir / "share/orvanta", 0555);
    if (asRoot) static_cast<void>(::chown(runtime.folder.c_str(), nobody, nobody));
    const int rc = test::runUnprivileged([&] {
        InstanceLock lock(filesOnly);
        if (!lock.claim(folder)) return 1;
        const std::vector<std::string> expected{"no lock can be had on " + folder +
                                                "/orvanta.lock, so a second start of Orvanta in another "
                                                "session will not be detected"};
        return lock.warnings() == expected ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
} // namespace orvanta
