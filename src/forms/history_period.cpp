/*
 * Turns a named period into its first and last day, and those into seconds, by calendar steps on
 * whole days, so month lengths and leap years need no special case.
 */
#include "forms/history_period.h"

#include <QDateTime>

#include <utility>

namespace orvanta {

namespace {
QDate startOfWeek(QDate day, const QLocale& locale) {
    // The added 7 keeps the remainder from going negative: a Monday (1) where weeks start on
    // Sunday (7) gives (1 - 7 + 7) % 7 = 1 day back.
    const int back = (day.dayOfWeek() - static_cast<int>(locale.firstDayOfWeek()) + 7) % 7;
    return day.addDays(-back);
}

QDate startOfMonth(QDate day) {
    return {day.year(), day.month(), 1};
}
} // namespace

DayRange daysOf(PeriodChoice choice, QDate today, const QLocale& locale, QDate from, QDate to) {
    switch (choice) {
    case PeriodChoice::Today:
        return {today, today};
    case PeriodChoice::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case PeriodChoice::ThisWeek: {
        const QDate first = startOfWeek(today, locale);
        return {first, first.addDays(6)};
    }
    case PeriodChoice::LastWeek: {
        const QDate first = startOfWeek(today, locale).addDays(-7);
        return {first, first.addDays(6)};
    }
    case PeriodChoice::ThisMonth:
        // The last day is the one before the next month's first: in February 2024, 1 March less a
        // day is the 29th.
        return {startOfMonth(today), startOfMonth(today).addMonths(1).addDays(-1)};
    case PeriodChoice::LastMonth:
        return {startOfMonth(today).addMonths(-1), startOfMonth(today).addDays(-1)};
    case PeriodChoice::CustomRange:
        if (to < from) std::swap(from, to);
        return {from, to};
    }
    return {today, today};
}

Period periodOf(const DayRange& days) {
    // startOfDay() is the day's first moment even where a clock change skips its midnight.
    return {days.first.startOfDay(Qt::LocalTime).toSecsSinceEpoch(),
            days.last.addDays(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch()};
}

} // namespace orvanta
