#pragma once
// A clock that tests set and move: the monotonic time and the local date and time apart, so a test can
// cross midnight or jump the wall clock without moving the session.

#include "model/clock.h"
#include "model/time_texts.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace orvanta::test {

class TestClock : public Clock {
public:
    std::int64_t monotonicMs() const override { return monotonic_; }
    LocalDateTime now() const override {
        std::tm t{};
        t.tm_year = local_.year - 1900;
        t.tm_mon = local_.month - 1;
        t.tm_mday = local_.day;
        t.tm_hour = local_.hour;
        t.tm_min = local_.minute;
        t.tm_sec = local_.second;
        const std::time_t base = ::timegm(&t) + (local_.millisecond + offsetMs_) / 1000;
        std::tm moved{};
        ::gmtime_r(&base, &moved);
        return {moved.tm_year + 1900,
                moved.tm_mon + 1,
                moved.tm_mday,
                moved.tm_hour,
                moved.tm_min,
                moved.tm_sec,
                static_cast<int>((local_.millisecond + offsetMs_) % 1000)};
    }

    // Sets the wall clock; the monotonic clock stays where it is.
    void setLocal(const LocalDateTime& moment) {
        local_ = moment;
        offsetMs_ = 0;
    }
    // Moves both clocks forward.
    void advance(std::int64_t ms) {
        monotonic_ += ms;
        offsetMs_ += ms;
    }

private:
    std::int64_t monotonic_ = 1'000'000;
    LocalDateTime local_{2026, 12, 16, 9, 0, 0, 0};
    std::int64_t offsetMs_ = 0;
};

// Moment texts in one fixed form: "2026-12-16" and "09:05:07".
class IsoMomentTexts : public MomentTexts {
public:
    std::string dateText(const LocalDateTime& m) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", m.year, m.month, m.day);
        return text;
    }
    std::string timeText(const LocalDateTime& m) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", m.hour, m.minute, m.second);
        return text;
    }
};

} // namespace orvanta::test
