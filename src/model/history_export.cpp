/*
 * Turns sessions and tables into text for other programs and chooses the export's file name. Small
 * formatters for durations, local times and single CSV fields feed sessionsCsv, which asks
 * sessionInPeriod whether a session counts and secondsWithin how much of it does. The functions
 * keep no state and read no clock: `now` comes from the caller, so one value holds for a whole
 * export.
 */
#include "model/history_export.h"

#include "model/title_text.h"

#include <chrono>
#include <cstdio>

namespace orvanta {

namespace {

// Parts are cut, not rounded: 3599 seconds give "0:59:59" with seconds and "0:59" without.
std::string hoursAndParts(std::int64_t seconds, bool withSeconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    return text;
}

void putCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

} // namespace

std::string localTimeText(const Instant& moment) {
    using namespace std::chrono;
    // The offset is added before the split into date and time, so the sys_seconds value here holds
    // local time, not UTC. No time zone of the machine is consulted.
    const sys_seconds local{seconds{moment.utc + moment.offset}};
    // floor rounds towards the past, so a moment before 1970 still gets its own day and a time of
    // day that is not negative.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string hoursMinutesSeconds(std::int64_t seconds) {
    return hoursAndParts(seconds, true);
}

std::string hoursMinutes(std::int64_t seconds) {
    return hoursAndParts(seconds, false);
}

std::int64_t hundredthsOfHours(std::int64_t seconds) {
    // Adding 1800, half the divisor, rounds to nearest: 17 seconds give 3500 / 3600 = 0, 18 give
    // 3600 / 3600 = 1.
    return seconds <= 0 ? 0 : (seconds * 100 + 1800) / 3600;
}

std::string decimalHours(std::int64_t seconds) {
    const std::int64_t hundredths = hundredthsOfHours(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

bool sessionInPeriod(const Session& session, const Period& period, std::int64_t now) {
    const std::int64_t start = session.start.utc;
    const std::int64_t end = session.end ? session.end->utc : now;
    // A session that starts inside counts even when it has no length, while one that started
    // earlier and ended exactly at `from` does not.
    if (start >= period.from) return start < period.to;
    return end > period.from;
}

std::string csvField(std::string_view text) {
    if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string sessionsCsv(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                        const Period& period, std::int64_t now) {
    std::string out;
    putCsvRecord(out, {"Project", "Start (UTC)", "End (UTC)", "Start (local)", "End (local)", "Seconds",
                       "Hours", "Seconds (whole session)", "Session"});
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const Session& s = sessions[i];
        // `i` counts skipped sessions too, which keeps it in step with `names`.
        if (!sessionInPeriod(s, period, now)) continue;
        const std::int64_t seconds = secondsWithin(s, period, now);
        putCsvRecord(out, {titleAsUtf8(s.title), isoUtc(s.start.utc), s.end ? isoUtc(s.end->utc) : "",
                           localTimeText(s.start), s.end ? localTimeText(*s.end) : "",
                           std::to_string(seconds), decimalHours(seconds), std::to_string(s.seconds),
                           i < names.size() ? titleAsUtf8(names[i]) : ""});
    }
    return out;
}

std::string exportFileName(std::chrono::year_month_day first, std::chrono::year_month_day last) {
    using namespace std::chrono;
    const auto dayText = [](const year_month_day& day) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        return std::string(text);
    };
    const sys_days from{first}, to{last};
    char label[48];
    if (from == to) return "orvanta-" + dayText(first) + ".csv";
    // Only a full Monday to Sunday span gets the week form; seven days from another weekday fall
    // through to the range form.
    if (weekday{from} == Monday && to - from == days{6}) {
        // An ISO week belongs to the year of its Thursday, and counts from that year's first Thursday.
        const year_month_day thursday{from + days{3}};
        const sys_days firstThursday{thursday.year() / January / Thursday[1]};
        // For 2026-12-14 to 2026-12-20 the Thursday is 2026-12-17, 350 days after 2026-01-01, the
        // first one: 350 / 7 + 1 = 51.
        const auto week = (sys_days{thursday} - firstThursday).count() / 7 + 1;
        std::snprintf(label, sizeof label, "%04d-W%02d", static_cast<int>(thursday.year()),
                      static_cast<int>(week));
        return std::string("orvanta-") + label + ".csv";
    }
    // The parameter `last` hides the chrono constant of that name, so the constant needs its full
    // qualification. It gives the month's real end, leap years included.
    if (first.day() == day{1} && last == year_month_day{first.year() / first.month() / std::chrono::last}) {
        std::snprintf(label, sizeof label, "%04d-%02u", static_cast<int>(first.year()),
                      static_cast<unsigned>(first.month()));
        return std::string("orvanta-") + label + ".csv";
    }
    return "orvanta-" + dayText(first) + "--" + dayText(last) + ".csv";
}

std::string tabSeparated(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += '\t';
            // One blank replaces one character, so a CR LF pair leaves two blanks.
            for (const char c : row[i]) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
        out += '\n';
    }
    return out;
}

} // namespace orvanta
