#pragma once
// The history as text for other programs: the sessions of a period as CSV (RFC 4180, UTF-8), and a
// table as tab-separated lines for the clipboard. Also the small texts both the CSV and the history
// window use: durations, decimal hours and local times.

#include "model/journal.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// "2026-12-16 10:10:00": the moment's local time, by the offset stored with it.
std::string localTimeText(const Instant& moment);

// "1:05:07" (hours, minutes, seconds) and "1:05" (hours and whole minutes); hours are not limited to a
// day. Negative durations count as none.
std::string hoursMinutesSeconds(std::int64_t seconds);
std::string hoursMinutes(std::int64_t seconds);
// Hundredths of an hour, rounded to the nearest: 4500 seconds are 125. Negative durations count as none.
std::int64_t hundredthsOfHours(std::int64_t seconds);
// "1.25": decimal hours with two decimals and a full stop.
std::string decimalHours(std::int64_t seconds);

// True when the session belongs to `period`: it starts within it, or it starts before and its span
// (a running session's span ends at `now`) reaches into it.
bool sessionInPeriod(const Session& session, const Period& period, std::int64_t now);

// One field of a CSV record: quoted, with each quote doubled, when it holds a quote, a comma, CR or LF.
std::string csvField(std::string_view text);

// The CSV file of the sessions in `period`, in the order given, `names` their short names
// (session_names.h) in the same order: a header row
//   Project,Start (UTC),End (UTC),Start (local),End (local),Seconds,Hours,Seconds (whole session),Session
// then one record per session, every line ending in CR LF. Seconds and Hours count the part of the
// session within the period (secondsWithin), what the totals add up; Seconds (whole session) all of its
// seconds, which differ where the session crosses the period's edge. A running session has empty end
// fields and its seconds so far. Session is the name the commands take for it (empty where `names` has
// none). Each column keeps the place it had when it came: new ones go at the end.
std::string sessionsCsv(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                        const Period& period, std::int64_t now);

// The name the export offers for the days from `first` to `last`, both included: "orvanta-2026-W51.csv"
// for an ISO week (Monday to Sunday, named by its ISO year), "orvanta-2026-12.csv" for a calendar month,
// "orvanta-2026-12-09.csv" for one day and "orvanta-2026-12-01--2026-12-09.csv" for any other range.
std::string exportFileName(std::chrono::year_month_day first, std::chrono::year_month_day last);

// A table as tab-separated text: cells separated by TAB, each row ending in LF; a TAB, CR or LF in a
// cell becomes a blank.
std::string tabSeparated(const std::vector<std::vector<std::string>>& rows);

} // namespace orvanta
