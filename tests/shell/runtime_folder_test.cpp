// The runtime folder: the user's own private folder, or one of the program's own that is made private
// and refused when it cannot be trusted.

#include "shell/instance_test_support.h"
#include "shell/runtime_folder.h"
#include "support/test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

using test::canRun;
using test::makeFolder;
using test::modeOf;
using test::nobody;

// A temporary folder open to all, as /tmp is, in TMPDIR, and the name of the program's own folder in it.
struct SharedTmp {
    // Members are initialised in declaration order and each one reads those above it, so dir, tmp
    // and own must keep this order.
    test::TempDir dir;
    std::string tmp = makeFolder(dir / "tmp", 01777);
    // Only the path is built here; nothing makes the folder. With effective user id 1000 it ends
    // in /orvanta-1000.
    std::string own = tmp + "/orvanta-" + std::to_string(::geteuid());
    test::ScopedEnv tmpEnv{"TMPDIR", tmp.c_str()};
};

TEST(RuntimeFolder, TheUsersOwnPrivateFolderOrOneOfTheProgramsOwn) {
    struct Case {
        const char* name;
        std::function<std::string(const test::TempDir&)> xdg; // the value of XDG_RUNTIME_DIR, "" for unset
        // True when the folder in XDG_RUNTIME_DIR itself must come back, false when the program's
        // own folder must take its place.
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
             // The target is private, so the link alone is the reason for passing it over.
             makeFolder(d / "real", 0700);
             std::filesystem::create_directory_symlink(d / "real", d / "run");
             return d / "run";
         },
         false},
        {"too long for a socket", [](auto& d) { return makeFolder(d / std::string(80, 'r'), 0700); }, false},
        {"another user's",
         [](auto& d) {
             const std::string run = makeFolder(d / "run", 0700);
             // Giving a folder to another user takes root, hence rootOnly on this case.
             static_cast<void>(::chown(run.c_str(), nobody, nobody));
             return run;
         },
         false, true},
    };
    for (const Case& c : cases) {
        if (!canRun(c.rootOnly, c.name)) continue;
        // Made afresh for each case, so a program's folder left by one case cannot answer for the
        // next.
        SharedTmp t;
        const std::string xdg = c.xdg(t.dir);
        test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", xdg.empty() ? nullptr : xdg.c_str());
        EXPECT_EQ(runtimeFolder(31), c.used ? xdg : t.own) << c.name;
        if (!c.used) {
            // Nothing in the test made this folder, so its mode is what runtimeFolder gave it.
            EXPECT_EQ(modeOf(t.own), 0700u) << c.name;
        }
    }
}

TEST(RuntimeFolder, ProgramsOwnFolderIsPrivateWhateverTheUmask) {
    SharedTmp t;
    test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", nullptr);
    // This mask takes away even the owner's write bit: a plain mkdir with 0700 would leave 0700 &
    // ~0277 = 0500. It is set after SharedTmp, whose folders need their full modes, and put back
    // before the checks because it holds for the whole process.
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
    // Checked after both calls, so neither the folder lookup nor the socket path may create
    // anything.
    EXPECT_FALSE(std::filesystem::exists(t.own));
    makeFolder(t.own, 0700); // as the running copy made it
    EXPECT_EQ(existingRuntimeFolder(31), t.own);
    // rfind from position 0 gives 0 only for a prefix: the socket lies in the program's folder,
    // and the rest of its name is left open.
    EXPECT_EQ(socketPathOf(data).rfind(t.own + "/orvanta-", 0), 0u);
}

TEST(RuntimeFolder, ProgramsOwnFolderThatCannotBeTrustedIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& own)> plant; // what was there before the program
        // The end of the message, after the folder's path and a space.
        const char* why;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"made by another user",
         [](const std::string& own) {
             // Mode 0700 leaves the owner as the only thing wrong.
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
        // With no user's folder to choose, the planted one is the only candidate.
        test::ScopedEnv xdgEnv("XDG_RUNTIME_DIR", nullptr);
        std::string why;
        // A refusal gives an empty path, not some other folder.
        EXPECT_EQ(runtimeFolder(31, &why), "") << c.name;
        EXPECT_EQ(why, t.own + " " + c.why) << c.name;
    }
}

} // namespace
} // namespace orvanta
