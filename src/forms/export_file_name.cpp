/*
 * Works on text alone: one half proposes a path for the save dialog, the other completes the path
 * that comes back, and neither looks at the disk.
 */
#include "forms/export_file_name.h"

#include "model/history_export.h"

#include <QDir>

#include <chrono>

namespace orvanta {

namespace {

// Without a slash lastIndexOf() gives -1, so mid() starts at 0 and the whole text is the name.
bool hasSuffix(const QString& path) {
    QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    while (name.startsWith(QLatin1Char('.'))) name = name.mid(1);
    return name.contains(QLatin1Char('.'));
}

} // namespace

QString suggestedExportFile(QDate first, QDate last) {
    const auto civil = [](QDate day) { return std::chrono::year{day.year()} / day.month() / day.day(); };
    return QDir::homePath() + QLatin1Char('/') +
           QString::fromStdString(exportFileName(civil(first), civil(last)));
}

QString exportFileOf(const QString& path) {
    return hasSuffix(path) ? path : path + QStringLiteral(".csv");
}

} // namespace orvanta
