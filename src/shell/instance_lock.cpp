#include "shell/instance_lock.h"

#include "model/side_files.h"
#include "shell/SHFolder.h"
#include "shell/runtime_folder.h"
#include "shell/user_socket.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

namespace {

int openLock(const std::string& path, int extraFlags) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extraFlags, 0600);
    // flock needs no write access: a lock file that may only be read still guards.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    return fd;
}

enum class Locked { Yes, Taken, NotPossible };

Locked lockExclusively(InstanceLock::LockCall lockCall, int fd) {
    if (fd < 0) return Locked::NotPossible;
    while (lockCall(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Locked::Taken : Locked::NotPossible;
    }
    return Locked::Yes;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Whether the descriptors `a` and `b` are open on one file.
bool sameFile(int a, int b) {
    struct stat first {
    }, second{};
    return a >= 0 && b >= 0 && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

constexpr char folderLockName[] = "orvanta.lock";

// The lock file in the folder `dir`, opened where it lies: never through a symbolic link, never waiting on
// a pipe, made (mode 0600) when missing, and opened for reading when it may not be written. -1 when it
// cannot be opened or is not a regular file (errno EINVAL).
int openLockFile(int dir) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dir, folderLockName, O_RDWR | O_CREAT | flags, 0600);
    // flock needs no write access: a lock file that may only be read still guards.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::openat(dir, folderLockName, O_RDONLY | flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Whether what lies as the lock file, by the error of its opening, cannot serve as one: a symbolic link,
// a folder, a file the user may not open, a socket or a file of another kind.
bool cannotServe(int error) {
    return error == ELOOP || error == EISDIR || error == EACCES || error == EPERM || error == ENXIO ||
           error == ENODEV || error == EINVAL;
}

// Keeps the folder that lies as the lock file in `dir` as "orvanta.lock.moved-<stamp>", with what it
// holds. Only a folder is moved: it takes the place of the empty folder made for it.
bool moveFolderAside(int dir) {
    const std::string base = std::string(folderLockName) + ".moved-" + sideFileStamp(std::time(nullptr));
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (::mkdirat(dir, aside.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::renameat(dir, folderLockName, dir, aside.c_str()) == 0) return true;
        ::unlinkat(dir, aside.c_str(), AT_REMOVEDIR);
        return false;
    }
    return false;
}

// Makes room for a lock file in `dir` where what lies there cannot serve as one. A file of the user's own
// gets back the permissions to be opened; a folder is removed when empty and kept aside otherwise; a link
// (which is never followed), a pipe or another user's file is removed: a lock file holds nothing. Whether
// a lock file may be tried again.
bool makeRoomForLockFile(int dir) {
    struct stat st {};
    if (::fstatat(dir, folderLockName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::fchmodat(dir, folderLockName, 0600, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir, folderLockName, AT_REMOVEDIR) == 0) return true;
        return (errno == ENOTEMPTY || errno == EEXIST) && moveFolderAside(dir);
    }
    return ::unlinkat(dir, folderLockName, 0) == 0 || errno == ENOENT;
}

} // namespace

InstanceLock::~InstanceLock() {
    closeFd(listener_);
    closeFd(runtimeLock_);
    closeFd(folderLock_);
    closeFd(dirLock_);
}

bool InstanceLock::claim(const std::string& dataFolder) {
    closeFd(listener_); // what an earlier claim of this object left
    closeFd(runtimeLock_);
    closeFd(folderLock_);
    closeFd(dirLock_);
    socketPath_.clear();
    warnings_.clear();
    createFolders(dataFolder);
    const std::string name = instanceName(dataFolder);
    std::string why;
    const std::string runtime = runtimeFolder(name.size() + sizeof socketSuffix - 1, &why);
    if (runtime.empty()) {
        warnings_.push_back("the runtime folder " + why +
                            ", so a second start of Orvanta cannot bring this one's window forward");
    } else {
        socketPath_ = runtime + "/" + name + socketSuffix;
        runtimeLock_ = openLock(runtime + "/" + name + lockSuffix, O_NOFOLLOW);
        const Locked locked = lockExclusively(lockCall_, runtimeLock_);
        if (locked == Locked::Taken) return false;
        if (locked == Locked::NotPossible) closeFd(runtimeLock_);
    }
    if (guardFolder(dataFolder) == Guard::Taken) {
        closeFd(runtimeLock_);
        return false;
    }
    if (runtimeLock_ < 0 && folderLock_ < 0 && dirLock_ < 0)
        warnings_.push_back("no lock can be had on " + dataFolder +
                            ", so a second start of Orvanta will not be detected");
    else if (folderLock_ < 0 && dirLock_ < 0) // the runtime folder's lock guards one session only
        warnings_.push_back("no lock can be had on " + dataFolder + "/" + folderLockName +
                            ", so a second start of Orvanta in another session will not be detected");
    // Listening at once: a second start that comes while this copy starts up waits for its answer.
    if (!socketPath_.empty()) listener_ = listenOn(socketPath_);
    return true;
}

bool InstanceLock::renew(const std::string& dataFolder) {
    return guardFolder(dataFolder) != Guard::Taken;
}

InstanceLock::Guard InstanceLock::guardFolder(const std::string& dataFolder) {
    // The folder itself: a lock that nothing lying in it can take away. Where folders cannot be locked (a
    // network file system) the lock file alone guards.
    int dir = ::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) dir = ::open(dataFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); // may not be read
    if (dir < 0) return Guard::None;
    const bool dirHeld = sameFile(dir, dirLock_);
    const Locked dirLocked = dirHeld ? Locked::Yes : lockExclusively(lockCall_, dir);
    int file = -1;
    bool fileHeld = false;
    Locked fileLocked = Locked::Taken;
    if (dirLocked != Locked::Taken) {
        // What cannot serve as the lock file makes room for one, a few times at most should it come back.
        // With the folder locked, no other copy does the same meanwhile.
        file = openLockFile(dir);
        for (int tries = 0; file < 0 && tries < 3 && cannotServe(errno) && makeRoomForLockFile(dir); ++tries)
            file = openLockFile(dir);
        fileHeld = sameFile(file, folderLock_);
        fileLocked = fileHeld ? Locked::Yes : lockExclusively(lockCall_, file);
    }
    if (fileLocked == Locked::Taken) {
        if (file >= 0) ::close(file);
        ::close(dir);
        return Guard::Taken;
    }
    // What was held of a folder that is gone stays held when nothing of the new one can be.
    if (dirLocked == Locked::Yes && !dirHeld) {
        closeFd(dirLock_);
        dirLock_ = dir;
    } else {
        ::close(dir);
    }
    if (fileLocked == Locked::Yes && !fileHeld) {
        closeFd(folderLock_);
        folderLock_ = file;
    } else if (file >= 0) {
        ::close(file);
    }
    return dirLock_ >= 0 || folderLock_ >= 0 ? Guard::Held : Guard::None;
}

int InstanceLock::takeListener() {
    return std::exchange(listener_, -1);
}

} // namespace orvanta
