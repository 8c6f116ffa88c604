/*
 * Adds up session time into rows, one bucket after the other, and folds neighbouring rows into one
 * total per period. The rows that report returns are already grouped by bucket, and periodTotals
 * relies on that grouping instead of sorting or searching. Both name lookups scan the same small
 * table, so a name and its value cannot drift apart.
 */
#include "model/report.h"

#include <map>
#include <string_view>
#include <utility>

namespace orvanta {

namespace {

constexpr std::pair<ReportBy, std::string_view> reportByNames[] = {{ReportBy::Project, "project"},
                                                                   {ReportBy::Day, "day"},
                                                                   {ReportBy::Week, "week"},
                                                                   {ReportBy::Month, "month"}};

} // namespace

std::string_view reportByName(ReportBy by) {
    for (const auto& [known, name] : reportByNames)
        if (known == by) return name;
    // Reached only by a value that is not in the table.
    return "project";
}

std::optional<ReportBy> reportByNamed(std::string_view name) {
    for (const auto& [by, known] : reportByNames)
        if (known == name) return by;
    return std::nullopt;
}

std::vector<ReportRow> report(const std::vector<Session>& sessions, const std::vector<ReportBucket>& buckets,
                              std::int64_t now) {
    std::vector<ReportRow> rows;
    // Keyed by the title's bytes: std::string_view compares as unsigned char, so the map's order is the
    // byte order of the titles.
    std::map<std::string_view, std::int64_t> seconds;
    for (const ReportBucket& bucket : buckets) {
        // The map is reused, so without this a title's seconds from the previous bucket would
        // carry over into this one.
        seconds.clear();
        for (const Session& s : sessions) {
            const std::int64_t within = secondsWithin(s, bucket.period, now);
            if (within != 0) seconds[s.title] += within;
        }
        for (const auto& [title, sum] : seconds)
            if (sum > 0) rows.push_back({bucket.label, std::string(title), sum});
    }
    return rows;
}

std::vector<PeriodTotal> periodTotals(const std::vector<ReportRow>& rows) {
    std::vector<PeriodTotal> totals;
    for (const ReportRow& row : rows) {
        // Looks at the last total only: labels A, A, B give two totals, while A, B, A would give
        // three.
        if (totals.empty() || totals.back().label != row.label) totals.push_back({row.label, 0});
        totals.back().seconds += row.seconds;
    }
    return totals;
}

} // namespace orvanta
