#pragma once
// The name of the history's export file: the one offered, and the suffix that a name typed without one
// is given.

#include <QDate>
#include <QString>

namespace orvanta {

// What the export of the days from `first` to `last` offers: a file in the user's home folder named after
// those days (exportFileName), such as "orvanta-2026-W51.csv".
QString suggestedExportFile(QDate first, QDate last);

// The file the export writes for the name the user gave: `path` with ".csv" added when its last part has
// no suffix, else `path` itself. A suffix is a dot after the name's leading dots, so ".notes" has none and
// "notes." has one, if empty; a folder's dots do not count.
QString exportFileOf(const QString& path);

} // namespace orvanta
