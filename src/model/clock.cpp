#include "model/clock.h"

#include <chrono>
#include <ctime>

namespace orvanta {

std::int64_t SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

LocalDateTime SystemClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    ::localtime_r(&ts.tv_sec, &local);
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

} // namespace orvanta
