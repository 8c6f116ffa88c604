/*
 * Finds the user's data folder and makes it on demand. getSpecialFolder() picks the base from the
 * environment or the passwd entry, dataFolderPath() tidies it and appends the program's folder,
 * and setupDataFolder() creates what is missing before it fills in the file names.
 */
#include "shell/SHFolder.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/int_conversion.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

std::string passwdHomeFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings live in buffer, so it grows until they fit, and pw_dir is copied into
    // the result before buffer goes.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? found->pw_dir : "";
}

std::string getSpecialFolder(const std::function<std::string()>& passwdHome) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    if (xdg && xdg[0] == '/') return xdg;
    const char* homeVar = std::getenv("HOME");
    const std::string home = homeVar && homeVar[0] ? homeVar : passwdHome();
    if (home.empty()) return "";
    return home + (home.back() == '/' ? "" : "/") + ".local/share";
}

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void createFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST means the name is already there, so the walk goes on; other failures end it
        // silently and show up when the caller makes the last folder.
        if (!isFolder(part) && !makeFolder(part) && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

std::string dataFolderPath(const std::string& base) {
    // One slash between names, as a user would write the path: "/home/u/.local/share/" and
    // "/home/u//.local/share" name the same folder.
    std::string folder;
    for (const char c : trim(base))
        if (c != '/' || folder.empty() || folder.back() != '/') folder += c;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + "/orvanta";
}

void setupDataFolder(FileNames& names, const std::string& base) {
    const std::string folder = dataFolderPath(base);
    names.dataFile = folder;
    if (!isFolder(folder)) {
        // 8 is the length of "/orvanta"; a base of "/" leaves an empty parent, with nothing to
        // create.
        const std::string parent = folder.substr(0, folder.size() - 8);
        if (!parent.empty()) createFolders(parent);
        if (!makeFolder(folder)) throw IOError::fromErrno(errno, folder);
    }
    names.configFile = folder + "/ovconf";
    names.dataFile = folder + "/ov.data";
}

} // namespace orvanta
