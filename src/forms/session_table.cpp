/*
 * Feeds a table view with logged sessions, one per row. Each call of show replaces the sessions
 * together with the locale, period and present moment they are read by, and tells the view what
 * changed. The texts are not stored: data builds each one from that state when the view asks, so a
 * running session moves on only with the next show.
 */
#include "forms/session_table.h"

#include "forms/history_texts.h"
#include "model/history_export.h"

#include <QStringList>

#include <algorithm>

namespace orvanta {

void SessionTable::show(std::vector<Session> sessions, const QLocale& locale, const Period& period,
                        std::int64_t now) {
    // Same names in the same order; a differing length also counts as different. Only then can the
    // view keep its selection and scroll position, which a reset drops.
    const bool sameRows = std::equal(sessions.begin(), sessions.end(), sessions_.begin(), sessions_.end(),
                                     [](const Session& a, const Session& b) { return a.name == b.name; });
    if (!sameRows) beginResetModel();
    sessions_ = std::move(sessions);
    locale_ = locale;
    period_ = period;
    now_ = now;
    // With no rows there is no last index to name, so an empty list that stays empty signals
    // nothing.
    if (!sameRows)
        endResetModel();
    else if (!sessions_.empty())
        emit dataChanged(index(0, 0), index(rowCount({}) - 1, Columns - 1));
}

QString SessionTable::duration(const Session& s) const {
    QString text = QString::fromStdString(hoursMinutesSeconds(s.seconds));
    // A running session is taken to reach up to now_. One of an hour that began 30 minutes before
    // period_.from gets its whole hour, then the 30 minutes inside the period in brackets.
    const std::int64_t end = s.end ? s.end->utc : now_;
    if (s.start.utc < period_.from || end > period_.to)
        text += QStringLiteral(" (%1 in this period)")
                    .arg(QString::fromStdString(hoursMinutesSeconds(secondsWithin(s, period_, now_))));
    return text;
}

int SessionTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(sessions_.size());
}

int SessionTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant SessionTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order must match the column values that data switches on.
    static const char* const names[Columns] = {"Date", "Start", "End", "Duration", "Project", "Note"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Columns)
        return {};
    return QString::fromLatin1(names[section]);
}

QVariant SessionTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Session& s = sessions_.at(static_cast<std::size_t>(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == Duration)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const QDateTime start = localOf(s.start);
    switch (index.column()) {
    case Date:
        return locale_.toString(start.date(), QLocale::ShortFormat);
    case Start:
        return locale_.toString(start.time(), QLocale::ShortFormat);
    case End: {
        if (!s.end) return QStringLiteral("running");
        const QDateTime end = localOf(*s.end);
        const QString time = locale_.toString(end.time(), QLocale::ShortFormat);
        // The end carries its own date only when it falls on another day than the start, as after
        // midnight.
        if (end.date() == start.date()) return time;
        return locale_.toString(end.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
    }
    case Duration:
        return duration(s);
    case Project:
        return titleText(s.title);
    case Note: {
        QStringList notes;
        if (s.cut) notes << QStringLiteral("cut off");
        if (s.mended) notes << QStringLiteral("mended");
        return notes.join(QStringLiteral(", "));
    }
    }
    return {};
}

} // namespace orvanta
