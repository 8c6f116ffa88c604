#include "shell/journal_queries.h"

#include "model/history_export.h"
#include "model/session_names.h"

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

QDate dateOf(const QString& text, QDate today, const char* name, DayNames names) {
    if (text == QLatin1String("today")) return today;
    if (text == QLatin1String("yesterday")) return today.addDays(-1);
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = form.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid())
        throw CommandError(CommandFailure::Usage, named(names, name, "'" + text.toStdString() + "'") +
                                                      " is not a date (YYYY-MM-DD, today or yesterday)");
    return date;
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
    case ReportBy::Project:
        break;
    }
    return day;
}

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
        const int week = start.weekNumber(&year);
        return QStringLiteral("%1-W%2").arg(year).arg(week, 2, 10, QLatin1Char('0')).toStdString();
    }
    if (by == ReportBy::Month) return start.toString(QStringLiteral("yyyy-MM")).toStdString();
    return dayText(start);
}

} // namespace

DaySpan daySpanOf(const DayRangeRequest& request, QDate today, DayNames names) {
    const bool hasFrom = !request.from.isEmpty(), hasTo = !request.to.isEmpty();
    const QDate to = hasTo ? dateOf(request.to, today, "to", names) : today;
    const QDate from = hasFrom ? dateOf(request.from, today, "from", names) : (hasTo ? to : today);
    if (from > to)
        throw CommandError(CommandFailure::Usage, named(names, "from", dayText(from)) + " comes after " +
                                                      named(names, "to", dayText(to), true));
    if (from.daysTo(to) >= longestRangeDays)
        throw CommandError(CommandFailure::Usage, "a range of more than 100 years is not reported");
    return {from, to};
}

Period periodOfDays(QDate first, QDate last) {
    return {first.startOfDay().toSecsSinceEpoch(), last.addDays(1).startOfDay().toSecsSinceEpoch()};
}

ReportResult makeReport(const SessionReader& read, const DayRangeRequest& days, const QString& by,
                        QDate today, std::int64_t now) {
    const ReportBy grouping = reportByOf(by);
    const DaySpan span = daySpanOf(days, today);
    std::vector<ReportBucket> buckets;
    if (grouping == ReportBy::Project) {
        buckets.push_back({"", periodOfDays(span.first, span.last)});
    } else {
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
    const std::vector<std::string> names = shortNames(sessions);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!sessionInPeriod(sessions[i], log.period, now)) continue;
        log.sessions.push_back(sessions[i]);
        log.names.push_back(names[i]);
    }
    return log;
}

} // namespace orvanta
