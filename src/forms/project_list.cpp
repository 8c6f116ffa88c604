#include "forms/project_list.h"

#include "model/logging_session.h"
#include "model/title_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace orvanta {

ProjectListModel::ProjectListModel(const Projects& projects, QObject* parent)
    : QAbstractListModel(parent), projects_(projects) {}

int ProjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownRows_ ||
        static_cast<std::size_t>(index.row()) >= projects_.size() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const QString title =
        QString::fromStdString(titleForDisplay(projects_[static_cast<std::size_t>(index.row())].title));
    return index.row() == activeRow_ ? QString::fromLatin1(activePrefix) + title : title;
}

void ProjectListModel::tableReset() {
    beginResetModel();
    shownRows_ = static_cast<int>(projects_.size());
    if (activeRow_ >= shownRows_) activeRow_ = -1;
    endResetModel();
}

void ProjectListModel::rowAppended() {
    const int last = static_cast<int>(projects_.size()) - 1;
    if (last < shownRows_) return tableReset();
    beginInsertRows(QModelIndex(), shownRows_, last);
    shownRows_ = last + 1;
    endInsertRows();
}

void ProjectListModel::setActiveRow(int row) {
    const int before = std::exchange(activeRow_, row);
    for (const int changed : {before, row})
        if (changed >= 0 && changed < shownRows_) emit dataChanged(index(changed), index(changed));
}

namespace {

// Rows of 13 pixels, as the list has always drawn them, as wide as the list: the size needs no font,
// so that the window can be shown before any font is loaded. A row whose text is cut (with "…", as the
// list draws it) shows the whole text as its tooltip.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 13}; }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QStyle* style = view->style();
        // The room for the text, less the margin the style keeps on either side of it.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &row, view).width() - 2 * margin;
        if (row.fontMetrics.horizontalAdvance(row.text) > room)
            QToolTip::showText(event->globalPos(), row.text, view, option.rect);
        else
            QToolTip::hideText();
        return true;
    }
};

} // namespace

ProjectList::ProjectList(QWidget* parent) : QListView(parent) {
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
}

QItemSelectionModel::SelectionFlags ProjectList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    const auto flags = QListView::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
    if (!index.isValid() && (flags & QItemSelectionModel::Clear)) return QItemSelectionModel::NoUpdate;
    return flags;
}

// While no row is selected no row is current either: Qt would make the first row current when the list
// gets the focus, which looks half chosen and makes the first Down skip that row.
void ProjectList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    if (!selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// From no row, End goes to the last row and every other key to the first.
QModelIndex ProjectList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (currentIndex().isValid() || count() == 0) return QListView::moveCursor(action, modifiers);
    return model()->index(action == MoveEnd ? count() - 1 : 0, 0);
}

} // namespace orvanta
