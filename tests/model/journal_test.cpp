// The journal's lines: what a record looks like on disk, which lines are refused, and the sessions that
// a file's records leave.

#include "model/journal.h"

#include <gtest/gtest.h>

namespace orvanta {

namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z

JournalRecord record(RecordKind kind, std::string name, std::int64_t start, std::optional<std::int64_t> end,
                     std::int32_t seconds, std::string title, std::int64_t written = 0,
                     std::optional<std::int32_t> before = std::nullopt) {
    const Instant s{start, 3600};
    const std::optional<Instant> e = end ? std::optional<Instant>(Instant{*end, 3600}) : std::nullopt;
    return {written ? written : (end ? *end : start),
            kind,
            std::move(name),
            s,
            e,
            seconds,
            before,
            std::move(title)};
}

TEST(JournalLine, IsoFormsOfAMoment) {
    EXPECT_EQ(isoUtc(dec16), "2026-12-16T09:00:00Z");
    EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(isoUtc(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(isoLocal({dec16, 3600}), "2026-12-16T10:00:00+01:00");
    EXPECT_EQ(isoLocal({dec16, -(9 * 3600 + 30 * 60)}), "2026-12-15T23:30:00-09:30");
    EXPECT_EQ(isoLocal({dec16, 0}), "2026-12-16T09:00:00+00:00");
    // Offsets with seconds (local mean time before time zones) are written in whole minutes, and the
    // instant survives.
    EXPECT_EQ(isoLocal({dec16, 3208}), "2026-12-16T09:53:00+00:53");
    EXPECT_EQ(isoLocal({dec16, -3208}), "2026-12-16T08:07:00-00:53");
    EXPECT_EQ(isoLocal({dec16, 3239}), "2026-12-16T09:54:00+00:54");
    JournalRecord r = record(RecordKind::Add, "00000000000000ab", dec16, dec16 + 60, 60, "A");
    r.start.offset = 3208;
    EXPECT_EQ(parseRecord(formatRecord(r).substr(0, formatRecord(r).size() - 1))->start.utc, dec16);
}

TEST(JournalLine, RecordsAsLines) {
    const struct {
        JournalRecord record;
        std::string line;
    } cases[] = {
        {record(RecordKind::Start, "00000000000000ab", dec16, std::nullopt, 0, "Report", 0, 5400),
         "2026-12-16T09:00:00Z\tstart\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t0\t5400\tReport\n"},
        {record(RecordKind::End, "00000000000000ab", dec16, dec16 + 90, 90, "Report"),
         "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
         "00\t90\t\t"
         "Report\n"},
        // Any byte of a title survives: TAB, CR, LF and backslash escaped, the rest as it is.
        {record(RecordKind::Add, "0123456789abcdef", dec16, dec16 + 60, 60, "a\tb\\n\r\nc\xe9\x1a",
                dec16 + 61),
         "2026-12-16T09:01:01Z\tadd\t0123456789abcdef\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:00+01:"
         "00\t60\t\t"
         "a\\tb\\\\n\\r\\nc\xe9\x1a\n"},
        {record(RecordKind::Change, "0123456789abcdef", dec16 - 600, std::nullopt, 0, "", dec16, -3),
         "2026-12-16T09:00:00Z\tchange\t0123456789abcdef\t2026-12-16T09:50:00+01:00\t\t0\t-3\t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatRecord(c.record), c.line);
        const auto back = parseRecord(std::string_view(c.line).substr(0, c.line.size() - 1));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.record);
    }
}

TEST(JournalLine, DamagedOrForeignLinesAreRefused) {
    const std::string good = "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-"
                             "12-16T10:01:30+01:00\t90\t\tR";
    ASSERT_TRUE(parseRecord(good));
    const char* bad[] = {
        "",
        "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\tx",
        "2026-12-16T09:01:30Z\tstop\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000AB\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t0000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-02-30T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:00\t-"
        "1\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t9x\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t2147483648\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T09:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t90\t\tR",
        "2026-12-16T09:01:30Z\tstart\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t0\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\\",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\\x",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+25:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
    };
    for (const char* line : bad) EXPECT_FALSE(parseRecord(line)) << line;
}

TEST(JournalLine, SessionNamesAreNewEachTime) {
    const std::string a = newSessionName(), b = newSessionName();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(parseRecord(formatRecord(record(RecordKind::Add, a, dec16, dec16 + 1, 1, "x"))).has_value());
}

TEST(JournalReplay, LastRecordOfASessionWinsAndDeletedOnesGo) {
    const std::vector<JournalRecord> records = {
        record(RecordKind::Start, "000000000000000b", dec16 + 3600, std::nullopt, 0, "B", 0, 0),
        record(RecordKind::Start, "000000000000000a", dec16, std::nullopt, 0, "A", 0, 100),
        record(RecordKind::End, "000000000000000a", dec16, dec16 + 600, 600, "A"),
        // Mended later, but written in another machine's file that is read first.
        record(RecordKind::Change, "000000000000000a", dec16 - 60, dec16 + 600, 660, "C", dec16 + 7200),
        record(RecordKind::Cut, "000000000000000b", dec16 + 3600, dec16 + 3660, 60, "B", dec16 + 8000, 0),
        record(RecordKind::Add, "000000000000000d", dec16 + 4000, dec16 + 4100, 100, "D", dec16 + 5000),
        record(RecordKind::Delete, "000000000000000d", dec16 + 4000, dec16 + 4100, 100, "D", dec16 + 5001),
        record(RecordKind::Start, "000000000000000e", dec16 + 9000, std::nullopt, 0, "E", 0, 7),
    };
    // The change comes first in the list but was written last: order of writing decides.
    std::vector<JournalRecord> shuffled = {records[3], records[0], records[1], records[2],
                                           records[4], records[5], records[6], records[7]};
    const std::vector<Session> sessions = replay(shuffled);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].title, "C");
    EXPECT_EQ(sessions[0].start.utc, dec16 - 60);
    EXPECT_EQ(sessions[0].seconds, 660);
    EXPECT_TRUE(sessions[0].mended);
    EXPECT_FALSE(sessions[0].cut);
    EXPECT_EQ(sessions[1].title, "B");
    EXPECT_TRUE(sessions[1].cut);
    EXPECT_EQ(sessions[1].seconds, 60);
    EXPECT_EQ(sessions[2].title, "E");
    EXPECT_FALSE(sessions[2].end) << "still running";
    EXPECT_EQ(sessions[2].before, 7);
}

TEST(JournalReplay, SecondsWithinAPeriod) {
    Session s;
    s.start = {dec16, 0};
    s.end = Instant{dec16 + 3600, 0};
    s.seconds = 1800; // half of the span was sleep
    const struct {
        Period period;
        std::int64_t seconds;
    } cases[] = {
        {{dec16 - 100, dec16 + 4000}, 1800}, // all of it
        {{dec16, dec16 + 3600}, 1800},       // exactly
        {{dec16 + 1800, dec16 + 9000}, 900}, // its second half
        {{dec16 - 9000, dec16 + 900}, 450},  // its first quarter
        {{dec16 + 3600, dec16 + 9000}, 0},   // just after
        {{dec16 - 9000, dec16}, 0},          // just before
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsWithin(s, c.period, dec16 + 99999), c.seconds) << c.period.from - dec16;

    Session running;
    running.start = {dec16, 0};
    running.seconds = 600;
    EXPECT_EQ(secondsWithin(running, {dec16, dec16 + 86400}, dec16 + 600), 600);
    EXPECT_EQ(secondsWithin(running, {dec16 + 300, dec16 + 86400}, dec16 + 600), 300);

    // Spans of centuries: the share is computed without overflow.
    Session long_;
    long_.start = {-62167219200, 0}; // year 0
    long_.end = Instant{253402300799, 0};
    long_.seconds = 2147483647;
    const std::int64_t share = secondsWithin(long_, {-62000000000, 100000000000}, 0);
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 2147483647);

    Session empty;
    empty.start = {dec16, 0};
    empty.end = Instant{dec16, 0};
    EXPECT_EQ(secondsWithin(empty, {dec16, dec16 + 1}, dec16), 0);
}

} // namespace
} // namespace orvanta
