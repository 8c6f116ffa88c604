#pragma once
// The runtime folder: where the user's running copies keep their sockets and locks, one pair for each
// data folder, "<name>.socket" and "<name>.lock" (see instanceName). A folder is used only when it can
// be trusted, as only the user can reach it.

#include <cstddef>
#include <string>

namespace orvanta {

inline constexpr char socketSuffix[] = ".socket";
inline constexpr char lockSuffix[] = ".lock";

// The folder for the sockets and locks of the user's running copies, with room for a name of
// `nameLength` characters in a socket's path: $XDG_RUNTIME_DIR when it is an absolute path to a folder of
// the user's own, mode 0700, that the user may write; otherwise "orvanta-<uid>" in the system's
// temporary folder ($TMPDIR when it is an absolute path, else /tmp), made with mode 0700 when missing and
// refused when it is a symbolic link, belongs to someone else or has other permission bits. Empty when
// that one cannot be trusted either; `why` then says why.
std::string runtimeFolder(std::size_t nameLength, std::string* why = nullptr);
// The same folder for one who only looks, as a command does: nothing is made; empty when it is not there
// (or cannot be trusted).
std::string existingRuntimeFolder(std::size_t nameLength);

// The name of the lock and the socket of the copy that runs on `dataFolder`: "orvanta-" and 16
// hexadecimal digits, made from the folder's real path, so that the folder reached through a link or
// typed with a trailing slash finds the same lock and socket.
std::string instanceName(const std::string& dataFolder);

// The socket of the copy that runs on `dataFolder` (see InstanceLock); empty when no runtime folder is
// there that can be trusted. Makes nothing.
std::string socketPathOf(const std::string& dataFolder);

} // namespace orvanta
