#pragma once
// The periods the history window offers: whole local days, from a day, a week or a month back to a
// range the user picks. A period runs from the local midnight that starts its first day to the one
// that ends its last, in the system's time zone, so a day with a clock change has 23 or 25 hours.

#include "model/journal.h"

#include <QDate>
#include <QLocale>

namespace orvanta {

enum class PeriodChoice { Today, Yesterday, ThisWeek, LastWeek, ThisMonth, LastMonth, CustomRange };

// The first and the last day of a period, both included.
struct DayRange {
    QDate first;
    QDate last;

    friend bool operator==(const DayRange&, const DayRange&) = default;
};

// The days of `choice` seen on `today`; weeks start on the locale's first day of the week. A custom
// range runs from `from` to `to`, taken in order whichever comes first.
DayRange daysOf(PeriodChoice choice, QDate today, const QLocale& locale, QDate from = {}, QDate to = {});

// The days as UTC seconds, [start of the first day, start of the day after the last).
Period periodOf(const DayRange& days);

} // namespace orvanta
