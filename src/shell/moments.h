#pragma once
// Moments as people type them on the command line, in local time.

#include <QString>

#include <cstdint>

namespace orvanta {

// A MOMENT: "HH:MM" (today), "yesterday HH:MM", "YYYY-MM-DD HH:MM", "-20m" or "-1h30m" (before `now`),
// and the exact form that momentText() writes. `now` and the result are UTC seconds. In the hour that a
// clock change repeats, the first of the two is taken. CommandError (Usage) with a one-line reason for
// anything else, and for a day or a time that does not exist.
std::int64_t momentOf(const QString& text, std::int64_t now);

// The exact form of a moment, "2026-12-18T09:30:00+01:00", which momentOf reads back to the same second:
// what the command line sends the running copy, so that "-20m" means the same second on both sides.
QString momentText(std::int64_t utc);

} // namespace orvanta
