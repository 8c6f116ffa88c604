/*
 * Keeps a copy of one period's totals and answers the view from it. show() swaps in rows, sum and
 * locale together and tells the view either to reset or to repaint; data() works out shares and
 * texts on request, so nothing derived is stored.
 */
#include "forms/total_table.h"

#include "forms/history_texts.h"
#include "forms/share_bar.h"
#include "model/history_export.h"

#include <algorithm>

namespace orvanta {

void TotalTable::show(std::vector<Total> totals, std::int64_t sum, const QLocale& locale) {
    // Titles alone decide, in order, so changed seconds keep the rows. This form of equal compares
    // the lengths too: an added project is a difference.
    const bool sameRows = std::equal(totals.begin(), totals.end(), totals_.begin(), totals_.end(),
                                     [](const Total& a, const Total& b) { return a.title == b.title; });
    // A reset must be announced before totals_ changes.
    if (!sameRows) beginResetModel();
    totals_ = std::move(totals);
    sum_ = sum;
    locale_ = locale;
    if (!sameRows)
        endResetModel();
    else if (!totals_.empty())
        emit dataChanged(index(0, 0), index(rowCount({}) - 1, Columns - 1));
}

int TotalTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(totals_.size());
}

int TotalTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant TotalTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // The bar's column has no name: it is no text and the copy leaves it out.
    static const char* const names[Columns] = {"Project", "Hours", "Decimal hours", "Share", ""};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Columns)
        return {};
    return QString::fromLatin1(names[section]);
}

QVariant TotalTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Total& t = totals_.at(static_cast<std::size_t>(index.row()));
    // 1800 of 7200 seconds give 0.25 for the bar and 25.0 in the percent text; a sum of 0 gives 0
    // without dividing.
    const double share = sum_ > 0 ? static_cast<double>(t.seconds) / static_cast<double>(sum_) : 0.0;
    if (role == barRole) return share;
    if (role == Qt::TextAlignmentRole && index.column() != Project)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Project:
        return titleText(t.title);
    case Hours:
        return QString::fromStdString(hoursMinutes(t.seconds));
    case DecimalHours:
        return decimalText(locale_, hundredthsOfHours(t.seconds));
    case Share:
        return locale_.toString(share * 100, 'f', 1) + locale_.percent();
    }
    return {};
}

} // namespace orvanta
