#include "shell/moments.h"

#include "shell/commands.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvanta {

std::int64_t momentOf(const QString& text, std::int64_t now) {
    (void)now;
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid()) moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!moment.isValid())
        throw CommandError(CommandFailure::Usage, "'" + text.toStdString() + "' is not a moment");
    return moment.toSecsSinceEpoch();
}

QString momentText(std::int64_t utc) {
    return QDateTime::fromSecsSinceEpoch(utc)
        .toOffsetFromUtc(QDateTime::fromSecsSinceEpoch(utc).offsetFromUtc())
        .toString(Qt::ISODate);
}

} // namespace orvanta
