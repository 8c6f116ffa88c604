// The report of hours: each bucket's seconds per project title, from the journal's sessions.

#include "model/report.h"

#include <gtest/gtest.h>
#include <ostream>

namespace orvanta {

void PrintTo(const ReportRow& row, std::ostream* out) {
    *out << "{\"" << row.label << "\" \"" << row.title << "\" " << row.seconds << "}";
}

namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z
constexpr std::int64_t hour = 3600;
const Period dec15Utc{dec16 - 33 * hour, dec16 - 9 * hour};
const Period dec16Utc{dec16 - 9 * hour, dec16 + 15 * hour};

Session session(std::string title, std::int64_t start, std::optional<std::int64_t> end,
                std::int32_t seconds) {
    Session s;
    s.name = "0123456789abcdef";
    s.title = std::move(title);
    s.start = {start, 3600};
    if (end) s.end = Instant{*end, 3600};
    s.seconds = seconds;
    return s;
}

TEST(Report, SessionAcrossABucketEdgeSplitsItsSeconds) {
    const std::vector<Session> sessions = {
        session("Night shift", dec16 - 11 * hour, dec16 - 7 * hour, 14400),
        // Cut off by a crash: its booked seconds are split by its span, half on either side.
        session("Support", dec16 - 10 * hour, dec16 - 8 * hour, 600),
    };
    const std::vector<ReportRow> expected = {
        {"2026-12-15", "Night shift", 7200},
        {"2026-12-15", "Support", 300},
        {"2026-12-16", "Night shift", 7200},
        {"2026-12-16", "Support", 300},
    };
    EXPECT_EQ(report(sessions, {{"2026-12-15", dec15Utc}, {"2026-12-16", dec16Utc}}, dec16), expected);
}

TEST(Report, RowsInByteOrderOfTitlesWithTheirSessionsSummed) {
    const std::vector<Session> sessions = {
        session("b", dec16, dec16 + 60, 60),
        session("\xE9", dec16 + hour, dec16 + hour + 60, 60),             // Windows-1252 "é"
        session("\xC3\xA9", dec16 + 2 * hour, dec16 + 2 * hour + 60, 60), // UTF-8 "é": a title of its own
        session("a", dec16 + 3 * hour, dec16 + 3 * hour + 120, 120),
        session("Z", dec16 + 4 * hour, dec16 + 4 * hour + 60, 60),
        session("B", dec16 + 5 * hour, dec16 + 5 * hour + 60, 60),
        session("a", dec16 + 6 * hour, dec16 + 6 * hour + 30, 30),
    };
    const std::vector<ReportRow> expected = {
        {"", "B", 60}, {"", "Z", 60}, {"", "a", 150}, {"", "b", 60}, {"", "\xC3\xA9", 60}, {"", "\xE9", 60},
    };
    EXPECT_EQ(report(sessions, {{"", dec16Utc}}, dec16 + 7 * hour), expected);
}

TEST(Report, TitlesWithoutSecondsInABucketHaveNoRow) {
    const std::vector<Session> sessions = {
        session("Work", dec16, dec16 + hour, 3600),
        session("Zero", dec16 + 2 * hour, dec16 + 2 * hour, 0), // started and stopped at once
        session("Outside", dec16 + 20 * hour, dec16 + 21 * hour, 3600),
    };
    const std::vector<ReportBucket> buckets = {{"2026-12-15", dec15Utc}, {"2026-12-16", dec16Utc}};
    const std::vector<ReportRow> expected = {{"2026-12-16", "Work", 3600}};
    EXPECT_EQ(report(sessions, buckets, dec16 + 22 * hour), expected);
}

TEST(Report, RunningSessionCountsToNow) {
    const std::vector<Session> sessions = {session("Writing", dec16, std::nullopt, 7200)};
    const std::vector<ReportBucket> buckets = {
        {"09", {dec16, dec16 + hour}},
        {"10", {dec16 + hour, dec16 + 3 * hour}},
        {"12", {dec16 + 3 * hour, dec16 + 4 * hour}}, // after now: nothing yet
    };
    const std::vector<ReportRow> expected = {{"09", "Writing", 3600}, {"10", "Writing", 3600}};
    EXPECT_EQ(report(sessions, buckets, dec16 + 2 * hour), expected);
}

} // namespace
} // namespace orvanta
