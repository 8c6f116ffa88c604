/*
 * Turns a session's age or an owed save into one delay.
 */
#include "model/minute_save.h"

namespace orvanta {

std::optional<std::int64_t> nextMinuteSave(std::optional<std::int64_t> sessionMs, bool saveOwed,
                                           std::optional<std::int64_t> pendingMs) {
    constexpr std::int64_t minute = 60 * 1000;
    // At 61200 ms the aim is 120500, so the delay is 59300.
    if (sessionMs) return (*sessionMs / minute + 1) * minute + 500 - *sessionMs;
    if (saveOwed) return pendingMs ? *pendingMs : minute;
    return std::nullopt;
}

} // namespace orvanta
