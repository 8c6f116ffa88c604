// The days a report or a log covers, the report's periods and their labels, and the log's sessions.

#include "shell/journal_queries.h"
#include "support/scoped_zone.h"
#include "support/test_clock.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace orvanta {
namespace {

using test::ScopedZone;
using test::utc;

// A session from `start` (UTC seconds) that lasted `seconds`; running when `running`.
Session session(const std::string& name, const std::string& title, std::int64_t start, std::int32_t seconds,
                bool running = false) {
    Session s;
    s.name = name;
    s.title = title;
    s.start = {start, 0};
    // A running session keeps its end unset, so whatever reads it must take the present as its
    // limit. The callers here that pass `running` give 0 seconds, which keeps the span from
    // carrying a length nothing has booked yet.
    if (!running) s.end = Instant{start + seconds, 0};
    s.seconds = seconds;
    return s;
}

// Passed in wherever the days are worked out, so the expected dates hold on whichever date the
// tests run. It is a Wednesday in 2026-W51, which runs from Monday the 14th to Sunday the 20th.
const QDate today(2026, 12, 16);

TEST(DaySpan, NamedDaysAndTheirDefaults) {
    struct Case {
        const char* from;
        const char* to;
        QDate first, last;
    };
    // The two ends have different defaults. An empty `to` becomes today, while an empty `from`
    // takes the first day of whatever `to` names, which is why 2027-03-01 alone is accepted though
    // it lies after today: it is compared with itself and not with today.
    const Case cases[] = {
        {"", "", today, today},
        {"today", "", today, today},
        {"", "today", today, today},
        {"yesterday", "", QDate(2026, 12, 15), today},
        {"", "yesterday", QDate(2026, 12, 15), QDate(2026, 12, 15)}, // --to alone: that one day
        {"2026-12-01", "", QDate(2026, 12, 1), today},               // --from alone: up to today
        {"", "2026-12-01", QDate(2026, 12, 1), QDate(2026, 12, 1)},
        {"", "2027-03-01", QDate(2027, 3, 1), QDate(2027, 3, 1)},
        {"2026-11-30", "yesterday", QDate(2026, 11, 30), QDate(2026, 12, 15)},
        {"2024-02-29", "2024-02-29", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"1927-01-01", "2026-12-31", QDate(1927, 1, 1), QDate(2026, 12, 31)}, // a hundred years
        {"YESTERDAY", "Today", QDate(2026, 12, 15), today},                   // any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        // Without a third argument, a refusal speaks of "the argument from" and "the argument to";
        // the texts expected further down depend on that default.
        const DaySpan span = daySpanOf({QString::fromLatin1(c.from), QString::fromLatin1(c.to)}, today);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

// Weekdays, weeks and months: a week or a month starts at its first day as `from` and ends at its last as
// `to`, and `to` alone is the whole of it. Weeks are ISO weeks, Monday to Sunday.
TEST(DaySpan, WeekdaysWeeksAndMonths) {
    struct Case {
        QDate today;
        const char* from;
        const char* to;
        QDate first, last;
    };
    // Each case brings its own today, because the same word must give different days as the date
    // moves. On Wednesday the 16th "monday" is two days back, on Tuesday the 15th one day back,
    // and on Monday the 14th it is that day itself.
    const QDate wednesday(2026, 12, 16), monday(2026, 12, 14), tuesday(2026, 12, 15);
    const QDate newYear(2027, 1, 1); // a Friday in 2026-W53
    // A weekday never lies ahead: "thursday" asked on Wednesday the 16th goes back six days to the
    // 10th. A period as `to` keeps its last day even when that is still to come, so "this-week"
    // ends on Sunday the 20th, but the same period as `from` alone stops at today.
    const Case cases[] = {
        // A weekday is the last one, today on that day.
        {wednesday, "wednesday", "", wednesday, wednesday},
        {wednesday, "Tuesday", "", tuesday, wednesday},
        {wednesday, "thursday", "", QDate(2026, 12, 10), wednesday},
        {wednesday, "", "MONDAY", monday, monday},
        {monday, "monday", "monday", monday, monday},
        {tuesday, "monday", "monday", monday, monday}, // the day after
        {tuesday, "tuesday", "tuesday", tuesday, tuesday},
        {monday, "sunday", "sunday", QDate(2026, 12, 13), QDate(2026, 12, 13)},
        // Weeks and months named from today.
        {wednesday, "this-week", "", monday, wednesday},
        {wednesday, "", "this-week", monday, QDate(2026, 12, 20)},
        {wednesday, "last-week", "last-week", QDate(2026, 12, 7), QDate(2026, 12, 13)},
        {wednesday, "last-week", "yesterday", QDate(2026, 12, 7), tuesday},
        {monday, "", "this-week", monday, QDate(2026, 12, 20)},
        {wednesday, "this-month", "", QDate(2026, 12, 1), wednesday},
        {wednesday, "", "this-month", QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {wednesday, "", "last-month", QDate(2026, 11, 1), QDate(2026, 11, 30)},
        {QDate(2026, 3, 31), "", "last-month", QDate(2026, 2, 1), QDate(2026, 2, 28)},
        // Across the year's end: 2026 has 53 ISO weeks, and its last runs into 2027.
        {newYear, "", "this-week", QDate(2026, 12, 28), QDate(2027, 1, 3)},
        {newYear, "", "last-week", QDate(2026, 12, 21), QDate(2026, 12, 27)},
        {newYear, "", "this-month", newYear, QDate(2027, 1, 31)},
        {newYear, "", "last-month", QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {newYear, "friday", "", newYear, newYear},
        {newYear, "", "thursday", QDate(2026, 12, 31), QDate(2026, 12, 31)},
        {QDate(2026, 1, 4), "", "this-week", QDate(2025, 12, 29), QDate(2026, 1, 4)}, // a Sunday
        {QDate(2026, 1, 4), "", "last-week", QDate(2025, 12, 22), QDate(2025, 12, 28)},
        {QDate(2026, 1, 15), "last-month", "last-month", QDate(2025, 12, 1), QDate(2025, 12, 31)},
        // ISO weeks and months by their numbers.
        {wednesday, "2026-W51", "", monday, wednesday},
        {wednesday, "", "2026-w51", monday, QDate(2026, 12, 20)},
        {wednesday, "", "2026-W53", QDate(2026, 12, 28), QDate(2027, 1, 3)},
        {wednesday, "", "2026-W01", QDate(2025, 12, 29), QDate(2026, 1, 4)},
        {wednesday, "", "2020-W53", QDate(2020, 12, 28), QDate(2021, 1, 3)},
        {wednesday, "2027-W01", "2027-W01", QDate(2027, 1, 4), QDate(2027, 1, 10)},
        {wednesday, "", "2026-02", QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {wednesday, "", "2024-02", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {wednesday, "2026-11", "2026-12", QDate(2026, 11, 1), QDate(2026, 12, 31)},
        {wednesday, "2026-11", "", QDate(2026, 11, 1), wednesday},
        {wednesday, "2026-W50", "2026-12", QDate(2026, 12, 7), QDate(2026, 12, 31)},
        {wednesday, "2026-12-10", "2026-W51", QDate(2026, 12, 10), QDate(2026, 12, 20)},
    };
    for (const Case& c : cases) {
        // The day goes into the trace as well, since the same pair of words, such as an empty
        // `from` with "this-week", stands in several cases with different results.
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + ": " + c.from + " .. " + c.to);
        const DaySpan span = daySpanOf({QString::fromLatin1(c.from), QString::fromLatin1(c.to)}, c.today);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

// The command line's options name the days as options.
TEST(DaySpan, RefusalsNameTheOptions) {
    // The exception is caught by hand because its text is checked too. A call that returns
    // normally reaches ADD_FAILURE, so a missing refusal cannot pass unnoticed.
    try {
        daySpanOf({"2026-W00", ""}, today, DayNames::Options);
        ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
        // An ISO year has 53 weeks when it begins on a Thursday, as 2026 does, so the upper bound
        // in the message depends on the year. For 2025 it is 52.
        EXPECT_STREQ(e.what(), "--from '2026-W00' is not a date: 2026 has weeks 01 to 53");
    }
    // Both words are valid alone; only their order is wrong. This week begins on Monday 2026-12-14
    // and last week ends on Sunday 2026-12-13, and the message shows these resolved dates instead
    // of the words typed.
    try {
        daySpanOf({"this-week", "last-week"}, today, DayNames::Options);
        ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
        EXPECT_STREQ(e.what(), "--from 2026-12-14 comes after --to 2026-12-13");
    }
}

TEST(DaySpan, AnythingElseIsAUsageError) {
    struct Case {
        const char* from;
        const char* to;
        const char* message; // nullptr: not checked
    };
    // Order is judged after the missing end is filled in, so a lone `from` of 2026-12-17 fails
    // against today, the 16th. The bounds named in a message fit the date at hand: 28 days for
    // 2026-02, 31 for 2026-12. The limit on length is inclusive, as 1927-01-01 to 2026-12-31 is
    // accepted above, while a start in 1900 with the same end is refused.
    const Case cases[] = {
        {"2026-02-30", "", "the argument from, '2026-02-30', is not a date: 2026-02 has days 01 to 28"},
        {"", "2026-1-01",
         "the argument to, '2026-1-01', is not a date (YYYY-MM-DD, today, yesterday, a weekday, this-week, "
         "last-week, this-month, last-month, YYYY-Www or YYYY-MM)"},
        {"2026-13-01", "", "the argument from, '2026-13-01', is not a date: a year has months 01 to 12"},
        {"", "2026-13", "the argument to, '2026-13', is not a date: a year has months 01 to 12"},
        {"2026-00", "", nullptr},
        {"2026-12-00", "", "the argument from, '2026-12-00', is not a date: 2026-12 has days 01 to 31"},
        {"2025-02-29", "", nullptr},
        {"0000-01-01", "", "the argument from, '0000-01-01', is not a date: the years begin at 0001"},
        {"2026-W00", "", "the argument from, '2026-W00', is not a date: 2026 has weeks 01 to 53"},
        {"", "2025-W53", "the argument to, '2025-W53', is not a date: 2025 has weeks 01 to 52"},
        {"2026-W54", "", nullptr},
        {"2026-W5", "", nullptr},
        {"2026W51", "", nullptr},
        {"mon", "", nullptr},
        {"mondays", "", nullptr},
        {"this week", "", nullptr},
        {"next-week", "", nullptr},
        {"this-year", "", nullptr},
        {"this-month", "last-month",
         "the argument from, 2026-12-01, comes after the argument to, 2026-11-30"},
        {"2026-W52", "", // a week to come, from alone: up to today
         "the argument from, 2026-12-21, comes after the argument to, 2026-12-16"},
        {"2026-12-01x", "", nullptr},
        {" 2026-12-01", "", nullptr},
        {"2026-12-01T00:00", "", nullptr},
        {"20261201", "", nullptr},
        {"2026-13-01", "", nullptr},
        {"tomorrow", "", nullptr},
        {"2026-12-10", "2026-12-01",
         "the argument from, 2026-12-10, comes after the argument to, 2026-12-01"},
        {"2026-12-17", "", // from alone runs to today
         "the argument from, 2026-12-17, comes after the argument to, 2026-12-16"},
        {"today", "yesterday", nullptr},
        {"1900-01-01", "2026-12-31", "a range of more than 100 years is not reported"},
        {"0001-01-01", "9999-12-31", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        try {
            daySpanOf({QString::fromLatin1(c.from), QString::fromLatin1(c.to)}, today);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Usage);
            // The failure kind is checked for each case, the wording only where one is given.
            // EXPECT_STREQ treats a null pointer as different from any string, so without this
            // guard the cases with nullptr would fail.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

// Each day a bucket of its own from local midnight to local midnight, also a day of 23 hours.
TEST(Report, DaysAreLocalDaysAcrossTheChangeToSummerTime) {
    // The zone must be set before the first call that works out a local midnight. The helper utc
    // counts in UTC, so the expected instants themselves do not move with the zone.
    const ScopedZone zone("Europe/Berlin");
    // 2026-03-29 has 23 hours in Berlin: it starts at 23:00 UTC the day before and ends at 22:00 UTC.
    EXPECT_EQ(periodOfDays(QDate(2026, 3, 29), QDate(2026, 3, 29)).from, utc(2026, 3, 28, 23));
    // The end is the midnight that begins the next day, so adjoining days share an instant without
    // counting it twice. From 23:00 to 22:00 UTC is 23 hours; adding a fixed 24 hours to the start
    // would run an hour into the 30th.
    EXPECT_EQ(periodOfDays(QDate(2026, 3, 29), QDate(2026, 3, 29)).to, utc(2026, 3, 29, 22));
    // Each session crosses a local midnight halfway, so its 3600 seconds must split into 1800 for
    // each day. The two midnights have different UTC offsets, which shows an offset taken once for
    // the whole range.
    const std::vector<Session> sessions{
        session("1", "Report", utc(2026, 3, 28, 22, 30), 3600), // 23:30 to 00:30 local, winter time
        session("2", "Client", utc(2026, 3, 29, 21, 30), 3600), // 23:30 to 00:30 local, summer time
    };
    // The sessions come through a function that the report calls for them. Both have ended well
    // before the last argument, the present, so it adds no time here.
    const ReportResult result =
        makeReport([&] { return sessions; }, {"2026-03-28", "2026-03-30"}, "day", today, utc(2026, 12, 16));
    EXPECT_EQ(result.from, "2026-03-28");
    EXPECT_EQ(result.to, "2026-03-30");
    EXPECT_EQ(result.by, ReportBy::Day);
    // Rows go by day and then by title: on 2026-03-29 Client stands before Report, although
    // Report's half hour is the first of that day and Client's the last.
    EXPECT_EQ(result.rows, (std::vector<ReportRow>{{"2026-03-28", "Report", 1800},
                                                   {"2026-03-29", "Client", 1800},
                                                   {"2026-03-29", "Report", 1800},
                                                   {"2026-03-30", "Client", 1800}}));
}

// ISO weeks and months, labelled by the whole period, counted only within the days asked for.
TEST(Report, WeeksAndMonthsAreLabelledWholeAndClippedToTheDays) {
    const ScopedZone zone("UTC");
    // An hour from 12:00 to 13:00 touches no midnight, so each session falls whole into one day.
    // Its name is made from the date, 2026-12-20 giving "20261220", which keeps names distinct as
    // long as a case has one session a day.
    const auto noon = [](int year, int month, int day, const char* title) {
        return session(std::to_string(year * 10000 + month * 100 + day), title, utc(year, month, day, 12),
                       3600);
    };
    struct Case {
        const char* by;
        const char* from;
        const char* to;
        std::vector<Session> sessions;
        std::vector<ReportRow> rows;
    };
    // In the first case 2026-12-20 is the Sunday of W51, so the row is labelled 2026-W51 although
    // one day of that week counts; the 19th lies in the same week and is still left out. W52 has
    // no session and gets no row. Sessions of one title within a period add up, as the two in
    // February do to 7200. By project there is one period for the whole range, and its label is
    // empty.
    const Case cases[] = {
        {"week",
         "2026-12-20",
         "2027-01-05",
         {noon(2026, 12, 19, "Out"), noon(2026, 12, 20, "A"), noon(2026, 12, 28, "A"), noon(2027, 1, 1, "B"),
          noon(2027, 1, 5, "A"), noon(2027, 1, 6, "Out")},
         {{"2026-W51", "A", 3600},
          {"2026-W53", "A", 3600},
          {"2026-W53", "B", 3600},
          {"2027-W01", "A", 3600}}},
        {"week", // 2021-01-01 is in the last week of 2020
         "2021-01-01",
         "2021-01-04",
         {noon(2021, 1, 1, "A"), noon(2021, 1, 4, "A")},
         {{"2020-W53", "A", 3600}, {"2021-W01", "A", 3600}}},
        {"month",
         "2026-01-31",
         "2026-03-01",
         {noon(2026, 1, 30, "Out"), noon(2026, 1, 31, "A"), noon(2026, 2, 15, "A"), noon(2026, 2, 16, "A"),
          noon(2026, 3, 1, "B"), noon(2026, 3, 2, "Out")},
         {{"2026-01", "A", 3600}, {"2026-02", "A", 7200}, {"2026-03", "B", 3600}}},
        {"month",
         "2026-12-31",
         "2027-01-01",
         {noon(2026, 12, 31, "A"), noon(2027, 1, 1, "A")},
         {{"2026-12", "A", 3600}, {"2027-01", "A", 3600}}},
        {"project",
         "2026-12-20",
         "2026-12-28",
         {noon(2026, 12, 19, "Out"), noon(2026, 12, 20, "B"), noon(2026, 12, 28, "A"),
          noon(2026, 12, 22, "B")},
         {{"", "A", 3600}, {"", "B", 7200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.by) + " " + c.from + " .. " + c.to);
        // Some ranges end after `today`, which is allowed because both ends are given and none has
        // to be filled in from it. The present is set to June 2027, after the last session.
        const ReportResult result =
            makeReport([&] { return c.sessions; }, {QString::fromLatin1(c.from), QString::fromLatin1(c.to)},
                       QString::fromLatin1(c.by), today, utc(2027, 6, 1));
        // Comparing whole vectors checks the order of the rows too, and fails if a session titled
        // Out adds a row.
        EXPECT_EQ(result.rows, c.rows);
    }
}

TEST(Report, UnknownPeriodIsAUsageError) {
    // Unlike the names of days, a period must match exactly: "Day" is refused for its capital and
    // " week" for its leading space.
    for (const char* by : {"year", "Day", " week"}) {
        try {
            // No days are named and there are no sessions, which leaves the period as the only
            // thing to refuse.
            makeReport([] { return std::vector<Session>{}; }, {}, QString::fromLatin1(by), today,
                       utc(2026, 12, 16));
            ADD_FAILURE() << by << " accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Usage) << by;
            EXPECT_EQ(std::string(e.what()),
                      "the argument by must be project, day, week or month, not '" + std::string(by) + "'");
        }
    }
}

TEST(Log, SessionsThatReachIntoTheDays) {
    const ScopedZone zone("UTC");
    // The present and today's date are separate arguments. The calls below pass the 17th as today,
    // so "yesterday" means the 16th whatever this instant says.
    const std::int64_t now = utc(2026, 12, 16, 18);
    // Sessions are measured against 2026-12-16, from midnight up to but not including the next
    // midnight. One that starts at 23:00 and lasts 3600 seconds ends exactly as the day begins and
    // stays out, while one from 23:30 ends at 00:30 and belongs. A start at 23:59:59 is still in,
    // a start at 00:00 on the 17th is not.
    const std::vector<Session> sessions{
        session("running since monday", "A", utc(2026, 12, 14, 9), 0, true),
        session("ends at midnight", "A", utc(2026, 12, 15, 23), 3600),
        session("over midnight", "A", utc(2026, 12, 15, 23, 30), 3600),
        session("running", "B", utc(2026, 12, 16, 10), 0, true),
        session("last second", "B", utc(2026, 12, 16, 23, 59, 59), 60),
        session("next day", "B", utc(2026, 12, 17), 60),
    };
    const LogResult log = makeLog([&] { return sessions; }, {"yesterday", ""}, QDate(2026, 12, 17), now);
    EXPECT_EQ(log.from, "2026-12-16");
    EXPECT_EQ(log.to, "2026-12-17");
    const LogResult one = makeLog([&] { return sessions; }, {"", "yesterday"}, QDate(2026, 12, 17), now);
    EXPECT_EQ(one.from, "2026-12-16");
    EXPECT_EQ(one.to, "2026-12-16");
    EXPECT_EQ(one.period.from, utc(2026, 12, 16));
    EXPECT_EQ(one.period.to, utc(2026, 12, 17));
    EXPECT_EQ(one.now, now);
    std::vector<std::string> names;
    // Names are collected in the order the log gives them, so the comparison covers the order as
    // well as the choice.
    for (const Session& s : one.sessions) names.push_back(s.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"running since monday", "over midnight", "running", "last second"}));
    // December has no day 32; the log refuses a wrong day with the same exception type as the
    // functions above.
    EXPECT_THROW(makeLog([&] { return sessions; }, {"2026-12-32", ""}, today, now), CommandError);
}

// A short name in the log names one session of the whole journal, also where the session that shares its
// first digits lies outside the days shown.
TEST(Log, ShortNamesAreToldApartAcrossTheJournal) {
    const ScopedZone zone("UTC");
    // The first two names share their first eight digits, 5f0c2a9e, and part at the ninth, 7
    // against 4. The one with 7 is from the 15th, before the day asked for.
    const std::vector<Session> sessions{
        session("5f0c2a9e77000000", "A", utc(2026, 12, 15, 9), 60),
        session("5f0c2a9e41d7b3c8", "A", utc(2026, 12, 16, 9), 60),
        session("0123456789abcdef", "B", utc(2026, 12, 16, 10), 60),
        session("fedcba9876543210", "B", utc(2026, 12, 17, 10), 60),
    };
    const LogResult log =
        makeLog([&] { return sessions; }, {"2026-12-16", ""}, QDate(2026, 12, 16), utc(2026, 12, 16, 18));
    // ASSERT stops the test here on a wrong count, since indexing a shorter vector below would be
    // undefined behaviour.
    ASSERT_EQ(log.sessions.size(), 2u);
    EXPECT_EQ(log.sessions[0].name, "5f0c2a9e41d7b3c8");
    // Short names stand in the same order as the sessions. Eight digits are enough for 01234567,
    // but the first session needs a ninth, although its rival is not in this log: a name cut to
    // what is shown would be ambiguous in the journal.
    EXPECT_EQ(log.names, (std::vector<std::string>{"5f0c2a9e4", "01234567"}));
}

} // namespace
} // namespace orvanta
