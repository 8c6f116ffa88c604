#pragma once
// A clock that tests set and move: the monotonic time and the local date and time apart, so a test can
// cross midnight or jump the wall clock without moving the session.

#include "model/clock.h"
#include "model/time_texts.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace orvanta::test {

// The UTC seconds of a moment of the UTC calendar.
inline std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ::timegm(&t);
}

class TestClock : public Clock {
public:
    std::int64_t monotonicMs() const override { return monotonic_; }
    LocalDateTime now() const override {
        LocalDateTime moment = localAt(utcNow());
        moment.millisecond = static_cast<int>((local_.millisecond + offsetMs_) % 1000);
        return moment;
    }
    // The local time set is `zoneOffset` seconds ahead of UTC (none unless set).
    std::int64_t utcNow() const override {
        std::tm t{};
        t.tm_year = local_.year - 1900;
        t.tm_mon = local_.month - 1;
        t.tm_mday = local_.day;
        t.tm_hour = local_.hour;
        t.tm_min = local_.minute;
        t.tm_sec = local_.second;
        return ::timegm(&t) + (local_.millisecond + offsetMs_) / 1000 - zoneOffset_;
    }
    Instant instantAt(std::int64_t utc) const override { return {utc, zoneOffset_}; }
    LocalDateTime localAt(std::int64_t utc) const override {
        const std::time_t local = static_cast<std::time_t>(utc + zoneOffset_);
        std::tm moved{};
        ::gmtime_r(&local, &moved);
        return {moved.tm_year + 1900,
                moved.tm_mon + 1,
                moved.tm_mday,
                moved.tm_hour,
                moved.tm_min,
                moved.tm_sec,
                0};
    }

    // Sets the wall clock; the monotonic clock stays where it is.
    void setLocal(const LocalDateTime& moment) {
        local_ = moment;
        offsetMs_ = 0;
    }
    // The local time's offset from UTC, in seconds; the local time set stays as it is.
    void setZoneOffset(std::int32_t seconds) { zoneOffset_ = seconds; }
    // Moves the wall clock alone, as a time server or a user setting the clock does; back when negative.
    void moveWallClock(std::int64_t ms) { offsetMs_ += ms; }
    // Moves both clocks forward.
    void advance(std::int64_t ms) {
        monotonic_ += ms;
        offsetMs_ += ms;
    }

private:
    std::int64_t monotonic_ = 1'000'000;
    LocalDateTime local_{2026, 12, 16, 9, 0, 0, 0};
    std::int64_t offsetMs_ = 0;
    std::int32_t zoneOffset_ = 0;
};

using orvanta::IsoMomentTexts;

} // namespace orvanta::test
