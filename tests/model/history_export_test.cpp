// The history as other programs read it: the CSV of a period's sessions and the tab-separated copy of a
// table, with the small texts they are made of.

#include "model/history_export.h"
#include "model/title_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z
constexpr std::int64_t hour = 3600;
// Half-open, from 00:00 up to but not including 24:00: a session starting exactly at the end
// belongs to the next day.
const Period dec16Utc{dec16 - 9 * hour, dec16 + 15 * hour}; // the UTC day 2026-12-16

// Builds a session with one offset for both ends; without an end it is still running. The seconds
// are passed in rather than worked out from start and end, so a test can make the booked time
// differ from the span.
Session session(std::string title, std::int64_t start, std::optional<std::int64_t> end, std::int32_t seconds,
                std::int32_t offset = 3600) {
    Session s;
    s.name = "0123456789abcdef";
    s.title = std::move(title);
    s.start = {start, offset};
    if (end) s.end = Instant{*end, offset};
    s.seconds = seconds;
    return s;
}

// Quotes are added only for a comma, a quote, CR or LF; a tab needs none. Inner quotes are
// doubled, so a lone quote becomes four: the outer pair around the doubled one.
TEST(HistoryExport, CsvFields) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"Writing", "Writing"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"bare\nLF", "\"bare\nLF\""},
        {"bare\rCR", "\"bare\rCR\""},
        {"tab\there", "tab\there"},
        // Formula-like texts stay as they are: the CSV holds the title, not a guard against spreadsheets.
        {"=1+2", "=1+2"},
        {"+49 30", "+49 30"},
        {"-x", "-x"},
        {"@home", "@home"},
        {"=a,b", "\"=a,b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

// The encoding is chosen for the title as a whole: one invalid sequence makes every byte count as
// Windows-1252. In C3 A9 E9 the last byte opens a sequence that never continues, so C3 A9 is no
// longer one letter but two characters, each encoded anew.
TEST(HistoryExport, TitlesAsUtf8AreNeverShortened) {
    // 300 letters of two bytes each, 600 bytes in all.
    const std::string longUtf8 = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
        return s;
    }();
    const struct {
        const char* name;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ASCII", "Writing", "Writing"},
        {"UTF-8 as it is", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"UTF-8 past the window's limit", longUtf8, longUtf8},
        {"Windows-1252 past the window's limit", std::string(300, 'x') + "\xE9",
         std::string(300, 'x') + "\xC3\xA9"},
        {"Windows-1252 high and low", "Caf\xE9 \x80 \x9F", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
        {"an unassigned place is its C1 control", "\x81", "\xC2\x81"},
        {"valid UTF-8 inside a Windows-1252 title is read byte for byte", "\xC3\xA9\xE9",
         "\xC3\x83\xC2\xA9\xC3\xA9"},
        {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"cut short at the end", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
    };
    for (const auto& c : cases) EXPECT_EQ(titleAsUtf8(c.bytes), c.utf8) << c.name;
}

// The stored offset, in seconds east of UTC, is added before the date is split off, so it can
// change the day or the year: 09:00 less 9:30 is 23:30 of the day before. With utc 0 and offset
// -3600 the sum is negative, and the day must be rounded down, not towards zero, to land in 1969.
TEST(HistoryExport, LocalTimesByTheStoredOffset) {
    const struct {
        Instant moment;
        const char* text;
    } cases[] = {
        {{dec16, 0}, "2026-12-16 09:00:00"},
        {{dec16, 3600}, "2026-12-16 10:00:00"},
        {{dec16, -(9 * 3600 + 30 * 60)}, "2026-12-15 23:30:00"},
        {{dec16, 14 * 3600}, "2026-12-16 23:00:00"},
        {{dec16 + 15 * 3600 - 1, 3600}, "2026-12-17 00:59:59"},
        {{1798761599, 1}, "2027-01-01 00:00:00"}, // 2026-12-31T23:59:59Z
        {{951782400 - 1, 0}, "2000-02-28 23:59:59"},
        {{0, -3600}, "1969-12-31 23:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localTimeText(c.moment), c.text) << c.moment.utc << " " << c.moment.offset;
}

// A hundredth of an hour is 36 seconds, so 18 seconds is the first value to round up to 0.01. The
// same 3599 seconds read 0:59 in minutes but 1.00 as decimal hours. Negative input counts as zero.
TEST(HistoryExport, Durations) {
    const struct {
        std::int64_t seconds;
        const char* hms;
        const char* hm;
        const char* decimal;
    } cases[] = {
        {0, "0:00:00", "0:00", "0.00"},
        {17, "0:00:17", "0:00", "0.00"},   // 0.0047 h
        {18, "0:00:18", "0:00", "0.01"},   // 0.005 h rounds up
        {3599, "0:59:59", "0:59", "1.00"}, // minutes are cut, hundredths rounded
        {4500, "1:15:00", "1:15", "1.25"},
        {5400 + 7, "1:30:07", "1:30", "1.50"},
        {25 * 3600 + 61, "25:01:01", "25:01", "25.02"}, // a session past midnight keeps counting hours
        {2147483647, "596523:14:07", "596523:14", "596523.24"},
        {-5, "0:00:00", "0:00", "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hoursMinutesSeconds(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(hoursMinutes(c.seconds), c.hm) << c.seconds;
        EXPECT_EQ(decimalHours(c.seconds), c.decimal) << c.seconds;
    }
}

// A session counts if it starts before the period's end and either starts at or after the period's
// start or ends after it. The first alternative keeps a session without length at the very start,
// which a plain overlap test would drop.
TEST(HistoryExport, SessionsOfAPeriod) {
    // 15:00 UTC, inside the period; it stands in for the end of sessions still running.
    const std::int64_t now = dec16 + 6 * hour;
    const struct {
        const char* name;
        Session session;
        bool in;
    } cases[] = {
        {"within", session("a", dec16, dec16 + hour, 3600), true},
        {"starts at the period's start", session("a", dec16Utc.from, dec16Utc.from + 60, 60), true},
        {"starts at the period's end", session("a", dec16Utc.to, dec16Utc.to + 60, 60), false},
        {"ends at the period's start", session("a", dec16Utc.from - 60, dec16Utc.from, 60), false},
        {"reaches into the period", session("a", dec16Utc.from - 60, dec16Utc.from + 1, 61), true},
        {"spans the whole period", session("a", dec16Utc.from - 1, dec16Utc.to + 1, 86402), true},
        {"no seconds, at its start", session("a", dec16Utc.from, dec16Utc.from, 0), true},
        {"running since the day before", session("a", dec16Utc.from - hour, std::nullopt, 0), true},
        {"running, started in it", session("a", now - 60, std::nullopt, 60), true},
    };
    for (const auto& c : cases) EXPECT_EQ(sessionInPeriod(c.session, dec16Utc, now), c.in) << c.name;
}

// The fixture shows the bytes: CR LF after every line, RFC 4180 quotes, UTF-8.
TEST(HistoryExport, CsvOfAPeriod) {
    // The span is 1800 seconds but only 600 are booked, so a duration taken from end minus start
    // would be three times too long.
    Session cut = session("Support", dec16 + 4 * hour, dec16 + 4 * hour + 1800, 600);
    cut.cut = true;
    // The night shift runs from 22:00 to 02:00 UTC, so two of its four hours, 7200 of 14400
    // seconds, fall in the period. The running session began at 14:30 and has 1800 seconds at the
    // given now of 15:00.
    const std::vector<Session> sessions = {
        // Crosses the period's start: half its span, so half its seconds; local time five hours back.
        session("Night shift", dec16 - 11 * hour, dec16 - 7 * hour, 14400, -5 * 3600),
        session("Before", dec16 - 10 * hour, dec16 - 9 * hour, 3600), // ends where the period starts
        session("Writing", dec16 - hour, dec16 + 15 * 60, 4500),
        session("Client \"A\", phase 2", dec16 + hour, dec16 + hour + 1200, 1200),
        session("=SUM(A1)", dec16 + 2 * hour, dec16 + 2 * hour + 30, 30),
        session("Caf\xE9", dec16 + 3 * hour, dec16 + 3 * hour + 360, 360),
        cut, // its booked seconds, not its span
        session("Writing", dec16 + 5 * hour + 1800, std::nullopt, 1800),
        session("After", dec16 + 15 * hour, dec16 + 16 * hour, 3600),
    };
    // The short names of the sessions, a longer one among them; a name is not read, only written.
    const std::vector<std::string> names = {"11111111",  "22222222", "33333333", "44444444", "55555555",
                                            "666666661", "77777777", "88888888", "99999999"};
    // Names belong to sessions by position, and sessions outside the period hold a place too.
    // "Before" gives no row, yet "Writing" after it must still get the third name, so counting
    // written rows would shift the names.
    EXPECT_EQ(sessionsCsv(sessions, names, dec16Utc, dec16 + 6 * hour), test::fixture("history_export.csv"));
}

// The header, with its CR LF, does not depend on there being any rows. It has two columns of
// seconds because a session crossing the period's edge counts there only in part.
TEST(HistoryExport, CsvWithoutSessionsIsItsHeader) {
    EXPECT_EQ(sessionsCsv({}, {}, dec16Utc, dec16),
              "Project,Start (UTC),End (UTC),Start (local),End (local),Seconds,"
              "Hours,Seconds (whole session),Session\r\n");
}

// Both days are inclusive. The name takes the shortest form that fits exactly: one day, an ISO
// week, a whole month, else both dates. A week and a month cannot be confused, as no month has
// seven days. The week of 2024-12-30 has its Thursday on 2025-01-02, hence 2025-W01. November 1 to
// December 31 starts and ends on month boundaries but covers two months, so it keeps both dates.
TEST(HistoryExport, FileNamedAfterItsDays) {
    using namespace std::chrono;
    const struct {
        year_month_day first, last;
        const char* name;
    } cases[] = {
        {2026y / December / 9, 2026y / December / 9, "orvanta-2026-12-09.csv"},
        // ISO weeks, Monday to Sunday, of the year their Thursday is in.
        {2026y / December / 14, 2026y / December / 20, "orvanta-2026-W51.csv"},
        {2026y / December / 28, 2027y / January / 3, "orvanta-2026-W53.csv"},
        {2024y / December / 30, 2025y / January / 5, "orvanta-2025-W01.csv"},
        {2021y / January / 4, 2021y / January / 10, "orvanta-2021-W01.csv"},
        {2020y / December / 28, 2021y / January / 3, "orvanta-2020-W53.csv"},
        {2026y / March / 2, 2026y / March / 8, "orvanta-2026-W10.csv"},
        // A week from Sunday (as American weeks run) is no ISO week.
        {2026y / December / 13, 2026y / December / 19, "orvanta-2026-12-13--2026-12-19.csv"},
        {2026y / December / 15, 2026y / December / 20, "orvanta-2026-12-15--2026-12-20.csv"},
        // Whole months, February of a leap year too.
        {2026y / December / 1, 2026y / December / 31, "orvanta-2026-12.csv"},
        {2024y / February / 1, 2024y / February / 29, "orvanta-2024-02.csv"},
        {2026y / February / 1, 2026y / February / 28, "orvanta-2026-02.csv"},
        {2026y / December / 1, 2026y / December / 30, "orvanta-2026-12-01--2026-12-30.csv"},
        {2026y / November / 1, 2026y / December / 31, "orvanta-2026-11-01--2026-12-31.csv"},
        {2026y / December / 1, 2026y / December / 9, "orvanta-2026-12-01--2026-12-09.csv"},
        {2025y / December / 31, 2026y / January / 1, "orvanta-2025-12-31--2026-01-01.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.first, c.last), c.name)
            << static_cast<int>(c.first.year()) << "-" << static_cast<unsigned>(c.first.month()) << "-"
            << static_cast<unsigned>(c.first.day());
}

// Every row ends in LF, the last one too, while no rows give an empty text. Cells are not quoted;
// instead each tab, CR or LF inside one turns into a blank, so CR LF leaves two and the columns
// stay aligned.
TEST(HistoryExport, TabSeparatedTable) {
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        const char* text;
    } cases[] = {
        {"no rows", {}, ""},
        {"header and rows",
         {{"Project", "Hours"}, {"Writing", "1:15"}, {"Caf\xC3\xA9", "0:06"}},
         "Project\tHours\nWriting\t1:15\nCaf\xC3\xA9\t0:06\n"},
        {"empty cells keep their place", {{"", "b", ""}}, "\tb\t\n"},
        {"breaks inside a cell become blanks", {{"a\tb", "c\r\nd", "e\nf"}}, "a b\tc  d\te f\n"},
        {"commas and quotes stay", {{"\"a\", b"}}, "\"a\", b\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tabSeparated(c.rows), c.text) << c.name;
}

} // namespace
} // namespace orvanta
