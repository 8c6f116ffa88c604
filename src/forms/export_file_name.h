#pragma once
// The name of the history's export file: the one offered, and the suffix that a name typed without one
// is given.

#include <QDate>
#include <QString>

namespace orvanta {

// What the export offers: "orvanta-history-<today as YYYY-MM-DD>.csv" in the user's home folder.
QString suggestedExportFile(QDate today);

// The file the export writes for the name the user gave: `path` with ".csv" added when its last part has
// no suffix, else `path` itself. A suffix is a dot after the name's leading dots, so ".notes" has none and
// "notes." has one, if empty; a folder's dots do not count.
QString exportFileOf(const QString& path);

} // namespace orvanta
