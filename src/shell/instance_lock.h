#pragma once
// One running copy per data folder. The copy that runs holds locks that the kernel drops when it dies:
// on the data folder itself and on its "orvanta.lock", which are all that two starts in different sessions
// (different runtime folders) share, and one in the user's runtime folder named after the data folder's
// real path, which a removal of the data folder cannot take away. Beside the last it listens on a socket
// of the user's own, where a second start that finds a lock held asks it to show its window (see
// askFirstCopyToShow and InstanceServer).

#include <string>
#include <sys/file.h>
#include <vector>

namespace orvanta {

// The data folder's guard, taken before any window opens.
class InstanceLock {
public:
    // `lockCall` stands in for flock(2), in tests.
    using LockCall = int (*)(int fd, int operation);
    explicit InstanceLock(LockCall lockCall = ::flock) : lockCall_(lockCall) {}
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes the locks of `dataFolder` (made, mode 0700, when missing): the one in the runtime folder, one
    // on the data folder itself and one on its "orvanta.lock"; for the first copy, starts listening on
    // the socket. An orvanta.lock that cannot serve is mended: a file of the user's own that the user may
    // not open gets mode 0600; a folder, a symbolic link (never followed), a pipe or another user's file
    // gives way to an empty file made where it lies, and a folder with something in it is kept as
    // "orvanta.lock.moved-YYYYMMDD-HHMMSS". A lock file that may only be read is used as it is. False when
    // another copy holds any of the locks. True also when no lock can be had at all; warnings() then says so.
    bool claim(const std::string& dataFolder);
    // After the data folder was made again (or replaced): the locks of the folder now there, as claim
    // takes them; what this copy holds already is kept. False when another copy holds one of them.
    bool renew(const std::string& dataFolder);
    // Whether the data folder itself is locked: then nothing done to the files in it lets a second copy in.
    // Where folders cannot be locked (a network file system) orvanta.lock alone guards, and is to be
    // renewed once it was removed or replaced.
    bool holdsFolder() const { return dirLock_ >= 0; }

    // The socket of the copy that runs on the folder; empty when no runtime folder can be trusted.
    const std::string& socketPath() const { return socketPath_; }
    // The listening socket, for InstanceServer; -1 when there is none or it was taken.
    int takeListener();
    // What the user should be told on standard error: a runtime folder that cannot be trusted, or a
    // folder that no lock can guard.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    enum class Guard { Held, Taken, None };
    // The locks on the data folder and its lock file; what is held of the folder there already is kept.
    Guard guardFolder(const std::string& dataFolder);

    LockCall lockCall_;
    int folderLock_ = -1; // orvanta.lock
    int dirLock_ = -1;    // the data folder itself
    int runtimeLock_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    std::vector<std::string> warnings_;
};

} // namespace orvanta
