#pragma once
// The history window's sessions of a period, one a row: date, start, end, duration, project and a note.

#include "model/journal.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <vector>

namespace orvanta {

class SessionTable : public QAbstractTableModel {
public:
    enum Column { Date, Start, End, Duration, Project, Note, Columns };
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `sessions`, their times as `locale` writes them.
    void show(std::vector<Session> sessions, const QLocale& locale);
    const std::vector<Session>& sessions() const { return sessions_; }

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Session> sessions_;
    QLocale locale_;
};

} // namespace orvanta
