/*
 * Checks that a moment is written with a locale's short date and long time, and that the time zone
 * field is taken out of a time format.
 */
#include "shell/locale_texts.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(LocaleTexts, ShortDateAndLongTimeWithoutTimeZone) {
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
        const char* midnight;
    };
    const LocalDateTime morning{2026, 12, 16, 9, 5, 7, 0};
    const LocalDateTime afternoon{2026, 12, 16, 21, 5, 7, 0};
    // At 00:00:00 the expected text is the date alone, as 12/17/26 without a time after it.
    for (const Case c : {Case{"en_US", "12/16/26 9:05:07 AM", "9:05:07 PM", "12/17/26"},
                         Case{"de_DE", "16.12.26 09:05:07", "21:05:07", "17.12.26"}}) {
        const LocaleMomentTexts texts{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(dateTimeText(texts, morning), c.date) << c.locale;
        EXPECT_EQ(texts.timeText(afternoon), c.time) << c.locale;
        EXPECT_EQ(dateTimeText(texts, {2026, 12, 17, 0, 0, 0, 0}), c.midnight) << c.locale;
    }
}

TEST(LocaleTexts, TimeZoneFieldRemoved) {
    struct Case {
        const char* format;
        const char* without;
    };
    // The space beside the field goes with it, at either end of the format. A t inside quotes, as
    // in 'at', is literal text and stays.
    for (const Case c :
         {Case{"h:mm:ss AP t", "h:mm:ss AP"}, Case{"HH:mm:ss t", "HH:mm:ss"}, Case{"t HH:mm:ss", "HH:mm:ss"},
          Case{"HH:mm:ss tttt", "HH:mm:ss"}, Case{"H'h'mm t", "H'h'mm"}, Case{"HH 'at' mm", "HH 'at' mm"},
          Case{"HH:mm:ss", "HH:mm:ss"}})
        EXPECT_EQ(withoutTimeZone(QString::fromLatin1(c.format)).toStdString(), c.without) << c.format;
}

} // namespace
} // namespace orvanta
