#pragma once
// How the history window and its tables write a session's moments, a project's title and hours.

#include "model/clock.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>

namespace orvanta {

// The moment's local date and time by the offset stored with it.
QDateTime localOf(const Instant& moment);

// A title's bytes as the window shows them.
QString titleText(const std::string& bytes);

// Hundredths as a number with two decimals, as `locale` writes it.
QString decimalText(const QLocale& locale, std::int64_t hundredths);

} // namespace orvanta
