#pragma once
// A table's bar of shares: a bar as long as the row's share of the column's width, in the highlight
// colour. The model gives the share in barRole.

#include <QStyledItemDelegate>

namespace orvanta {

// A bar's length, as a share of the whole from 0 to 1.
inline constexpr int barRole = Qt::UserRole;

class ShareBar : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace orvanta
