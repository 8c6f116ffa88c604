#pragma once
// The read commands' answers from the journal's sessions: the report of hours and the log, over whole
// local days that the caller names.

#include "shell/commands.h"

#include <QDate>

#include <functional>
#include <vector>

namespace orvanta {

// The days a request names, seen on `today`. A DATE is "YYYY-MM-DD", "today", "yesterday", a weekday
// ("monday": the last one, today on a Monday), "this-week", "last-week", "this-month", "last-month", an
// ISO week ("2026-W51", Monday to Sunday) or a month ("2026-12"), the words in any case. A week or a month
// starts at its first day as `from`, and ends at its last as `to`. Neither given: today; `to` alone: the
// day, week or month it names; `from` alone: from then to today. CommandError (Usage) for anything else,
// a day, week or month that does not exist, a `from` after `to`, or a range of more than 100 years. Its
// message names the days as the caller gave them: the arguments of a call ("the argument from"), or the
// command line's options ("--from").
struct DaySpan {
    QDate first;
    QDate last;
};
enum class DayNames { Arguments, Options };
DaySpan daySpanOf(const DayRangeRequest& request, QDate today, DayNames names = DayNames::Arguments);

// [the local midnight that starts `first`, the one that ends `last`) in UTC seconds.
Period periodOfDays(QDate first, QDate last);

// Reads the sessions as History::sessions() gives them. The journal files it could not read go into the
// result's `unreadable` by the caller (History::unreadable()).
using SessionReader = std::function<std::vector<Session>()>;

// `by`: "project", "day", "week" (ISO weeks, "2026-W51") or "month" ("2026-12"); CommandError (Usage)
// for anything else. The days and `by` are checked before `read` is called, so a bad request reads no
// journal. `now` ends a running session.
ReportResult makeReport(const SessionReader& read, const DayRangeRequest& days, const QString& by,
                        QDate today, std::int64_t now);
LogResult makeLog(const SessionReader& read, const DayRangeRequest& days, QDate today, std::int64_t now);

} // namespace orvanta
