#include "model/project_file.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/side_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace {

// Asks for transparent huge pages for the table's storage, so that a large table costs a few hundred
// page faults instead of hundreds of thousands. Only a hint: it may be refused.
void preferHugePages(const projectDef* first, std::size_t count) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(first) + hugePage - 1) & ~(hugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(first + count) & ~(hugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A backup's name: "<data file>.bak-YYYYMMDD-HHMMSS" with an optional "-N".
struct Backup {
    std::string name;
    std::string stamp; // "YYYYMMDD-HHMMSS": its date and time
    unsigned long number = 1;
};

// The stamp part of a side file's name, split into the stamp and its number; none when it is not one.
std::optional<Backup> parseStamp(std::string_view s) {
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
    };
    if (s.size() < 15 || s[8] != '-' || !digits(s.substr(0, 8)) || !digits(s.substr(9, 6)))
        return std::nullopt;
    Backup backup{{}, std::string(s.substr(0, 15))};
    if (s.size() == 15) return backup;
    if (s[15] != '-' || !digits(s.substr(16)) || s.size() > 25) return std::nullopt;
    backup.number = std::stoul(std::string(s.substr(16)));
    return backup;
}

// The backups of the data file in its folder, oldest first.
std::vector<Backup> backupsOf(const std::string& path) {
    std::vector<Backup> backups;
    const std::string prefix = fileNameOf(path) + ".bak-";
    if (DIR* dir = ::opendir(folderOfPath(path).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.substr(0, prefix.size()) != prefix) continue;
            if (auto backup = parseStamp(name.substr(prefix.size()))) {
                backup->name = name;
                backups.push_back(std::move(*backup));
            }
        }
        ::closedir(dir);
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    return backups;
}

// A reader of the data file open on `fd`, with room made in `projects` for its records.
TextReader tableReader(int fd, const struct stat& st, const std::string& path, Projects& projects) {
    // The shortest record a save writes takes 9 bytes. Capacity that is never filled is never touched,
    // so reserving for that many records (up to a limit) costs address space, not memory, and spares
    // the table's repeated growth.
    constexpr std::size_t reserveLimit = std::size_t{1} << 22;
    projects.reserve(projects.size() + std::min(static_cast<std::size_t>(st.st_size / 9) + 1, reserveLimit));
    preferHugePages(projects.data() + projects.size(), projects.capacity() - projects.size());
    return TextReader([fd, path](char* buffer, std::size_t capacity) -> std::size_t {
        const ssize_t n = readSome(fd, buffer, capacity);
        if (n < 0) throw IOError::fromErrno(errno, path);
        return static_cast<std::size_t>(n);
    });
}

} // namespace

void pruneBackups(const std::string& path, std::size_t keep, std::time_t now, const std::string& justMade) {
    const std::string latest = sideFileStamp(now);
    std::vector<Backup> backups = backupsOf(path);
    std::erase_if(backups, [&](const Backup& b) { return b.stamp > latest; });
    std::size_t count = backups.size();
    for (const Backup& backup : backups) {
        if (count <= keep) break;
        if (backup.name == fileNameOf(justMade)) continue;
        ::unlink((folderOfPath(path) + "/" + backup.name).c_str());
        --count;
    }
}

ProjectFile::ProjectFile(std::string path, WriteFn write, Now now)
    : path_(std::move(path)), write_(std::move(write)), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::time(nullptr); };
}

ProjectFile::Identity ProjectFile::identityOf(const struct stat* st) {
    if (!st) return {};
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {true, st->st_dev, st->st_ino, st->st_size, ns(st->st_mtim), ns(st->st_ctim)};
}

void ProjectFile::load(Projects& projects) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            known_ = Identity{};
            return;
        }
        keepBeforeReplace_ = true;
        throw IOError::fromErrno(errno, path_);
    }
    if (S_ISDIR(st.st_mode)) return;

    keepBeforeReplace_ = true; // until the whole file has been read
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    const FileDescriptor file = openForReading(path_, &st);
    if (file.get() < 0) throw IOError::fromErrno(errno, path_);
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    const int fd = file.get();
    known_ = identityOf(&st);

    TextReader in = tableReader(fd, st, path_, projects);
    try {
        readProjects(in, projects);
    } catch (...) {
        // Kept at once, so that the user can be told where it went before anything replaces it.
        try {
            keptAsDamaged_ = keepAside(path_, followLinks(path_), "damaged", now_());
            keepBeforeReplace_ = false;
            if (::fstat(fd, &st) == 0) known_ = identityOf(&st); // a hard link changes the change time
        } catch (const IOError&) {
        }
        throw;
    }
    keepBeforeReplace_ = in.hasDataAfterEnd();
}

void ProjectFile::keepDaysBackup(const std::string& target, std::time_t now, SaveReport& report) {
    const std::string day = sideFileStamp(now).substr(0, 8);
    if (day == backupDay_) return;
    const std::string todays = fileNameOf(path_) + ".bak-" + day + "-";
    const std::vector<Backup> backups = backupsOf(path_);
    const bool keptToday = std::any_of(backups.begin(), backups.end(), [&](const Backup& backup) {
        return backup.name.rfind(todays, 0) == 0;
    });
    try {
        if (!keptToday) report.backup = keepAside(path_, target, "bak", now);
        pruneBackups(path_, 14, now, report.backup);
    } catch (const IOError&) {
        return; // an extra copy could not be made: the save itself goes on, and it is tried next time
    }
    backupDay_ = day;
}

SaveReport ProjectFile::save(const Projects& projects, const RecordOverride* override) {
    SaveReport report;
    SaveOptions options;
    options.write = write_;
    options.beforeReplace = [&](const std::string& target) {
        const std::time_t now = now_();
        struct stat current {};
        const bool exists = ::stat(target.c_str(), &current) == 0;
        if (known_ && exists && identityOf(&current) != *known_ && !(explained_ && explained_(target))) {
            report.conflict = keepAside(path_, target, "conflict", now);
        } else if (keepBeforeReplace_) {
            report.damaged = keepAside(path_, target, "damaged", now);
            keepBeforeReplace_ = false;
        }
        keepDaysBackup(target, now, report);
        // What is kept now counts as seen, should the replacement still fail: the hard links just made
        // changed its change time, and its content is safe beside it.
        if (::stat(target.c_str(), &current) == 0) known_ = identityOf(&current);
    };
    const struct stat written = saveFileSafely(
        path_, [&](TextWriter& out) { writeProjects(projects, out, override); }, options);
    keepBeforeReplace_ = false;
    known_ = identityOf(&written);
    return report;
}

void readDataFile(const std::string& path, Projects& projects) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        throw IOError::fromErrno(errno, path);
    }
    if (S_ISDIR(st.st_mode)) return;
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    const FileDescriptor file = openForReading(path, &st);
    if (file.get() < 0) throw IOError::fromErrno(errno, path);
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    TextReader in = tableReader(file.get(), st, path, projects);
    readProjects(in, projects);
}

} // namespace orvanta
