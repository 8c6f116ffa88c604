#pragma once
// When the data file is saved without a change: once a minute while a session runs, so that a crash
// costs at most the last minute, and a minute after a failed save until one goes through.

#include <cstdint>
#include <optional>

namespace orvanta {

// The delay, in milliseconds from now, of the next minute save; none when no session runs and no save
// is owed.
//   sessionMs  the running session's milliseconds so far; none without a session. Its saves come half a
//              second after each of the session's whole minutes, so that each books the whole minute.
//   saveOwed   a save failed and is owed.
//   pendingMs  what is left of the minute save already aimed, if one is: a retry keeps its aim.
std::optional<std::int64_t> nextMinuteSave(std::optional<std::int64_t> sessionMs, bool saveOwed,
                                           std::optional<std::int64_t> pendingMs);

} // namespace orvanta
