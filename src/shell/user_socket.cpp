/*
 * Opens either end of a Unix stream socket by its path. The listening end replaces the file at the
 * path and binds under a tight umask; the connecting end waits a bounded time, then checks the
 * listener's uid before it hands over the descriptor. The caller owns a descriptor returned; on
 * failure it is closed here.
 */
#include "shell/user_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvanta {

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The room is one byte less than sun_path and the address starts zeroed, so the copied path
    // keeps its ending NUL.
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), socketPathRoom));
    return address;
}

bool peerIsThisUser(int fd, int* pid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return false;
    if (pid) *pid = peer.pid;
    return true;
}

int listenOn(const std::string& socketPath) {
    // Refused here, since socketAddress would cut a longer path and bind another name.
    if (socketPath.empty() || socketPath.size() > socketPathRoom) return -1;
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ::unlink(socketPath.c_str());         // left by a copy that died: the lock says that none runs now
    // The umask belongs to the whole process, so it is put back right after bind has made the
    // file.
    const mode_t oldMask = ::umask(0077); // the socket is the user's alone
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectToSocket(const std::string& socketPath, int* peerPid, bool* queueFull) {
    if (queueFull) *queueFull = false;
    if (socketPath.empty() || socketPath.size() > socketPathRoom) return -1;
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full queue (the copy is flooded, stopped or hung) makes a connect wait: not for ever.
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int connected;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    // Read before peerIsThisUser or close can overwrite errno; EAGAIN means the send timeout ran
    // out.
    if (connected != 0 && queueFull) *queueFull = errno == EAGAIN;
    if (connected != 0 || !peerIsThisUser(fd, peerPid)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace orvanta
