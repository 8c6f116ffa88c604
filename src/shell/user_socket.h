#pragma once
// A Unix socket of the user's own, by its path: listening on one that only the user can reach, and
// connecting to one whose listener is a process of the same user.

#include <cstddef>
#include <string>
#include <sys/un.h>

namespace orvanta {

// The longest path a socket's address holds.
inline constexpr std::size_t socketPathRoom = sizeof(sockaddr_un::sun_path) - 1;

// The address of the socket at `path`, which is cut to socketPathRoom bytes.
sockaddr_un socketAddress(const std::string& path);

// Whether the other end of `fd` is a process of this user; `pid` (when given) is set to that process.
bool peerIsThisUser(int fd, int* pid = nullptr);

// Listens on a socket of the user's own at `socketPath`, made after removing what a dead copy left
// there; -1 on failure.
int listenOn(const std::string& socketPath);

// A socket connected to `socketPath` whose listener is a process of this user (set in `peerPid` when
// given), or -1 when there is none, or when the listener's queue stays full for two seconds: then
// `queueFull` (when given) is set, as a listener is there that takes no one.
int connectToSocket(const std::string& socketPath, int* peerPid = nullptr, bool* queueFull = nullptr);

} // namespace orvanta
