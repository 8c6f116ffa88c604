#pragma once
// The history window's sessions of a period, one a row: date, start, end, duration, project and a note.

#include "model/journal.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <cstdint>
#include <vector>

namespace orvanta {

class SessionTable : public QAbstractTableModel {
public:
    enum Column { Date, Start, End, Duration, Project, Note, Columns };
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `sessions` of `period`, their times as `locale` writes them; a running session's span ends
    // at `now`. A session that reaches beyond the period shows its seconds within it beside its own.
    // The same sessions in the same order are shown again in place: the selection and the scrolling stay.
    void show(std::vector<Session> sessions, const QLocale& locale, const Period& period, std::int64_t now);
    const std::vector<Session>& sessions() const { return sessions_; }

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString duration(const Session& s) const;

    std::vector<Session> sessions_;
    QLocale locale_;
    Period period_;
    std::int64_t now_ = 0;
};

} // namespace orvanta
