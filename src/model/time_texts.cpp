/*
 * Turns typed estimates into seconds, and seconds and moments into the texts shown to the user.
 * Estimates are added up in 64 bits and checked before they are stored in 32. The lines about a
 * project first check the row, then build on formatSecs() and percentUsed(); a moment's text
 * leaves its date and time forms to the MomentTexts passed in.
 */
#include "model/time_texts.h"

#include "model/errors.h"
#include "model/int_conversion.h"

#include <cstdio>
#include <limits>

namespace orvanta {

namespace {

// The first `count` characters of UTF-8 text, each with its continuation bytes.
std::string_view firstCharacters(std::string_view text, int count) {
    std::size_t end = 0;
    for (int n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

} // namespace

void initProject(projectDef& record, std::string_view title, std::string_view estimate) {
    // The title is set before the estimate is read, so a ConvertError leaves the new title beside
    // the old allocated value.
    record.title = std::string(title);
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    const auto colon = estimate.find(':');
    if (colon == std::string_view::npos) {
        const std::string_view part = trim(estimate);
        // An empty estimate without a colon means 0 minutes and never reaches strToInt().
        if (!part.empty()) minutes = strToInt(part);
    } else {
        hours = strToInt(trim(estimate.substr(0, colon)));
        // The cut comes before the trim, so blanks after the colon count among the four
        // characters.
        minutes = strToInt(trim(firstCharacters(estimate.substr(colon + 1), 4)));
    }
    // "1:30" gives 30 * 60 + 1 * 3600 = 5400 seconds, as does a plain "90".
    const std::int64_t seconds = minutes * 60 + hours * 3600;
    if (seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max())
        throw ConvertError("'" + std::string(trim(estimate)) + "' is not a valid integer value");
    record.allocated = static_cast<std::int32_t>(seconds);
}

std::string formatSecs(std::int32_t seconds) {
    char text[32];
    // 3725 seconds give 1, 62 % 60 = 2 and 5: " 1:02:05".
    std::snprintf(text, sizeof text, "%2d:%2.2d:%2.2d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

std::string percentUsed(std::int32_t used, std::int32_t allocated) {
    const std::int64_t product = std::int64_t{used} * 100;
    std::int64_t quotient = product / allocated;
    // Division truncates toward zero: -1 of 3 gives -100 / 3 = -33 with a remainder, lowered to
    // -34.
    if (product % allocated != 0 && product < 0) --quotient; // round toward minus infinity
    return std::to_string(quotient);
}

namespace {
bool holdsRow(const Projects& projects, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < projects.size();
}
} // namespace

std::string titleLine(const Projects& projects, int selectedRow) {
    return holdsRow(projects, selectedRow) ? projects[static_cast<std::size_t>(selectedRow)].title
                                           : "No project selected.";
}

std::string usageLine(const Projects& projects, int selectedRow) {
    if (!holdsRow(projects, selectedRow)) return "";
    const projectDef& r = projects[static_cast<std::size_t>(selectedRow)];
    // An estimate below 1 second takes the form without a share, which also keeps zero out of
    // percentUsed()'s division.
    std::string line = r.allocated < 1 ? "Used " + formatSecs(r.used)
                                       : "Used " + percentUsed(r.used, r.allocated) + "% of " +
                                             formatSecs(r.allocated) + " allocated";
    return line + " in " + std::to_string(r.sessions) + " sessions.";
}

std::string dateTimeText(const MomentTexts& texts, const LocalDateTime& moment) {
    std::string text = texts.dateText(moment);
    if (moment.hour != 0 || moment.minute != 0 || moment.second != 0) text += " " + texts.timeText(moment);
    return text;
}

std::string IsoMomentTexts::dateText(const LocalDateTime& t) const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
}

std::string IsoMomentTexts::timeText(const LocalDateTime& t) const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

} // namespace orvanta
