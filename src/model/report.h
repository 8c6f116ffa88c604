#pragma once
// The report of hours: the seconds the journal's sessions spent on each project, within each of a row
// of periods (a whole range, or its days, weeks or months).

#include "model/journal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

enum class ReportBy { Project, Day, Week, Month };

// "project", "day", "week", "month"; and back, none for any other name.
std::string_view reportByName(ReportBy by);
std::optional<ReportBy> reportByNamed(std::string_view name);

// One period of the report and the label its rows carry: "2026-12-14", "2026-W51", "2026-12"; for a
// report by project the one period of the whole range, its label unused.
struct ReportBucket {
    std::string label;
    Period period;
};

struct ReportRow {
    std::string label;
    std::string title; // bytes
    std::int64_t seconds = 0;

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// For each bucket in order, one row per project title that spent seconds in it (secondsWithin, a running
// session's span ending at `now`), in byte order of the titles; titles with no seconds there have no row.
std::vector<ReportRow> report(const std::vector<Session>& sessions, const std::vector<ReportBucket>& buckets,
                              std::int64_t now);

// The seconds of each period of the rows: one per run of rows with the same label, in their order.
// Periods without seconds have no rows, so no total here either.
struct PeriodTotal {
    std::string label;
    std::int64_t seconds = 0;

    friend bool operator==(const PeriodTotal&, const PeriodTotal&) = default;
};
std::vector<PeriodTotal> periodTotals(const std::vector<ReportRow>& rows);

} // namespace orvanta
