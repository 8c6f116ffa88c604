/*
 * Reads the system's clocks and turns UTC seconds into local time. instantOfLocal goes the other
 * way through instantAt alone, so it works with whichever Clock it is handed.
 */
#include "model/clock.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace orvanta {

std::int64_t SystemClock::monotonicMs() const {
    using namespace std::chrono;
    // The epoch is arbitrary: only the difference of two readings means anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

LocalDateTime SystemClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(ts.tv_nsec / 1000000)};
}

std::int64_t SystemClock::utcNow() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

Instant SystemClock::instantAt(std::int64_t utc) const {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    ::localtime_r(&t, &local);
    return {utc, static_cast<std::int32_t>(local.tm_gmtoff)};
}

LocalDateTime SystemClock::localAt(std::int64_t utc) const {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    ::localtime_r(&t, &local);
    return {
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
}

LocalInstant instantOfLocal(const Clock& clock, std::int64_t local) {
    // The offsets in force half a day before and after: a local time is one of them (twice in the
    // repeated hour, where the earlier instant is taken; neither in the skipped hour).
    const std::int32_t before = clock.instantAt(local - 43200).offset;
    const std::int32_t after = clock.instantAt(local + 43200).offset;
    std::optional<std::int64_t> chosen;
    for (const std::int32_t offset : {before, after}) {
        const std::int64_t utc = local - offset;
        // An offset counts only if it holds at the instant it yields. Where 02:00 (+1 h) becomes
        // 03:00 (+2 h), 02:30 gives 01:30 and 00:30 UTC; neither keeps its offset, so the fallback
        // returns 01:30 UTC, shown as 03:30.
        if (clock.instantAt(utc).offset == offset && (!chosen || utc < *chosen)) chosen = utc;
    }
    if (chosen) return {*chosen, false};
    return {local - before, true};
}

} // namespace orvanta
