/*
 * Paints the cell as the base delegate would, then lays a filled bar over it whose length comes
 * from the model's barRole.
 */
#include "forms/share_bar.h"

#include <QPainter>

#include <algorithm>

namespace orvanta {

void ShareBar::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Without a barRole value this reads 0.0, and no bar is drawn.
    const double share = std::clamp(index.data(barRole).toDouble(), 0.0, 1.0);
    QRect bar = option.rect.adjusted(2, 3, -2, -3);
    bar.setWidth(static_cast<int>(bar.width() * share));
    if (bar.width() <= 0) return;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(bar, option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
}

} // namespace orvanta
