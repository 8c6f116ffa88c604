/*
 * Turns the day words of a request into a span of calendar days, and the span into periods in
 * seconds for a report or a log of sessions. daySpanOf resolves both ends through daysNamed and
 * checks their order and distance; makeReport then cuts the span into buckets, while makeLog picks
 * the sessions that belong to it. Spans include both their first and last day until periodOfDays
 * converts them. The current day and time come from the caller, and sessions are read only after
 * the request was accepted; one that is refused throws a CommandError of kind Usage.
 */
#include "shell/journal_queries.h"

#include "model/history_export.h"
#include "model/session_names.h"
#include "shell/moments.h"

#include <QDateTime>
#include <QRegularExpression>

namespace orvanta {

namespace {

constexpr qint64 longestRangeDays = 36525; // a hundred years

// A day named `name` ("from") with its value, as the caller knows them: "--from '2026-12-01'" on the
// command line, "the argument from, '2026-12-01'," for a call (`last`: at the end of the message).
std::string named(DayNames names, const char* name, const std::string& value, bool last = false) {
    if (names == DayNames::Options) return "--" + std::string(name) + " " + value;
    return "the argument " + std::string(name) + ", " + value + (last ? "" : ",");
}

// The days a DATE names, seen on `today`: one day, or a week's or a month's first and last.
DaySpan daysNamed(const QString& text, QDate today, const char* name, DayNames names) {
    // Throws in every case, so the code after a call to it runs only for accepted input. The
    // message quotes the text as it was typed, not the lowered word.
    const auto refused = [&](const QString& why) {
        throw CommandError(CommandFailure::Usage, named(names, name, "'" + text.toStdString() + "'") +
                                                      " is not a date" + why.toStdString());
    };
    // Lowered once, so that "Today" and "2026-W05" are accepted too; this is why weekForm has a
    // small w.
    const QString word = text.toLower();
    if (word == QLatin1String("today")) return {today, today};
    if (word == QLatin1String("yesterday")) return {today.addDays(-1), today.addDays(-1)};
    static const char* const weekdays[] = {"monday", "tuesday",  "wednesday", "thursday",
                                           "friday", "saturday", "sunday"};
    for (int day = 1; day <= 7; ++day) {
        if (word != QLatin1String(weekdays[day - 1])) continue;
        // On a Wednesday (3), "monday" goes back (3 - 1 + 7) % 7 = 2 days and "friday" (3 - 5 + 7)
        // % 7 = 5. Adding 7 keeps the remainder from being negative.
        const QDate last = today.addDays(-((today.dayOfWeek() - day + 7) % 7)); // today on that weekday
        return {last, last};
    }
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    // Runs to Sunday, so the span may reach past today; the same holds for this-month.
    if (word == QLatin1String("this-week")) return {monday, monday.addDays(6)};
    if (word == QLatin1String("last-week")) return {monday.addDays(-7), monday.addDays(-1)};
    if (word == QLatin1String("this-month")) return {firstOfMonth, firstOfMonth.addMonths(1).addDays(-1)};
    if (word == QLatin1String("last-month")) return {firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};

    static const QRegularExpression dayForm(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression monthForm(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    static const QRegularExpression weekForm(QStringLiteral("^(\\d{4})-w(\\d{2})$"));
    if (const QRegularExpressionMatch m = dayForm.match(word); m.hasMatch()) {
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
        if (const QString why = dayRefusal(year, month, day); !why.isEmpty())
            refused(QStringLiteral(": ") + why);
        return {QDate(year, month, day), QDate(year, month, day)};
    }
    if (const QRegularExpressionMatch m = monthForm.match(word); m.hasMatch()) {
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
        if (const QString why = dayRefusal(year, month, 1); !why.isEmpty())
            refused(QStringLiteral(": ") + why);
        const QDate first(year, month, 1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    if (const QRegularExpressionMatch m = weekForm.match(word); m.hasMatch()) {
        const int year = m.captured(1).toInt(), week = m.captured(2).toInt();
        // Only the year is checked here, by way of its 1 January; the week has its own check
        // below.
        if (const QString why = dayRefusal(year, 1, 1); !why.isEmpty()) refused(QStringLiteral(": ") + why);
        // Week 1 holds the year's first Thursday, and so 4 January; 28 December is in the last week.
        const int weeks = QDate(year, 12, 28).weekNumber();
        if (week < 1 || week > weeks)
            refused(QStringLiteral(": %1 has weeks 01 to %2").arg(m.captured(1)).arg(weeks));
        const QDate fourth(year, 1, 4);
        // In 2026, 4 January is a Sunday (7), so week 1 starts 6 days earlier, on 29 December
        // 2025, and week 2 on 5 January.
        const QDate first = fourth.addDays(1 - fourth.dayOfWeek() + 7 * (week - 1));
        return {first, first.addDays(6)};
    }
    refused(QStringLiteral(" (YYYY-MM-DD, today, yesterday, a weekday, this-week, last-week, this-month, "
                           "last-month, YYYY-Www or YYYY-MM)"));
    // Not reached, as refused throws, but the compiler cannot tell that from the lambda.
    return {};
}

std::string dayText(QDate date) {
    return date.toString(Qt::ISODate).toStdString();
}

ReportBy reportByOf(const QString& by) {
    if (by.isEmpty()) return ReportBy::Project;
    if (const std::optional<ReportBy> known = reportByNamed(by.toStdString())) return *known;
    throw CommandError(CommandFailure::Usage,
                       "the argument by must be project, day, week or month, not '" + by.toStdString() + "'");
}

// The first day of the period of `by` that holds `day`, and its label.
QDate periodStart(QDate day, ReportBy by) {
    switch (by) {
    case ReportBy::Day:
        return day;
    case ReportBy::Week:
        return day.addDays(1 - day.dayOfWeek());
    case ReportBy::Month:
        return QDate(day.year(), day.month(), 1);
    // A report by project has no periods in time, so the day comes back unchanged.
    case ReportBy::Project:
        break;
    }
    return day;
}

// `start` must be the first day of its period, as periodStart gives it. For Project it returns
// `start` itself, so a loop that steps with it would not end; makeReport handles that grouping
// apart.
QDate nextPeriodStart(QDate start, ReportBy by) {
    switch (by) {
    case ReportBy::Day:
        return start.addDays(1);
    case ReportBy::Week:
        return start.addDays(7);
    case ReportBy::Month:
        return start.addMonths(1);
    case ReportBy::Project:
        break;
    }
    return start;
}

std::string labelOf(QDate start, ReportBy by) {
    if (by == ReportBy::Week) {
        int year = 0;
        // The week's own year can differ from the date's: 29 December 2025 is labelled 2026-W01.
        const int week = start.weekNumber(&year);
        return QStringLiteral("%1-W%2").arg(year).arg(week, 2, 10, QLatin1Char('0')).toStdString();
    }
    if (by == ReportBy::Month) return start.toString(QStringLiteral("yyyy-MM")).toStdString();
    return dayText(start);
}

} // namespace

// With neither end given the span is today alone, and `from` alone runs up to today. So a `from`
// in the future without a `to` is refused as coming after today.
DaySpan daySpanOf(const DayRangeRequest& request, QDate today, DayNames names) {
    const bool hasFrom = !request.from.isEmpty(), hasTo = !request.to.isEmpty();
    // A week or a month starts at its first day as `from` and ends at its last as `to`; `to` alone is
    // the whole of what it names.
    const DaySpan toDays = hasTo ? daysNamed(request.to, today, "to", names) : DaySpan{today, today};
    const QDate to = toDays.last;
    const QDate from = hasFrom ? daysNamed(request.from, today, "from", names).first : toDays.first;
    if (from > to)
        throw CommandError(CommandFailure::Usage, named(names, "from", dayText(from)) + " comes after " +
                                                      named(names, "to", dayText(to), true));
    // daysTo leaves out one end: from 1 to 3 January it gives 2. Comparing with >= therefore lets
    // through at most 36525 days, counting both ends.
    if (from.daysTo(to) >= longestRangeDays)
        throw CommandError(CommandFailure::Usage, "a range of more than 100 years is not reported");
    return {from, to};
}

// The end is the start of the day after `last`, found from the calendar and not by adding 24
// hours, because a day on which the clocks change is shorter or longer.
Period periodOfDays(QDate first, QDate last) {
    return {first.startOfDay().toSecsSinceEpoch(), last.addDays(1).startOfDay().toSecsSinceEpoch()};
}

ReportResult makeReport(const SessionReader& read, const DayRangeRequest& days, const QString& by,
                        QDate today, std::int64_t now) {
    const ReportBy grouping = reportByOf(by);
    const DaySpan span = daySpanOf(days, today);
    std::vector<ReportBucket> buckets;
    if (grouping == ReportBy::Project) {
        // One bucket without a label covers the whole span.
        buckets.push_back({"", periodOfDays(span.first, span.last)});
    } else {
        // The first period may begin before the span and the last may end after it, so each is
        // clipped to the span. By week, Wednesday 7 to Tuesday 13 January 2026 gives 7 to 11
        // January and 12 to 13 January. The labels come from the unclipped starts, 2026-W02 and
        // 2026-W03.
        for (QDate start = periodStart(span.first, grouping); start <= span.last;
             start = nextPeriodStart(start, grouping)) {
            const QDate first = std::max(start, span.first);
            const QDate last = std::min(nextPeriodStart(start, grouping).addDays(-1), span.last);
            buckets.push_back({labelOf(start, grouping), periodOfDays(first, last)});
        }
    }
    return {dayText(span.first), dayText(span.last), grouping, report(read(), buckets, now), {}};
}

LogResult makeLog(const SessionReader& read, const DayRangeRequest& days, QDate today, std::int64_t now) {
    const DaySpan span = daySpanOf(days, today);
    LogResult log{
        dayText(span.first), dayText(span.last), periodOfDays(span.first, span.last), now, {}, {}, {}};
    const std::vector<Session> sessions = read();
    // Made from all sessions before any is left out, so a session's name does not depend on the
    // days asked for.
    const std::vector<std::string> names = shortNames(sessions);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!sessionInPeriod(sessions[i], log.period, now)) continue;
        // Both lists grow together, so that an index means the same session in each.
        log.sessions.push_back(sessions[i]);
        log.names.push_back(names[i]);
    }
    return log;
}

} // namespace orvanta
