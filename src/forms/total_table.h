#pragma once
// The history window's totals of a period: the seconds per project, most first, each with its share of
// the period's total, in hours, in decimal hours, in percent and as a bar (see ShareBar).

#include <QAbstractTableModel>
#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

class TotalTable : public QAbstractTableModel {
public:
    enum Column { Project, Hours, DecimalHours, Share, Bar, Columns };
    struct Total {
        std::string title; // bytes
        std::int64_t seconds = 0;
    };
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `totals`, each a share of `sum`, their numbers as `locale` writes them. The same projects in
    // the same order are shown again in place: the selection and the scrolling stay.
    void show(std::vector<Total> totals, std::int64_t sum, const QLocale& locale);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Total> totals_;
    std::int64_t sum_ = 0;
    QLocale locale_;
};

} // namespace orvanta
