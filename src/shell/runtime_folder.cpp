/*
 * Finds a folder where one user's processes can meet, and derives from a data folder the file name
 * they meet under. Both public lookups run the same search, which tries the session's folder first
 * and a per-user one second, and differ in whether the second may be made. The socket path joins
 * that folder, the hashed name and a suffix. Nothing is cached, so each call reads the environment
 * and the disk again.
 */
#include "shell/runtime_folder.h"

#include "model/file_kit.h"
#include "shell/user_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// Separate processes must get the same number for the same path, so changing this hash stops them
// from finding each other. The product wraps at 64 bits.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// A path that does not resolve, such as a folder not made yet, comes back as typed.
std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result = real;
    std::free(real);
    return result;
}

// A folder that only this user can reach: no symbolic link, the user's own, and mode 0700.
bool isPrivateFolder(const std::string& path, std::string* why) {
    struct stat st {};
    const auto refuse = [&](const char* reason) {
        if (why) *why = path + " " + reason;
        return false;
    };
    // lstat looks at the link itself; stat would follow it and the next test could never hold.
    if (::lstat(path.c_str(), &st) != 0) return refuse(errno == ENOENT ? "cannot be made" : "cannot be read");
    if (S_ISLNK(st.st_mode)) return refuse("is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
    if (st.st_uid != ::geteuid()) return refuse("belongs to another user");
    if (st.st_mode & 077) return refuse("is open to other users");
    // Reached with no group or other bits set, so it catches modes such as 0500 or 01700.
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (why) *why = path + " has mode " + mode + " instead of 0700";
        return false;
    }
    return true;
}

std::string findRuntimeFolder(std::size_t nameLength, std::string* why, bool make) {
    const auto fits = [&](const std::string& folder) {
        // The 1 is the slash between folder and name.
        return folder.size() + 1 + nameLength <= socketPathRoom;
    };
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        const std::string folder = xdg;
        // A refusal here goes unreported, since the fallback below may still serve.
        if (isPrivateFolder(folder, nullptr) && ::access(folder.c_str(), W_OK | X_OK) == 0 && fits(folder))
            return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = (base == "/" ? "" : base) + "/orvanta-" + std::to_string(::geteuid());
    if (!fits(folder)) {
        if (why) *why = folder + " is too long a path for a socket";
        return "";
    }
    if (make && makeFolder(folder)) ::chmod(folder.c_str(), 0700); // whatever the umask took away
    return isPrivateFolder(folder, why) ? folder : "";
}

} // namespace

std::string runtimeFolder(std::size_t nameLength, std::string* why) {
    return findRuntimeFolder(nameLength, why, true);
}

std::string existingRuntimeFolder(std::size_t nameLength) {
    return findRuntimeFolder(nameLength, nullptr, false);
}

std::string instanceName(const std::string& dataFolder) {
    char name[32];
    std::snprintf(name, sizeof name, "orvanta-%016llx",
                  static_cast<unsigned long long>(fnv1a(realPath(dataFolder))));
    return name;
}

std::string socketPathOf(const std::string& dataFolder) {
    const std::string name = instanceName(dataFolder);
    // The suffix's terminating zero is not counted: 24 + 7 = 31 characters.
    const std::string runtime = existingRuntimeFolder(name.size() + sizeof socketSuffix - 1);
    return runtime.empty() ? "" : runtime + "/" + name + socketSuffix;
}

} // namespace orvanta
