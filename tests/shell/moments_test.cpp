// Moments as people type them: today's and yesterday's times, dated times, times before now and the exact
// form, in local time across Berlin's clock changes of 2026 (29 March 02:00 to 03:00, 25 October 03:00
// to 02:00), and the refusals.

#include "shell/commands.h"
#include "shell/moments.h"
#include "support/scoped_zone.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>
#include <string>

namespace orvanta {
namespace {

using test::ScopedZone;
using test::utc;

const std::int64_t december = utc(2026, 12, 18, 13, 0, 17); // 14:00:17 in Berlin's winter time
const std::int64_t march = utc(2026, 3, 29, 12);            // the day of 23 hours
const std::int64_t october = utc(2026, 10, 25, 12);         // the day of 25 hours

TEST(MomentOf, ReadsEachForm) {
    const ScopedZone zone("Europe/Berlin");
    struct Case {
        std::int64_t now;
        const char* text;
        std::int64_t moment;
    };
    const Case cases[] = {
        // Today's and yesterday's times.
        {december, "09:30", utc(2026, 12, 18, 8, 30)},
        {december, "9:05", utc(2026, 12, 18, 8, 5)},
        {december, " 09:30 ", utc(2026, 12, 18, 8, 30)},
        {december, "00:00", utc(2026, 12, 17, 23)},
        {december, "23:59", utc(2026, 12, 18, 22, 59)}, // later today: the caller judges it
        {december, "yesterday 23:59", utc(2026, 12, 17, 22, 59)},
        {december, "Yesterday  07:05", utc(2026, 12, 17, 6, 5)},
        {utc(2027, 1, 1, 8), "yesterday 18:00", utc(2026, 12, 31, 17)},
        // Dated times, in the offset of their own day.
        {december, "2026-07-01 12:00", utc(2026, 7, 1, 10)},
        {december, "2026-12-18  9:30", utc(2026, 12, 18, 8, 30)},
        {december, "2024-02-29 00:00", utc(2024, 2, 28, 23)},
        // Before now, to the second.
        {december, "-20m", december - 20 * 60},
        {december, "-1h30m", december - 90 * 60},
        {december, "-90m", december - 90 * 60},
        {december, "-2h", december - 2 * 3600},
        {december, "-48h", december - 48 * 3600},
        {december, "-0m", december},
        // The exact form: the instant it names, whatever the local offset.
        {december, "2026-12-18T09:30:00+01:00", utc(2026, 12, 18, 8, 30)},
        {december, "2026-12-18T09:30:15+05:30", utc(2026, 12, 18, 4, 0, 15)},
        {december, "2026-12-18T09:30:00-03:30", utc(2026, 12, 18, 13, 0)},
        {december, "2026-12-18T09:30:00Z", utc(2026, 12, 18, 9, 30)},
        {december, "1890-01-01T00:53:28+00:53:28", utc(1890, 1, 1)},
        // The day of the change to summer time: just before and at the change.
        {march, "01:59", utc(2026, 3, 29, 0, 59)},
        {march, "03:00", utc(2026, 3, 29, 1)},
        {march, "yesterday 02:30", utc(2026, 3, 28, 1, 30)},
        {utc(2026, 3, 30, 12), "yesterday 12:00", utc(2026, 3, 29, 10)},
        {utc(2026, 3, 29, 3), "-2h", utc(2026, 3, 29, 1)}, // 05:00 summer time, 2 hours before: 03:00
        // The day of the change to winter time: the repeated hour is its first, in summer time.
        {october, "01:59", utc(2026, 10, 24, 23, 59)},
        {october, "02:00", utc(2026, 10, 25, 0)},
        {october, "02:30", utc(2026, 10, 25, 0, 30)},
        {october, "2026-10-25 02:59", utc(2026, 10, 25, 0, 59)},
        {october, "03:00", utc(2026, 10, 25, 2)},
        {october, "2026-10-25T02:30:00+01:00", utc(2026, 10, 25, 1, 30)}, // the second, named exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(momentOf(QString::fromLatin1(c.text), c.now), c.moment);
    }
}

TEST(MomentOf, RefusesInOneLine) {
    const ScopedZone zone("Europe/Berlin");
    const char* const forms =
        " is not a moment (HH:MM, \"yesterday HH:MM\", \"YYYY-MM-DD HH:MM\", or before now: -20m, -1h30m)";
    struct Case {
        std::int64_t now;
        const char* text;
        std::string message; // empty: the forms a moment takes
    };
    const Case cases[] = {
        // The hour that the change to summer time skips, however it is named.
        {december, "2026-03-29 02:30",
         "02:30 does not exist on 2026-03-29: the clock goes from 02:00 to 03:00"},
        {december, "2026-03-29 02:00",
         "02:00 does not exist on 2026-03-29: the clock goes from 02:00 to 03:00"},
        {march, "02:59", "02:59 does not exist on 2026-03-29: the clock goes from 02:00 to 03:00"},
        {utc(2026, 3, 30, 12), "yesterday 2:15",
         "02:15 does not exist on 2026-03-29: the clock goes from 02:00 to 03:00"},
        // Days and times that do not exist.
        {december, "2026-02-30 10:00", "'2026-02-30 10:00' is not a moment: 2026-02 has days 01 to 28"},
        {december, "2026-13-01 10:00", "'2026-13-01 10:00' is not a moment: a year has months 01 to 12"},
        {december, "24:00", "'24:00' is not a moment: a day has hours 00 to 23"},
        {december, "yesterday 12:60", "'yesterday 12:60' is not a moment: an hour has minutes 00 to 59"},
        {december, "2026-12-18T09:30:60+01:00",
         "'2026-12-18T09:30:60+01:00' is not a moment: a minute has seconds 00 to 59"},
        {december, "2026-12-18T09:30:00+24:00",
         "'2026-12-18T09:30:00+24:00' is not a moment: an offset from UTC is at most 23:59:59"},
        {december, "-999999999h", "'-999999999h' is not a moment: it is more than 100 years ago"},
        // Anything else.
        {december, "", ""},
        {december, "tomorrow 10:00", ""},
        {december, "10:00 yesterday", ""},
        {december, "yesterday", ""},
        {december, "10", ""},
        {december, "12:3", ""},
        {december, "123:00", ""},
        {december, "-", ""},
        {december, "-20", ""},
        {december, "-20x", ""},
        {december, "-m", ""},
        {december, "20m", ""},
        {december, "+20m", ""},
        {december, "-1m30h", ""},
        {december, "-1h 30m", ""},
        {december, "2026-12-18", ""},
        {december, "2026-12-18T09:30", ""},
        {december, "2026-12-18T09:30:00", ""}, // the exact form has its offset
        {december, "2026-12-18 09:30 +01:00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            momentOf(QString::fromLatin1(c.text), c.now);
            ADD_FAILURE() << "accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Usage);
            EXPECT_EQ(e.what(), c.message.empty() ? "'" + std::string(c.text) + "'" + forms : c.message);
        }
    }
}

// The exact form carries the local offset of its moment, and reads back to the same second: also either
// of two moments that the repeated hour shows alike.
TEST(MomentText, WritesTheLocalOffsetAndReadsBack) {
    struct Case {
        const char* zone;
        std::int64_t moment;
        const char* text;
    };
    const Case cases[] = {
        {"Europe/Berlin", utc(2026, 12, 18, 8, 30), "2026-12-18T09:30:00+01:00"},
        {"Europe/Berlin", utc(2026, 7, 1, 10, 0, 5), "2026-07-01T12:00:05+02:00"},
        {"Europe/Berlin", utc(2026, 10, 25, 0, 30), "2026-10-25T02:30:00+02:00"},
        {"Europe/Berlin", utc(2026, 10, 25, 1, 30), "2026-10-25T02:30:00+01:00"},
        {"Europe/Berlin", utc(2026, 12, 31, 23, 0), "2027-01-01T00:00:00+01:00"},
        {"Europe/Berlin", utc(1960, 1, 1), "1960-01-01T01:00:00+01:00"},
        {"Europe/Berlin", utc(1890, 1, 1), "1890-01-01T00:53:28+00:53:28"}, // the local mean time of old
        {"America/St_Johns", utc(2026, 12, 18, 12), "2026-12-18T08:30:00-03:30"},
        {"UTC", utc(2026, 12, 18, 12), "2026-12-18T12:00:00+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        const ScopedZone zone(c.zone);
        EXPECT_EQ(momentText(c.moment).toStdString(), c.text);
        EXPECT_EQ(momentOf(momentText(c.moment), december), c.moment);
    }
}

// The rule the history window reads a typed time by: the repeated hour's earlier instant, and in the
// skipped hour the offset before the change.
TEST(InstantOfLocal, TakesTheEarlierInstantAndMarksTheSkippedHour) {
    const ScopedZone zone("Europe/Berlin");
    const SystemClock clock;
    struct Case {
        std::int64_t local; // the local time, counted as UTC
        std::int64_t moment;
        bool skipped;
    };
    const Case cases[] = {
        {utc(2026, 12, 18, 9, 30), utc(2026, 12, 18, 8, 30), false},
        {utc(2026, 3, 29, 1, 59), utc(2026, 3, 29, 0, 59), false},
        {utc(2026, 3, 29, 2, 30), utc(2026, 3, 29, 1, 30), true}, // shown as 03:30
        {utc(2026, 3, 29, 3), utc(2026, 3, 29, 1), false},
        {utc(2026, 10, 25, 2, 30), utc(2026, 10, 25, 0, 30), false},
        {utc(2026, 10, 25, 3), utc(2026, 10, 25, 2), false},
    };
    for (const Case& c : cases) {
        const LocalInstant found = instantOfLocal(clock, c.local);
        EXPECT_EQ(found.utc, c.moment) << c.local;
        EXPECT_EQ(found.skipped, c.skipped) << c.local;
    }
}

} // namespace
} // namespace orvanta
