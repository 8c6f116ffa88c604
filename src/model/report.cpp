#include "model/report.h"

#include <map>
#include <string_view>

namespace orvanta {

std::vector<ReportRow> report(const std::vector<Session>& sessions, const std::vector<ReportBucket>& buckets,
                              std::int64_t now) {
    std::vector<ReportRow> rows;
    // Keyed by the title's bytes: std::string_view compares as unsigned char, so the map's order is the
    // byte order of the titles.
    std::map<std::string_view, std::int64_t> seconds;
    for (const ReportBucket& bucket : buckets) {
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

} // namespace orvanta
