#pragma once
// Durations and their texts: the estimate typed by the user, the clock text, the share of the estimate
// used, the two info lines about the selected project, and the texts of a moment.

#include "model/clock.h"
#include "model/project.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

// Sets a new record's title (as typed) and its estimate from "hh:mm" or plain minutes. Raises
// ConvertError "'<part>' is not a valid integer value" for a part that is not an integer (the hours
// part is converted first), and for an estimate beyond the 32-bit range of seconds, naming the trimmed
// estimate; `allocated` then keeps its value.
void initProject(projectDef& record, std::string_view title, std::string_view estimate);

// "%2d:%2.2d:%2.2d" of hours, minutes and seconds: " 1:30:00", "100:00:00", " 0:00:-01".
std::string formatSecs(std::int32_t seconds);

// used × 100 / allocated rounded down, as decimal text; `allocated` must be at least 1.
std::string percentUsed(std::int32_t used, std::int32_t allocated);

// The info lines of the selected row (-1 for none): "No project selected." or the title, and the usage
// line, e.g. "Used 15% of 10:00:00 allocated in 3 sessions.".
std::string titleLine(const Projects& projects, int selectedRow);
std::string usageLine(const Projects& projects, int selectedRow);

// The user's regional forms of a moment.
class MomentTexts {
public:
    virtual ~MomentTexts() = default;
    virtual std::string dateText(const LocalDateTime& moment) const = 0; // the short date form
    virtual std::string timeText(const LocalDateTime& moment) const = 0; // the long time form
};

// One fixed form, the same everywhere: "2026-12-16" and "09:05:07".
class IsoMomentTexts : public MomentTexts {
public:
    std::string dateText(const LocalDateTime& moment) const override;
    std::string timeText(const LocalDateTime& moment) const override;
};

// The date, and unless the time of day is exactly midnight (to the second), a blank and the time.
std::string dateTimeText(const MomentTexts& texts, const LocalDateTime& moment);

} // namespace orvanta
