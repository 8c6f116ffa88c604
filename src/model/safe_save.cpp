/*
 * Replaces a file by filling a temporary file beside it and renaming that over the target.
 * saveFileSafely keeps a fixed order: resolve links, check the target, write and fsync the
 * temporary file, run the caller's hook, rename, fsync the folder. TempFile owns the descriptor
 * and the name meanwhile, so an exception before the rename cleans up both. What a killed process
 * leaves behind is found later by the same name prefix and the six characters that mkostemp fills
 * in.
 */
#include "model/safe_save.h"

#include "model/errors.h"
#include "model/file_kit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// The temporary file of one save: closed and removed unless the save went through.
class TempFile {
public:
    explicit TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Clears fd_ before closing, so that the destructor does not close the same number again after
    // a throw. A close error is raised because some file systems report a failed write only then;
    // EINTR is not, as Linux has released the descriptor by that time.
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) throw IOError::fromErrno(errno, path_);
    }
    // An empty path tells the destructor that there is no name left to remove.
    void keep() { path_.clear(); }

private:
    std::string path_;
    int fd_;
};

// A write may take only part of the data: of 10 bytes with 4 taken, the next pass sends 6 from
// data + 4. EINTR repeats the call, and a result of 0 counts as a full disk, since the loop would
// otherwise never end.
void writeAll(const WriteFn& write, const TempFile& file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write ? write(file.fd(), data, size) : ::write(file.fd(), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOError::fromErrno(errno, file.path());
        }
        if (n == 0) throw IOError(ioc::DiskFull);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The new name is part of the folder's own data, so a crash can still undo a rename until the
// folder is synced.
void flushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw IOError::fromErrno(errno, folder);
    const int rc = ::fsync(fd);
    // Saved at once, because close may change errno.
    const int err = errno;
    ::close(fd);
    // EINVAL means that the file system cannot sync a folder, which does not count as a failed
    // save.
    if (rc != 0 && err != EINVAL) throw IOError::fromErrno(err, folder);
}

void moveIntoPlace(const TempFile& temp, const std::string& target, bool replaceExisting) {
    if (replaceExisting) {
        if (::rename(temp.path().c_str(), target.c_str()) != 0) throw IOError::fromErrno(errno, target);
        return;
    }
    // The kernel checks and renames in one step, so a file that appeared after the caller's lstat
    // is not overwritten but gives an error.
    if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) throw IOError::fromErrno(errno, target);
    // The file system cannot rename without replacing: a hard link never replaces either.
    if (::link(temp.path().c_str(), target.c_str()) != 0) throw IOError::fromErrno(errno, target);
}

} // namespace

std::string followLinks(std::string path) {
    // A chain of 40 links still resolves, as the pass with hops at 40 finds the real file; 41
    // links or a loop end in the error.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        // A path that does not exist is returned too, so a dangling link gives the name of the
        // file that a save will create.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target) return path;
        std::string next(target, static_cast<std::size_t>(n));
        // A relative target counts from the folder that holds the link, not from the working
        // directory: /a/b pointing to c/d gives /a/c/d.
        path = next.front() == '/' ? next : folderOfPath(path) + "/" + next;
    }
    throw IOError(ioc::CantResolveName);
}

std::string tempFilePrefix(const std::string& fileName) {
    return "." + fileName + ".tmp-";
}

struct stat saveFileSafely(const std::string& path, const std::function<void(TextWriter&)>& produce,
                           const SaveOptions& options) {
    const std::string target = followLinks(path);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists) {
        if (!options.replaceExisting) throw IOError(ioc::AlreadyExists);
        // A file without any write permission counts as read-only even for a user whom the system
        // would let write it.
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw IOError(ioc::AccessDenied);
    }

    const std::string folder = folderOfPath(target);
    // In the target's own folder, because rename cannot move a file across file systems.
    std::string tempPath = folder + "/" + tempFilePrefix(fileNameOf(target)) + "XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) throw IOError::fromErrno(errno, tempPath);
    TempFile temp(tempPath, fd);

    // The owner is set before the mode, since changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    if (exists) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Keeps the owner when an administrator saves another user's file; nobody else may.
            const int kept = ::fchown(fd, old.st_uid, old.st_gid);
            static_cast<void>(kept);
        }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~currentUmask());
    }

    TextWriter out([&](const char* data, std::size_t size) { writeAll(options.write, temp, data, size); });
    produce(out);
    out.flush();
    // Without this the rename could reach the disk before the data does, and a crash would leave
    // an empty or short file under the real name.
    if (::fsync(fd) != 0) throw IOError::fromErrno(errno, tempPath);
    // A second handle tells the new file's status once it is in place: the rename changes its change time.
    const FileDescriptor status(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (status.get() < 0) throw IOError::fromErrno(errno, tempPath);
    temp.close();
    if (exists && options.beforeReplace) options.beforeReplace(target);
    moveIntoPlace(temp, target, options.replaceExisting);
    // After the hard link the file has two names, and the temporary one has to go. After renameat2
    // that name no longer exists, and the call does nothing.
    if (!options.replaceExisting) ::unlink(tempPath.c_str());
    temp.keep();
    struct stat written {};
    if (::fstat(status.get(), &written) != 0) throw IOError::fromErrno(errno, target);
    flushFolder(folder);
    return written;
}

void removeStaleTempFiles(const std::string& folder, const std::string& fileName) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = tempFilePrefix(fileName);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // mkostemp's six characters, nothing else
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

void removeStaleTempFilesOf(const std::string& path) {
    removeStaleTempFiles(folderOfPath(path), fileNameOf(path));
    std::string target;
    try {
        target = followLinks(path);
    } catch (const IOError&) {
        return; // a loop of links: no save can have reached a target
    }
    if (target != path) removeStaleTempFiles(folderOfPath(target), fileNameOf(target));
}

} // namespace orvanta
