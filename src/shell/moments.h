#pragma once
// Moments as people type them on the command line, in local time.

#include "model/clock.h"

#include <QString>

#include <cstdint>

namespace orvanta {

// A MOMENT: "HH:MM" (today), "yesterday HH:MM", "YYYY-MM-DD HH:MM", "-20m", "-2h" or "-1h30m" (before
// `now`, to the second), and the exact form that momentText() writes. `now` and the result are UTC
// seconds; the local time is the process's time zone, or `zone`'s. In the hour that a clock change
// repeats, the first of the two is taken, as the history window takes it (instantOfLocal). CommandError
// (Usage) with a one-line reason for anything else, and for a day or a time that does not exist, also a
// time in the hour that a clock change skips.
std::int64_t momentOf(const QString& text, std::int64_t now);
std::int64_t momentOf(const QString& text, std::int64_t now, const Clock& zone);

// The exact form of a moment, "2026-12-18T09:30:00+01:00", with the local offset at that moment, which
// momentOf reads back to the same second: what the command line sends the running copy, so that "-20m"
// means the same second on both sides.
QString momentText(std::int64_t utc);
QString momentText(std::int64_t utc, const Clock& zone);

// The lines of a command's help that say what a MOMENT is, each ended by a line end.
QString momentHelpText();

// Why there is no day `day` in month `month` of `year` ("2026-02 has days 01 to 28"), or empty when
// there is one.
QString dayRefusal(int year, int month, int day);

} // namespace orvanta
