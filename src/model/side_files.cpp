/*
 * Keeps earlier versions of a file beside it and finds the copies that sync tools left there.
 * keepAside builds a name from the path, a reason and the local time, then claims the first free
 * one with a hard link or, where links do not work, a copy. syncToolCopies picks files of the
 * folder by name and uses isOwnSideFile to leave out what keepAside made, so both must hold to one
 * name pattern.
 */
#include "model/side_files.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

std::string sideFileStamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

namespace {

void copyContent(const std::string& source, TextWriter& out) {
    const FileDescriptor file = openForReading(source);
    if (file.get() < 0) throw IOError::fromErrno(errno, source);
    if (const int err = readToEnd(file.get(), [&](std::string_view piece) { out.put(piece); }))
        throw IOError::fromErrno(err, source);
}

} // namespace

std::string keepAside(const std::string& path, const std::string& source, std::string_view why,
                      std::time_t when) {
    const std::string base = path + "." + std::string(why) + "-" + sideFileStamp(when);
    // The link call itself tells whether a name is taken, so nothing can slip in between a check
    // and the creation. The second try ends in "-2"; after 100 taken names the call gives up.
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (::link(source.c_str(), name.c_str()) == 0) return name;
        if (errno == EEXIST) continue;
        // These errors say that no hard link can be made here, as across file systems or at the
        // link limit, while a copy may still work.
        if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            throw IOError::fromErrno(errno, name);
        try {
            SaveOptions options;
            // The name may be taken between the failed link and the copy; the AlreadyExists caught
            // below then leads to the next number.
            options.replaceExisting = false;
            saveFileSafely(
                name, [&](TextWriter& out) { copyContent(source, out); }, options);
            return name;
        } catch (const IOError& e) {
            if (e.code() != ioc::AlreadyExists) throw;
        }
    }
    throw IOError(ioc::AlreadyExists);
}

namespace {

// "<name>.<why>-YYYYMMDD-HHMMSS" with perhaps "-N" after it: a side file of the program's own.
bool isOwnSideFile(std::string_view name, std::string_view of) {
    if (name.size() <= of.size() + 1 || name.substr(0, of.size()) != of || name[of.size()] != '.')
        return false;
    std::string_view rest = name.substr(of.size() + 1);
    // In "ov.data.edit-20261218-101010" the word "edit" ends at 4, the dashes stand at 4 and 13,
    // and 4 + 16 is the full length of the rest. A reason with other characters than a to z is not
    // recognised.
    std::size_t at = 0;
    while (at < rest.size() && rest[at] >= 'a' && rest[at] <= 'z') ++at;
    if (at == 0 || at + 16 > rest.size() || rest[at] != '-' || rest[at + 9] != '-') return false;
    for (std::size_t i = at + 1; i < at + 16; ++i)
        if (i != at + 9 && (rest[i] < '0' || rest[i] > '9')) return false;
    return true;
}

bool containsConflict(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("conflict") != std::string::npos;
}

} // namespace

std::vector<std::string> syncToolCopies(const std::string& path) {
    const std::string folder = folderOfPath(path);
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::vector<std::string> copies;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return copies;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        // The length test leaves at least one character between stem and extension and keeps the
        // substr calls in range.
        if (candidate == name || candidate.empty() || candidate[0] == '.' || candidate[0] == '~' ||
            candidate.size() <= stem.size() + ext.size() || candidate.substr(0, stem.size()) != stem ||
            candidate.substr(candidate.size() - ext.size()) != ext || isOwnSideFile(candidate, name))
            continue;
        const std::string_view middle =
            candidate.substr(stem.size(), candidate.size() - stem.size() - ext.size());
        if (!containsConflict(middle)) continue;
        const std::string full = folder + "/" + std::string(candidate);
        // lstat does not follow links, so a symbolic link with such a name is not listed.
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) copies.push_back(full);
    }
    ::closedir(dir);
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace orvanta
