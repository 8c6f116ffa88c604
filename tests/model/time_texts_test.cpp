/*
 * Checks how typed estimates become seconds on a project record, and how seconds, usage and dates
 * turn into text. Tables pair inputs with expected results, and the input of a failing row is
 * printed, so one wrong row does not hide the next. The usage lines build on the clock text and
 * the percentages, so a change to either form shows up in their test too.
 */
#include "model/errors.h"
#include "model/time_texts.h"
#include "support/test_clock.h"

#include <climits>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

struct EstimateCase {
    const char* text;
    std::int32_t allocated;
};

// A plain number is minutes, so "90" gives 90 * 60 = 5400 seconds. After a colon only four
// characters are read: "0:00059" reads "0005", which is 5 minutes or 300 seconds, and "0:   45"
// reads "   4", which is 240 seconds.
TEST(InitProject, EstimatesThatRead) {
    // A sign belongs to its own part: "-1:30" is -60 + 30 = -30 minutes. The largest estimate is
    // 35791394 minutes, because 35791394 * 60 = 2147483640 still fits 32 bits and one more minute
    // does not; "596523:14" is the same number of minutes.
    for (const EstimateCase c : {
             EstimateCase{"", 0},
             EstimateCase{"   ", 0},
             EstimateCase{"90", 5400},
             EstimateCase{"1:30", 5400},
             EstimateCase{" 1 : 30 ", 5400},
             EstimateCase{"0:45", 2700},
             EstimateCase{"0:00059", 300},
             EstimateCase{"0:   45", 240},
             EstimateCase{"-30", -1800},
             EstimateCase{"-1:30", -1800},
             EstimateCase{"$10", 960},
             EstimateCase{"1:0030abc", 5400},
             EstimateCase{"0x10", 960},
             EstimateCase{"+2", 120},
             EstimateCase{"1:-30", 1800},
             EstimateCase{"596523:14", 2147483640},
             EstimateCase{"35791394", 2147483640},
             EstimateCase{"-35791394", -2147483640},
         }) {
        projectDef record;
        initProject(record, "Title", c.text);
        EXPECT_EQ(record.allocated, c.allocated) << "estimate '" << c.text << "'";
        EXPECT_EQ(record.title, "Title");
    }
}

// The message quotes the part that could not be read, hours first: "a:b" names "a", and "1:30:00"
// names "30:0", the four characters after the first colon. A number that reads but is too large as
// seconds is refused too: 35791395 * 60 = 2147483700 passes 2147483647.
TEST(InitProject, EstimatesThatAreRefused) {
    struct Case {
        const char* text;
        const char* named; // what the message quotes
    };
    for (const Case c : {
             Case{"1.5", "1.5"},
             Case{"1:", ""},
             Case{":30", ""},
             Case{"1:30:00", "30:0"},
             Case{"a:b", "a"},
             Case{"1 30", "1 30"},
             Case{"2147483648", "2147483648"},
             Case{" 99999999999 ", "99999999999"},
             // beyond the 32-bit range of seconds: the whole trimmed estimate is named
             Case{"35791395", "35791395"},
             Case{" 596524:00 ", "596524:00"},
             Case{"596523:15", "596523:15"},
             Case{"-35791395", "-35791395"},
             // the four characters after the colon are characters, never parts of one
             Case{"1:\xc3\xa4"
                  "1234",
                  "\xc3\xa4"
                  "123"},
             Case{"1:\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
                  "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
         }) {
        projectDef record;
        record.title = "old";
        try {
            initProject(record, "  typed  ", c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.named) + "' is not a valid integer value");
        }
        EXPECT_EQ(record.title, "  typed  "); // set before the estimate is read
        // No partial value is left behind, even where the hour part alone would read, as in
        // "1:30:00".
        EXPECT_EQ(record.allocated, 0);
    }
}

// Each part is cut toward zero and keeps its own sign, so -3661 becomes -1 hour, -1 minute and -1
// second. Hours are padded with a blank to two places and may grow beyond that.
TEST(FormatSecs, ClockText) {
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    for (const Case c :
         {Case{0, " 0:00:00"}, Case{59, " 0:00:59"}, Case{60, " 0:01:00"}, Case{3599, " 0:59:59"},
          Case{3600, " 1:00:00"}, Case{5400, " 1:30:00"}, Case{36000, "10:00:00"}, Case{359999, "99:59:59"},
          Case{360000, "100:00:00"}, Case{2147483647, "596523:14:07"}, Case{-1, " 0:00:-01"},
          Case{-3661, "-1:-01:-01"}, Case{INT_MIN, "-596523:-14:-08"}})
        EXPECT_EQ(formatSecs(c.seconds), c.text) << c.seconds;
}

// Rounding goes to the lower number, not toward zero: -100 of 3600 is about -2.78 percent and
// gives -3. The product needs more than 32 bits, as 21474837 * 100 = 2147483700 shows.
TEST(PercentUsed, RoundedDownWithoutOverflow) {
    struct Case {
        std::int32_t used, allocated;
        const char* percent;
    };
    for (const Case c :
         {Case{0, 3600, "0"}, Case{1, 3, "33"}, Case{2, 3, "66"}, Case{5400, 36000, "15"},
          Case{1800, 3600, "50"}, Case{7200, 3600, "200"}, Case{59, 3599, "1"}, Case{-100, 3600, "-3"},
          Case{-3600, 3600, "-100"}, Case{21600000, 36000, "60000"}, Case{21474837, 1, "2147483700"},
          Case{2147483647, 1, "214748364700"}, Case{2147483647, 2147483647, "100"},
          Case{INT_MIN, 1, "-214748364800"}, Case{INT_MIN, 2147483647, "-101"}})
        EXPECT_EQ(percentUsed(c.used, c.allocated), c.percent) << c.used << " of " << c.allocated;
}

TEST(InfoLines, TitleAndUsageOfTheSelectedRow) {
    struct Case {
        // The fields follow the order title, allocated seconds, used seconds, sessions: 5400 of
        // 36000 gives the 15% of the first row.
        projectDef record;
        const char* usage;
    };
    // The percentage appears only with an allocation above zero; 0 and -1800 both give the short
    // form.
    for (const Case& c : {
             Case{{"A", 36000, 5400, 3}, "Used 15% of 10:00:00 allocated in 3 sessions."},
             Case{{"A", 3600, 1800, 1}, "Used 50% of  1:00:00 allocated in 1 sessions."},
             Case{{"A", 3600, 7200, 2}, "Used 200% of  1:00:00 allocated in 2 sessions."},
             Case{{"A", 0, 5400, 3}, "Used  1:30:00 in 3 sessions."},
             Case{{"A", 0, 0, 0}, "Used  0:00:00 in 0 sessions."},
             Case{{"A", -1800, 600, 2}, "Used  0:10:00 in 2 sessions."},
             Case{{"A", 36000, 21600000, 100}, "Used 60000% of 10:00:00 allocated in 100 sessions."},
             Case{{"A", 1, 0, -5}, "Used 0% of  0:00:01 allocated in -5 sessions."},
         }) {
        // The row under test stands behind another project, so reading index 0 by mistake would
        // fail.
        const Projects projects{{"first", 0, 0, 0}, c.record};
        EXPECT_EQ(usageLine(projects, 1), c.usage);
        EXPECT_EQ(titleLine(projects, 1), "A");
    }
    const Projects projects{{"  <b>x  ", 0, 0, 0}};
    EXPECT_EQ(titleLine(projects, 0), "  <b>x  ");
    EXPECT_EQ(titleLine(projects, -1), "No project selected.");
    EXPECT_EQ(usageLine(projects, -1), "");
    EXPECT_EQ(titleLine({}, -1), "No project selected.");
}

// Midnight needs hour, minute and second all zero; noon keeps its time.
TEST(DateTimeText, DateAloneAtExactlyMidnight) {
    const test::IsoMomentTexts texts;
    EXPECT_EQ(dateTimeText(texts, {2026, 12, 16, 9, 5, 7, 0}), "2026-12-16 09:05:07");
    EXPECT_EQ(dateTimeText(texts, {2026, 12, 17, 0, 0, 0, 0}), "2026-12-17");
    EXPECT_EQ(dateTimeText(texts, {2026, 12, 17, 0, 0, 0, 999}), "2026-12-17"); // to the second
    EXPECT_EQ(dateTimeText(texts, {2026, 12, 17, 0, 0, 1, 0}), "2026-12-17 00:00:01");
    EXPECT_EQ(dateTimeText(texts, {2026, 12, 17, 12, 0, 0, 0}), "2026-12-17 12:00:00");
}

} // namespace
} // namespace orvanta
