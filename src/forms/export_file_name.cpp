#include "forms/export_file_name.h"

#include <QDir>

namespace orvanta {

namespace {

bool hasSuffix(const QString& path) {
    QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    while (name.startsWith(QLatin1Char('.'))) name = name.mid(1);
    return name.contains(QLatin1Char('.'));
}

} // namespace

QString suggestedExportFile(QDate today) {
    return QDir::homePath() + QStringLiteral("/orvanta-history-") + today.toString(Qt::ISODate) +
           QStringLiteral(".csv");
}

QString exportFileOf(const QString& path) {
    return hasSuffix(path) ? path : path + QStringLiteral(".csv");
}

} // namespace orvanta
