#pragma once
// Time as the program sees it: a monotonic clock for counting seconds, and the local date and time for
// the texts. Tests hand in a clock they can set and move.

#include <cstdint>

namespace orvanta {

// A local calendar date and time of day.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// A moment: seconds since 1970-01-01 UTC, and the local offset from UTC at that moment, in seconds.
struct Instant {
    std::int64_t utc = 0;
    std::int32_t offset = 0;

    friend bool operator==(const Instant&, const Instant&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that only moves forward and stands still while the machine sleeps.
    virtual std::int64_t monotonicMs() const = 0;
    virtual LocalDateTime now() const = 0;
    // The wall clock: seconds since 1970-01-01 UTC.
    virtual std::int64_t utcNow() const = 0;
    // A moment with the local offset from UTC at that moment, and its local date and time.
    virtual Instant instantAt(std::int64_t utc) const = 0;
    virtual LocalDateTime localAt(std::int64_t utc) const = 0;
};

// The system's clocks and its local time zone.
class SystemClock : public Clock {
public:
    std::int64_t monotonicMs() const override;
    LocalDateTime now() const override;
    std::int64_t utcNow() const override;
    Instant instantAt(std::int64_t utc) const override;
    LocalDateTime localAt(std::int64_t utc) const override;
};

// The instant of a local date and time in `clock`'s time zone: `local` is that date and time in seconds
// since 1970-01-01 00:00, counted as if it were UTC. A local time that a clock change repeats is its
// earlier instant. One that a change skips does not exist: `skipped` is set, and `utc` is the instant by
// the offset in force before the change (02:30, where 02:00 becomes 03:00, is then 03:30).
struct LocalInstant {
    std::int64_t utc = 0;
    bool skipped = false;
};
LocalInstant instantOfLocal(const Clock& clock, std::int64_t local);

} // namespace orvanta
