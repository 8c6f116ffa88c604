#pragma once
// What the tests of the one running copy share: folders of a given mode, a runtime folder of the test's
// own, a second user when the tests run as root, and a plain connection to a socket.

#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta::test {

inline constexpr uid_t nobody = 65534;
inline const bool asRoot = ::geteuid() == 0;

inline std::string makeFolder(const std::string& path, mode_t mode) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
}

inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Whether a case can run here: one that needs a second user account needs root to be it.
inline bool canRun(bool needsSecondUser, const char* name) {
    if (needsSecondUser && !asRoot) std::printf("skipped (needs root for a second user): %s\n", name);
    return !needsSecondUser || asRoot;
}

// A runtime folder of the test's own in XDG_RUNTIME_DIR.
struct PrivateRuntime {
    TempDir dir;
    std::string folder = makeFolder(dir / "runtime", 0700);
    ScopedEnv xdg{"XDG_RUNTIME_DIR", folder.c_str()};
};

inline int connectTo(const std::string& path, bool nonBlocking = false) {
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

} // namespace orvanta::test
