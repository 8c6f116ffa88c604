#pragma once
// The history window: the sessions of a chosen period, one by one and as totals per project, with the
// mends made by hand, the export to a CSV file and the copy of a table. A resizable window of its own
// that keeps its size in a small file of the [History] section, keys Width and Height.

#include "forms/history_period.h"
#include "forms/session_dialog.h"
#include "model/history.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace orvanta {

class MessageBoxes;
class SessionTable;
class TotalTable;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // `sizeFile` keeps the window's size between runs; a missing or unreadable file leaves the default.
    HistoryWindow(History& history, MessageBoxes& boxes, std::string sizeFile, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Reads the sessions again and shows the chosen period; for a session started or stopped meanwhile.
    // A change of the period reads them again too.
    void refresh();
    // From now on the window reads the sessions again, while it is shown, when a journal file in
    // `folder` (the data folder) comes, goes or changes, as a file-sync tool brings another machine's.
    void watchJournals(const std::string& folder);
    // How a mend is made: as one change of the table (see ChangeRunner).
    void setChangeRunner(ChangeRunner change) { change_ = std::move(change); }

    // Where the export goes: asks the user, offering `suggested`; empty when the user cancels. The save
    // dialog unless replaced.
    std::function<QString(QWidget* parent, const QString& suggested)> askExportFile;

    // A custom range whose start comes after its end is refused where it is typed: the fields are marked,
    // a note says why, and the period shown stays as it was until the range is one.
    void periodChanged();
    void AddBtnClick();
    void ChangeBtnClick(); // the selected session, when it can be changed
    void DeleteBtnClick(); // the selected session, when it can be deleted, once the user confirms
    // The sessions of the period shown, read again, to the file the user names. A name without any
    // suffix gets ".csv"; a file of that new name is replaced only once the user agrees.
    void ExportBtnClick();
    void CopyBtnClick(); // the table of the current page

    // The period shown.
    const Period& period() const { return period_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The controls, by their object names.
    QComboBox* periodSelect; // in the order of PeriodChoice
    QDateEdit* fromEdt;      // the custom range, shown only for it
    QDateEdit* toEdt;
    QTabWidget* pages; // "Sessions" and "Totals"
    QTableView* sessionsView;
    QTableView* totalsView;
    QPushButton* AddBtn;
    QPushButton* ChangeBtn;
    QPushButton* DeleteBtn;
    QPushButton* ExportBtn;
    QPushButton* CopyBtn;
    QLabel* statusLine;
    QLabel* rangeNote; // why a custom range is refused; hidden while it is none

    void showPeriod();
    // What the watch of the journal files saw: the sessions are read again when a file changed.
    void journalsChanged();
    void watchAgain(); // the folder, when it is there, and each journal file in it
    QStringList journalFiles() const;
    QString journalsState() const;
    void copyTable(const QTableView& view);
    const Session* selectedSession() const;
    void selectSession(const std::string& name);
    void updateButtons();
    // The session's key on the table (Delete, Enter) or a double-click: what the button does, or when
    // the button is greyed for it, the reason in a box.
    void sessionAction(void (HistoryWindow::*handler)(), QPushButton* button);
    void showRangeRefusal(const QString& why);
    // The running session ticks while the window is in view, as the main window's clock does: its
    // duration and the total follow each of its seconds. Nothing ticks while the window is hidden or
    // minimised, nor while the period shown holds no session running here.
    bool inView() const;
    void tickRunning();
    void scheduleTick();
    void restoreSize();
    void storeSize() const;
    std::function<void()> guarded(void (HistoryWindow::*handler)());

    History& history_;
    MessageBoxes& boxes_;
    ChangeRunner change_;
    std::string sizeFile_;
    std::vector<Session> sessions_; // every session, as last read
    std::int64_t readAt_ = 0;       // the wall clock then, UTC seconds
    DayRange days_;
    Period period_;
    SessionTable* sessionTable_;
    TotalTable* totalTable_;
    QAction* changeItem_; // the context menu's twins of ChangeBtn and DeleteBtn
    QAction* deleteItem_;
    QString journalFolder_;                        // watched when set
    QFileSystemWatcher* journalWatcher_ = nullptr; // the folder and each journal file in it
    QTimer* journalSettle_ = nullptr;              // a burst of changes is read once, after it
    QTimer* tick_;                                 // the running session's next second
    QString journalsRead_;                         // the journal files' state when last read
};

} // namespace orvanta
