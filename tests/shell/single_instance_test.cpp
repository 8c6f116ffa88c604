// The one running copy: the runtime folder, the data folder's guard, the handover and the first copy's
// answers, also when the folder is removed, named two ways, read-only, or flooded with clients.

#include "shell/single_instance.h"
#include "support/event_loop.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta {
namespace {

constexpr uid_t nobody = 65534;
const bool asRoot = ::geteuid() == 0;

using test::application;
using test::waitFor;

// Runs a second start's handover on another thread while this one answers it.
HandOver handOverWhileServing(const std::string& path, int timeoutMs = 5000) {
    auto result = std::async(std::launch::async, [&] { return askFirstCopyToShow(path, timeoutMs); });
    waitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            timeoutMs + 2000);
    return result.get();
}

int connectTo(const std::string& path, bool nonBlocking = false) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects to `path`, sends what of `bytes` fits without waiting, and closes.
void sendRaw(const std::string& path, const std::string& bytes) {
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    EXPECT_GT(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT), bytes.empty() ? -1 : 0);
    ::close(fd);
}

std::string makeFolder(const std::string& path, mode_t mode) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A temporary folder open to all, as /tmp is, in TMPDIR, and the name of the program's own folder in it.
struct SharedTmp {
    test::TempDir dir;
    std::string tmp = makeFolder(dir / "tmp", 01777);
    std::string own = tmp + "/orvanta-" + std::to_string(::geteuid());
    test::ScopedEnv tmpEnv{"TMPDIR", tmp.c_str()};
};

// Whether a case can run here: one that needs a second user account needs root to be it.
bool canRun(bool needsSecondUser, const char* name) {
    if (needsSecondUser && !asRoot) std::printf("skipped (needs root for a second user): %s\n", name);
    return !needsSecondUser || asRoot;
}

// A runtime folder of the test's own in XDG_RUNTIME_DIR.
struct PrivateRuntime {
    test::TempDir dir;
    std::string folder = makeFolder(dir / "runtime", 0700);
    test::ScopedEnv xdg{"XDG_RUNTIME_DIR", folder.c_str()};
};

TEST(RuntimeFolder, TheUsersOwnPrivateFolderOrOneOfTheProgramsOwn) {
    struct Case {
        const char* name;
        std::function<std::string(const test::TempDir&)> xdg; // the value of XDG_RUNTIME_DIR, "" for unset
        bool used;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"private", [](auto& d) { return makeFolder(d / "run", 0700); }, true},
        {"unset", [](auto&) { return std::string(); }, false},
        {"relative", [](auto& d) { return makeFolder(d / "run", 0700).substr(1); }, false},
        {"missing", [](auto& d) { return d / "none"; }, false},
        {"open to others", [](auto& d) { return makeFolder(d / "run", 0755); }, false},
        {"mode 0500: not writable", [](auto& d) { return makeFolder(d / "run", 0500); }, false},
        {"a symbolic link",
         [](auto& d) {
             makeFolder(d / "real", 0700);
             std::filesystem::create_directory_symlink(d / "real", d / "run");
             return d / "run";
         },
         false},
        {"too long for a socket", [](auto& d) { return makeFolder(d / std::string(80, 'r'), 0700); }, false},
        {"another user's",
         [](auto& d) {
             const std::string run = makeFolder(d / "run", 0700);
             static_cast<void>(::chown(run.c_str(), nobody, nobody));
             return run;
         },
         false, true},
    };
    for (const Case& c : cases) {
        if (!canRun(c.rootOnly, c.name)) continue;
        SharedTmp t;
        const std::string xdg = c.xdg(t.dir);
        test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", xdg.empty() ? nullptr : xdg.c_str());
        EXPECT_EQ(runtimeFolder(31), c.used ? xdg : t.own) << c.name;
        if (!c.used) {
            EXPECT_EQ(modeOf(t.own), 0700u) << c.name;
        }
    }
}

TEST(RuntimeFolder, ProgramsOwnFolderIsPrivateWhateverTheUmask) {
    SharedTmp t;
    test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", nullptr);
    const mode_t old = ::umask(0277);
    const std::string folder = runtimeFolder(31);
    ::umask(old);
    EXPECT_EQ(folder, t.own);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(RuntimeFolder, CommandThatOnlyLooksMakesNothing) {
    SharedTmp t;
    test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", nullptr);
    const std::string data = t.dir / "data/orvanta";
    EXPECT_EQ(existingRuntimeFolder(31), "");
    EXPECT_EQ(socketPathOf(data), "");
    EXPECT_FALSE(std::filesystem::exists(t.own));
    makeFolder(t.own, 0700); // as the running copy made it
    EXPECT_EQ(existingRuntimeFolder(31), t.own);
    EXPECT_EQ(socketPathOf(data).rfind(t.own + "/orvanta-", 0), 0u);
}

TEST(RuntimeFolder, ProgramsOwnFolderThatCannotBeTrustedIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& own)> plant; // what was there before the program
        const char* why;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"made by another user",
         [](const std::string& own) {
             makeFolder(own, 0700);
             static_cast<void>(::chown(own.c_str(), nobody, nobody));
         },
         "belongs to another user", true},
        {"open to others", [](const std::string& own) { makeFolder(own, 0777); }, "is open to other users"},
        {"a symbolic link",
         [](const std::string& own) {
             const std::string elsewhere = makeFolder(own + "-elsewhere", 0700);
             std::filesystem::create_directory_symlink(elsewhere, own);
         },
         "is a symbolic link"},
        {"a file", [](const std::string& own) { test::writeFile(own, ""); }, "is not a folder"},
        {"not writable", [](const std::string& own) { makeFolder(own, 0500); },
         "has mode 0500 instead of 0700"},
    };
    for (const Case& c : cases) {
        if (!canRun(c.rootOnly, c.name)) continue;
        SharedTmp t;
        c.plant(t.own);
        test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", nullptr);
        std::string why;
        EXPECT_EQ(runtimeFolder(31, &why), "") << c.name;
        EXPECT_EQ(why, t.own + " " + c.why) << c.name;
    }
}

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

// `path`, with a file there such as a copy that died leaves.
std::string leftBehind(std::string path) {
    test::writeFile(path, "left by a copy that died");
    return path;
}

// A first copy's server in a runtime folder of the test's own, counting the window's showings.
struct ServerTest : ::testing::Test {
    QCoreApplication& app = application();
    PrivateRuntime runtime;
    std::string path = leftBehind(runtime.folder + "/orvanta.socket");
    InstanceServer server{listenOn(path), path};
    int shown = 0;
    QMetaObject::Connection counting =
        QObject::connect(&server, &InstanceServer::showRequested, [this] { ++shown; });
};

TEST_F(ServerTest, AnswersTheOneRequestOnly) {
    ASSERT_TRUE(server.listening());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u); // the user's alone

    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 1);
    // Other requests, and the request itself from a client that left before it could be answered.
    for (const std::string& other :
         {std::string("orvanta: quit\n"), std::string(showRequest) + "x", std::string("orvanta: sh"),
          std::string(100000, 'x'), std::string(), std::string(showRequest)}) {
        sendRaw(path, other);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    waitFor([] { return false; }, 2500); // let every client be read or dropped
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 2);
}

TEST(HandOver, EveryWaitIsBoundedAndEndsOnASignalOrAFreedFolder) {
    PrivateRuntime runtime;
    const std::string path = runtime.folder + "/orvanta.socket";
    const auto nobody = [] { return std::vector<int>{}; };
    const auto silentListener = [&] { return std::vector<int>{listenOn(path)}; };
    const auto fullQueue = [&] {
        std::vector<int> fds{listenOn(path)};
        for (int fd; fds.size() < 200 && (fd = connectTo(path, true)) >= 0;) fds.push_back(fd);
        return fds;
    };
    struct Case {
        const char* name;
        std::function<std::vector<int>()> setUp; // descriptors to close afterwards
        std::string socket;
        bool signalled; // an end signal is waiting
        int freedAfter; // the folder's guard becomes free at this try of the claim; 0 for never
        HandOver expected;
        int timeoutMs;
    };
    const Case cases[] = {
        {"nobody listens", nobody, path, false, 0, HandOver::Unreachable, 300},
        {"a listener that never answers", silentListener, path, false, 0, HandOver::Unreachable, 300},
        {"a listener whose queue is full", fullQueue, path, false, 0, HandOver::Unreachable, 300},
        {"an end signal while waiting for the answer", silentListener, path, true, 0, HandOver::Interrupted,
         60000},
        {"an end signal while nobody listens", nobody, path, true, 0, HandOver::Interrupted, 60000},
        {"the first copy ended", nobody, path, false, 3, HandOver::Claimed, 60000},
        {"no socket to ask, and the first copy ended", nobody, "", false, 2, HandOver::Claimed, 60000},
        {"no socket to ask", nobody, "", false, 0, HandOver::Unreachable, 300},
    };
    for (const Case& c : cases) {
        const std::vector<int> fds = c.setUp();
        int ends[2] = {-1, -1};
        if (c.signalled) {
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::write(ends[1], "x", 1), 1);
        }
        int tries = 0;
        const auto claim = [&] { return ++tries == c.freedAfter; };
        EXPECT_EQ(askFirstCopyToShow(c.socket, c.timeoutMs, ends[0], claim), c.expected) << c.name;
        for (const int fd : fds) ::close(fd);
        for (const int fd : ends)
            if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
}

TEST_F(ServerTest, FloodOfSilentClientsDoesNotShutOutTheNextStart) {
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(connectTo(path, true));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 1);
    for (const int fd : silent) ::close(fd);
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(ServerTest, RunningOutOfDescriptorsRestsInsteadOfSpinning) {
    const int served = connectTo(path, true); // a client being read when the descriptors run out
    waitFor([] { return false; }, 100);
    const int waiting = connectTo(path, true); // a client that the server cannot accept

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    const double before = threadCpuSeconds();
    QTimer::singleShot(1000, [] { QCoreApplication::exit(0); }); // a second of the event loop, which sleeps
    QCoreApplication::exec();                                    // unless something is to be done
    const double busy = threadCpuSeconds() - before;
    for (const int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LT(busy, 0.5) << "the server spun on a listener it could not accept from";
    char byte;
    EXPECT_EQ(::recv(served, &byte, 1, MSG_DONTWAIT), 0) << "the oldest client is dropped to make room";

    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown); // and it serves again once there is room
    EXPECT_EQ(shown, 1);
    ::close(waiting);
    ::close(served);
}

TEST(InstanceServer, ClientOfAnotherUserIsNotServed) {
    if (!asRoot) GTEST_SKIP() << "needs root for a second user";
    application();
    test::TempDir dir; // open to all, so that another user can reach the socket
    const std::string path = dir / "orvanta.socket";
    InstanceServer server(listenOn(path), path);
    ::chmod(path.c_str(), 0666);
    int shown = 0;
    QObject::connect(&server, &InstanceServer::showRequested, [&] { ++shown; });
    auto answered = std::async(std::launch::async, [&] {
        return test::runUnprivileged([&] {
            const int fd = connectTo(path);
            if (fd < 0) return 2;
            static_cast<void>(::send(fd, showRequest, sizeof showRequest - 1, MSG_NOSIGNAL));
            ::shutdown(fd, SHUT_WR);
            pollfd p{fd, POLLIN, 0};
            char answer[32];
            const bool got = ::poll(&p, 1, 1000) == 1 && ::recv(fd, answer, sizeof answer, 0) > 0;
            return got ? 1 : 0;
        });
    });
    waitFor([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
    EXPECT_EQ(answered.get(), 0);
    EXPECT_EQ(shown, 0);
}

} // namespace
} // namespace orvanta
