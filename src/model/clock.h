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

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that only moves forward and stands still while the machine sleeps.
    virtual std::int64_t monotonicMs() const = 0;
    virtual LocalDateTime now() const = 0;
};

// The system's clocks.
class SystemClock : public Clock {
public:
    std::int64_t monotonicMs() const override;
    LocalDateTime now() const override;
};

} // namespace orvanta
