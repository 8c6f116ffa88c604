#pragma once
// The main window's project list: a view of the project table itself, row i showing entry i, with the
// running session's row marked. Nothing is copied per row: a title becomes text only while its row is
// drawn or asked for.

#include "model/project.h"

#include <QAbstractListModel>
#include <QListView>

namespace orvanta {

// The project table as a list of rows. The table is the window's; the model is told when it changes.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ProjectListModel(const Projects& projects, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The table changed as a whole (loaded, a row deleted).
    void tableReset();
    // A row was added at the end of the table.
    void rowAppended();
    // The row of the running session, shown after "(Active) "; -1 for none.
    void setActiveRow(int row);

private:
    const Projects& projects_;
    int shownRows_ = 0; // the rows the view knows of
    int activeRow_ = -1;
};

// A list whose selection the user can move but never clear (Ctrl+click would in Qt), in rows of 13 pixels.
class ProjectList : public QListView {
    Q_OBJECT
public:
    explicit ProjectList(QWidget* parent = nullptr);

    int count() const { return model() ? model()->rowCount() : 0; }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace orvanta
