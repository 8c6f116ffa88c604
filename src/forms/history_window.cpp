/*
 * Shows the sessions of a chosen period as a list and as totals by title, and lets the user mend,
 * copy and export them. periodChanged() reads the journal into sessions_, and showPeriod() filters
 * that copy into both tables. A new period, a finished edit and a settled change on disk lead to
 * the first, while the tick of a running session uses only the second. period_ and readAt_ must be
 * set before showPeriod(), as the filter and the sums go by them. Buttons, menu items, keys and
 * double clicks end in the same handlers.
 */
#include "forms/history_window.h"

#include "forms/export_file_name.h"
#include "forms/history_size.h"
#include "forms/history_texts.h"
#include "forms/message_boxes.h"
#include "forms/session_dialog.h"
#include "forms/session_table.h"
#include "forms/share_bar.h"
#include "forms/total_table.h"
#include "model/errors.h"
#include "model/history_export.h"
#include "model/safe_save.h"
#include "model/session_names.h"
#include "model/title_text.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace orvanta {

namespace {

// How long the journal files stay still before a change to them is read: a sync tool writes in pieces.
constexpr int journalSettleMs = 200;

// The date comes from the history's clock and not from QDate::currentDate(), so the periods go by
// the same clock as readAt_.
QDate today(const Clock& clock) {
    const LocalDateTime now = clock.now();
    return {now.year, now.month, now.day};
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QTableView* tableView(QWidget* parent, const char* name, QAbstractItemModel* model) {
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6); // rows of one line
    view->horizontalHeader()->setStretchLastSection(true);
    // With this policy the view's own actions make up its context menu, in the order they are
    // added.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return view;
}

// An item of a table's context menu that does what `twin` does and is usable when it is.
QAction* menuItem(QTableView* view, QPushButton* twin) {
    auto* action = new QAction(twin->text(), view);
    // click() does nothing on a disabled button, so the item cannot get past a greyed twin.
    QObject::connect(action, &QAction::triggered, twin, &QPushButton::click);
    view->addAction(action);
    return action;
}

} // namespace

// The signals are connected only once the controls are filled, because addItems() already changes
// the combo box's index from -1 to 0. The refresh() at the end then does the first read, for
// "Today".
HistoryWindow::HistoryWindow(History& history, MessageBoxes& boxes, std::string sizeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), boxes_(boxes), sizeFile_(std::move(sizeFile)) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Orvanta History"));
    // ExportBtnClick() calls this and takes an empty answer as a cancelled dialog.
    askExportFile = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export CSV"), suggested,
                                            QStringLiteral("CSV files (*.csv)"));
    };

    periodSelect = new QComboBox(this);
    periodSelect->setObjectName(QStringLiteral("periodSelect"));
    // The items stand in the order of PeriodChoice: periodChanged() casts the index to it, so both
    // must change together.
    periodSelect->addItems({QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("This week"),
                            QStringLiteral("Last week"), QStringLiteral("This month"),
                            QStringLiteral("Last month"), QStringLiteral("Custom range")});
    auto dateEdit = [this](const char* name) {
        auto* e = new QDateEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        // The fields start hidden, and periodChanged() takes a hidden fromEdt as the sign that the
        // custom range has just been chosen.
        e->hide();
        return e;
    };
    fromEdt = dateEdit("fromEdt");
    toEdt = dateEdit("toEdt");
    rangeNote = new QLabel(this);
    rangeNote->setObjectName(QStringLiteral("rangeNote"));
    rangeNote->setTextFormat(Qt::PlainText);
    QPalette warning;
    warning.setColor(QPalette::WindowText, QColor(Qt::red));
    rangeNote->setPalette(warning);
    rangeNote->hide();

    sessionTable_ = new SessionTable(this);
    totalTable_ = new TotalTable(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto* sessionsPage = new QWidget(pages);
    sessionsView = tableView(sessionsPage, "sessionsView", sessionTable_);
    AddBtn = button(sessionsPage, "AddBtn", QStringLiteral("Add…"));
    ChangeBtn = button(sessionsPage, "ChangeBtn", QStringLiteral("Change…"));
    DeleteBtn = button(sessionsPage, "DeleteBtn", QStringLiteral("Delete"));
    totalsView = tableView(pages, "totalsView", totalTable_);
    totalsView->setItemDelegateForColumn(TotalTable::Bar, new ShareBar(totalsView));
    pages->addTab(sessionsPage, QStringLiteral("Sessions"));
    pages->addTab(totalsView, QStringLiteral("Totals"));

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    // The status can name files, and characters in those names must not be taken for markup.
    statusLine->setTextFormat(Qt::PlainText);
    CopyBtn = button(this, "CopyBtn", QStringLiteral("Copy"));
    ExportBtn = button(this, "ExportBtn", QStringLiteral("Export CSV…"));

    auto* periodRow = new QHBoxLayout;
    auto* periodLabel = new QLabel(QStringLiteral("Period:"), this);
    periodLabel->setTextFormat(Qt::PlainText);
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(periodSelect);
    periodRow->addWidget(fromEdt);
    periodRow->addWidget(toEdt);
    periodRow->addWidget(rangeNote);
    periodRow->addStretch();
    auto* mendRow = new QHBoxLayout;
    for (QPushButton* b : {AddBtn, ChangeBtn, DeleteBtn}) mendRow->addWidget(b);
    mendRow->addStretch();
    auto* sessionsLayout = new QVBoxLayout(sessionsPage);
    sessionsLayout->addWidget(sessionsView);
    sessionsLayout->addLayout(mendRow);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(statusLine, 1);
    bottomRow->addWidget(CopyBtn);
    bottomRow->addWidget(ExportBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(periodRow);
    layout->addWidget(pages, 1);
    layout->addLayout(bottomRow);

    // Add needs no selection, so its item is not kept; updateButtons() greys the other two
    // together with their buttons.
    menuItem(sessionsView, AddBtn);
    changeItem_ = menuItem(sessionsView, ChangeBtn);
    deleteItem_ = menuItem(sessionsView, DeleteBtn);
    for (QTableView* view : {sessionsView, totalsView}) {
        auto* separator = new QAction(view);
        separator->setSeparator(true);
        view->addAction(separator);
        menuItem(view, CopyBtn);
        // eventFilter() thereby sees the keys before the table handles them itself.
        view->installEventFilter(this);
    }

    // The signals' arguments are dropped: periodChanged() reads the combo box and both date fields
    // afresh, whichever of them changed.
    connect(periodSelect, &QComboBox::currentIndexChanged, this, guarded(&HistoryWindow::periodChanged));
    connect(fromEdt, &QDateEdit::dateChanged, this, guarded(&HistoryWindow::periodChanged));
    connect(toEdt, &QDateEdit::dateChanged, this, guarded(&HistoryWindow::periodChanged));
    connect(AddBtn, &QPushButton::clicked, this, guarded(&HistoryWindow::AddBtnClick));
    connect(ChangeBtn, &QPushButton::clicked, this, guarded(&HistoryWindow::ChangeBtnClick));
    connect(DeleteBtn, &QPushButton::clicked, this, guarded(&HistoryWindow::DeleteBtnClick));
    connect(ExportBtn, &QPushButton::clicked, this, guarded(&HistoryWindow::ExportBtnClick));
    connect(CopyBtn, &QPushButton::clicked, this, guarded(&HistoryWindow::CopyBtnClick));
    // This goes through sessionAction(), so a double click on a session that may not be changed
    // shows the reason instead of doing nothing.
    connect(sessionsView, &QTableView::doubleClicked, this,
            [this] { sessionAction(&HistoryWindow::ChangeBtnClick, ChangeBtn); });
    // setModel() gives a view a new selection model, so this connection has to come after
    // tableView() has set the model.
    connect(sessionsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindow::updateButtons);

    tick_ = new QTimer(this);
    tick_->setObjectName(QStringLiteral("runningTick"));
    // Each tick ends in showPeriod(), which works out the next wait anew, so delays do not add up
    // as they could with a repeating timer.
    tick_->setSingleShot(true);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this, guarded(&HistoryWindow::tickRunning));

    // minimumSizeHint(), which restoreSize() uses, depends on the layout, so the controls must be
    // in place by now.
    restoreSize();
    refresh();
}

// A window destroyed while it is shown does not reach hideEvent() below, because this class's part
// is gone by the time QWidget's destructor hides it. The size is therefore stored here; a hidden
// window has stored it already.
HistoryWindow::~HistoryWindow() {
    if (isVisible()) storeSize();
}

// An exception must not travel through Qt's signal delivery, so a slot runs its handler inside
// showingErrors(). The returned function holds a bare pointer to the window and must not outlive
// it; the connections ensure this by naming the window as their context.
std::function<void()> HistoryWindow::guarded(void (HistoryWindow::*handler)()) {
    return [this, handler] { showingErrors(boxes_, [this, handler] { (this->*handler)(); }); };
}

void HistoryWindow::refresh() {
    periodChanged();
}

// The first call makes the watcher and its timer; a later one only changes the folder, so no
// signal is connected twice.
void HistoryWindow::watchJournals(const std::string& folder) {
    if (!journalWatcher_) {
        journalWatcher_ = new QFileSystemWatcher(this);
        journalSettle_ = new QTimer(this);
        journalSettle_->setSingleShot(true);
        journalSettle_->setInterval(journalSettleMs);
        // Each signal starts the wait again: changes at 0, 150 and 300 ms lead to one check, at
        // 500 ms.
        const auto settle = [this] { journalSettle_->start(); };
        connect(journalWatcher_, &QFileSystemWatcher::directoryChanged, journalSettle_, settle);
        connect(journalWatcher_, &QFileSystemWatcher::fileChanged, journalSettle_, settle);
        connect(journalSettle_, &QTimer::timeout, this, guarded(&HistoryWindow::journalsChanged));
    }
    journalFolder_ = QFile::decodeName(QByteArray::fromStdString(folder));
    // The former folder's watch has to go first, since watchAgain() adds a folder only when none
    // is watched. Qt warns about an empty list, hence the test.
    if (const QStringList watched = journalWatcher_->files() + journalWatcher_->directories();
        !watched.isEmpty())
        journalWatcher_->removePaths(watched);
    watchAgain();
    // Later changes are compared with this state. The sessions themselves are not read here.
    journalsRead_ = journalsState();
}

// The folder's watch reports files that are added, removed or renamed; a write inside a file is
// reported by the watch on that file, so both kinds are needed.
void HistoryWindow::watchAgain() {
    // A file replaced by another of its name (a sync tool's rename) keeps no watch, nor does a folder
    // removed and made again: each is watched anew.
    if (journalWatcher_->directories().isEmpty() && QFileInfo(journalFolder_).isDir())
        journalWatcher_->addPath(journalFolder_);
    if (const QStringList watched = journalWatcher_->files(); !watched.isEmpty())
        journalWatcher_->removePaths(watched);
    if (const QStringList files = journalFiles(); !files.isEmpty()) journalWatcher_->addPaths(files);
}

// Folders, hidden entries and dangling links of a fitting name are listed too. The sorting by name
// lets journalsState() give equal texts for equal files.
QStringList HistoryWindow::journalFiles() const {
    const QDir folder(journalFolder_);
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("journal-*.tsv")},
                                                QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name))
        paths.append(folder.filePath(name));
    return paths;
}

// Makes a text to compare, without opening a file. The metadata change time tells of a rewrite
// that left both the size and the modification time as they were.
QString HistoryWindow::journalsState() const {
    QString state;
    for (const QString& path : journalFiles()) {
        const QFileInfo file(path);
        state += QStringLiteral("%1 %2 %3 %4\n")
                     .arg(file.fileName())
                     .arg(file.size())
                     .arg(file.lastModified().toMSecsSinceEpoch())
                     .arg(file.metadataChangeTime().toMSecsSinceEpoch());
    }
    return state;
}

void HistoryWindow::journalsChanged() {
    // The watches are renewed even while the window is hidden, or the next change to a replaced
    // file would go unnoticed.
    watchAgain();
    // Another file of the folder saved (the data file each minute) changes no journal. A hidden window
    // is read again when it is opened.
    if (isVisible() && journalsState() != journalsRead_) refresh();
}

// This is the one place that reads the sessions from history_. It also runs when the period stays
// the same, as refresh() is nothing but a call of it.
void HistoryWindow::periodChanged() {
    const auto choice = static_cast<PeriodChoice>(periodSelect->currentIndex());
    const bool custom = choice == PeriodChoice::CustomRange;
    // isHidden() asks about the field itself. isVisible() is also false while the whole window is
    // hidden, so a test by it would overwrite the user's range at a refresh then.
    if (custom && fromEdt->isHidden()) {
        // The range starts as the period shown before it.
        const QSignalBlocker blockFrom(fromEdt), blockTo(toEdt);
        // The blocked signals keep setDate() from calling this method again with only one end of
        // the range set.
        fromEdt->setDate(days_.first.isValid() ? days_.first : today(history_.clock()));
        toEdt->setDate(days_.last.isValid() ? days_.last : today(history_.clock()));
    }
    fromEdt->setVisible(custom);
    toEdt->setVisible(custom);
    // As the command line refuses --from after --to.
    const bool reversed = custom && fromEdt->date() > toEdt->date();
    showRangeRefusal(reversed ? QStringLiteral("The start, %1, comes after the end, %2.")
                                    .arg(locale().toString(fromEdt->date(), QLocale::ShortFormat),
                                         locale().toString(toEdt->date(), QLocale::ShortFormat))
                              : QString());
    // A reversed range leaves days_ and period_ at the last good period, which the tables go on
    // showing. It must not reach daysOf(), which would silently swap the ends.
    if (!reversed) {
        days_ = daysOf(choice, today(history_.clock()), locale(), fromEdt->date(), toEdt->date());
        period_ = periodOf(days_);
    }
    // Read afresh: another machine's journal may have come meanwhile.
    if (journalWatcher_) {
        // The state is noted before the sessions are read. A write that falls between the two then
        // shows as a difference and causes another read; in the other order it would be missed.
        watchAgain();
        journalsRead_ = journalsState();
    }
    // The whole journal is kept, not just the period, because the export needs all sessions to
    // tell their short names apart.
    sessions_ = history_.sessions();
    readAt_ = history_.clock().utcNow();
    showPeriod();
    // Room for a duration with its part in the period, as far as the rows in view tell; a column the
    // user widened stays as wide.
    const int wanted =
        static_cast<QAbstractItemView*>(sessionsView)->sizeHintForColumn(SessionTable::Duration);
    // The cast above is needed because QTableView makes sizeHintForColumn() protected, while it is
    // public in QAbstractItemView.
    if (wanted > sessionsView->columnWidth(SessionTable::Duration))
        sessionsView->setColumnWidth(SessionTable::Duration, wanted);
}

void HistoryWindow::showPeriod() {
    // The name is copied because the table's sessions, into which the pointer leads, are replaced
    // by show() below.
    const Session* selected = selectedSession();
    const std::string selectedName = selected ? selected->name : std::string();

    std::vector<Session> shown;
    std::vector<TotalTable::Total> totals;
    std::int64_t sum = 0;
    for (const Session& s : sessions_) {
        if (!sessionInPeriod(s, period_, readAt_)) continue;
        shown.push_back(s);
        const std::int64_t seconds = secondsWithin(s, period_, readAt_);
        sum += seconds;
        // Sessions of equal title share one total: two of A with 600 and 1200 seconds and one of B
        // with 3600 give A 1800, B 3600 and a sum of 5400.
        auto total =
            std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.title == s.title; });
        if (total == totals.end()) total = totals.insert(totals.end(), {s.title, 0});
        total->seconds += seconds;
    }
    // Titles with equal time keep the order in which they first appear among the sessions.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    sessionTable_->show(std::move(shown), locale(), period_, readAt_);
    totalTable_->show(std::move(totals), sum, locale());
    // A session that has left the period is not found, and then nothing is selected here.
    if (!selectedName.empty()) selectSession(selectedName);

    QString status =
        QStringLiteral("Total: %1 (%2 hours)")
            .arg(QString::fromStdString(hoursMinutes(sum)), decimalText(locale(), hundredthsOfHours(sum)));
    const std::size_t skipped = history_.skipped().size();
    if (skipped == 1)
        status += QStringLiteral("\n1 damaged line in the journal was skipped.");
    else if (skipped > 1)
        status += QStringLiteral("\n%1 damaged lines in the journal were skipped.").arg(skipped);
    // A journal file that could not be read leaves out sessions: each is named, as the commands name it.
    for (const std::string& file : history_.unreadable())
        status += QStringLiteral("\n") + QString::fromStdString(withFullStop(titleAsUtf8(file)));
    statusLine->setText(status);
    // The same session can stay selected while what history_ refuses about it has changed, so
    // waiting for selectionChanged is not enough.
    updateButtons();
    scheduleTick();
}

// An empty reason clears the note, the tooltips and the red text that an earlier refusal left.
void HistoryWindow::showRangeRefusal(const QString& why) {
    rangeNote->setText(why);
    rangeNote->setVisible(!why.isEmpty());
    for (QDateEdit* edit : {fromEdt, toEdt}) {
        edit->setToolTip(why);
        edit->setAccessibleDescription(why);
        QPalette marked; // none: the window's own
        if (!why.isEmpty()) marked.setColor(QPalette::Text, QColor(Qt::red));
        edit->setPalette(marked);
    }
}

bool HistoryWindow::inView() const {
    // A minimized window still counts as visible to Qt, hence the second test.
    return isVisible() && !isMinimized();
}

// Looks only at the sessions in the table, so a running session outside the period causes no
// ticks.
void HistoryWindow::scheduleTick() {
    if (inView()) {
        for (const Session& s : sessionTable_->sessions()) {
            if (const std::optional<std::int64_t> ms = history_.millisecondsSoFar(s.name)) {
                // At 12,340 ms the wait is 660 ms. On a whole second it is 1000, not 0, so the
                // timer does not fire again at once.
                tick_->start(static_cast<int>(1000 - *ms % 1000)); // at its next whole second
                return;
            }
        }
    }
    tick_->stop();
}

// Besides the timer, showEvent() and changeEvent() call this, so it tests for itself whether the
// window is in view.
void HistoryWindow::tickRunning() {
    if (!inView()) {
        tick_->stop();
        return;
    }
    // Only the running session's seconds move: the journal is not read again.
    bool running = false;
    for (Session& s : sessions_) {
        if (const std::optional<std::int64_t> ms = history_.millisecondsSoFar(s.name)) {
            // Whole seconds, rounded down: 12,340 ms gives 12. The limit is applied before the
            // cast, so a huge count cannot wrap around in 32 bits.
            s.seconds = static_cast<std::int32_t>(
                std::min<std::int64_t>(*ms / 1000, std::numeric_limits<std::int32_t>::max()));
            running = true;
        }
    }
    if (!running) {
        tick_->stop(); // it stopped: the main window reads the window again when it keeps the end
        return;
    }
    // showPeriod() measures by readAt_, so it has to move on together with the seconds.
    readAt_ = history_.clock().utcNow();
    showPeriod();
}

// The view shows the table's rows unsorted by any proxy, so a row number is also the index in
// sessions(). The pointer leads into the table's own list and must not be used after the next
// showPeriod().
const Session* HistoryWindow::selectedSession() const {
    const QModelIndexList rows = sessionsView->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    return &sessionTable_->sessions().at(static_cast<std::size_t>(rows.front().row()));
}

// Finds the row by name, since a session's row can change between two reads.
void HistoryWindow::selectSession(const std::string& name) {
    const auto& sessions = sessionTable_->sessions();
    const auto found =
        std::find_if(sessions.begin(), sessions.end(), [&](const Session& s) { return s.name == name; });
    if (found != sessions.end()) sessionsView->selectRow(static_cast<int>(found - sessions.begin()));
}

void HistoryWindow::updateButtons() {
    const Session* selected = selectedSession();
    const auto offer = [selected](QPushButton* button, QAction* item, const std::string& refusal) {
        const QString why = QString::fromStdString(refusal);
        // Without a selection both reasons are empty, so the buttons are greyed with no tooltip.
        // With one, an empty refusal means the action is allowed.
        button->setEnabled(selected && why.isEmpty());
        item->setEnabled(button->isEnabled());
        // A greyed button says why on its tooltip and to a screen reader.
        button->setToolTip(why);
        button->setAccessibleDescription(why);
    };
    offer(ChangeBtn, changeItem_, selected ? history_.changeRefusal(*selected) : std::string());
    offer(DeleteBtn, deleteItem_, selected ? history_.removalRefusal(*selected) : std::string());
}

// Serves the keys and the double click, which can arrive while the button is greyed. The message
// is then the reason that updateButtons() put in the button's tooltip.
void HistoryWindow::sessionAction(void (HistoryWindow::*handler)(), QPushButton* button) {
    if (!selectedSession()) return;
    if (!button->isEnabled()) {
        boxes_.showMessage(button->toolTip());
        return;
    }
    guarded(handler)();
}

void HistoryWindow::AddBtnClick() {
    SessionDialog dialog(history_, boxes_, nullptr, this, change_);
    // A cancelled dialog leaves the tables as they are, without another read of the journal.
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void HistoryWindow::ChangeBtnClick() {
    const Session* selected = selectedSession();
    // The refusal is asked for again, as the button's state dates from the last showPeriod() or
    // change of selection.
    if (!selected || !history_.changeRefusal(*selected).empty()) return;
    SessionDialog dialog(history_, boxes_, selected, this, change_);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void HistoryWindow::DeleteBtnClick() {
    const Session* selected = selectedSession();
    if (!selected || !history_.removalRefusal(*selected).empty()) return;
    const Session chosen = *selected; // the table may be read again while the box is open
    const QDateTime start = localOf(chosen.start);
    const QString question =
        QStringLiteral("Delete the session of \"%1\" that started %2 at %3?")
            .arg(titleText(chosen.title), locale().toString(start.date(), QLocale::ShortFormat),
                 locale().toString(start.time(), QLocale::ShortFormat));
    // The question is the first step of the change: nothing else changes the table while it is open.
    std::string refusal;
    // The refusal is only noted inside this step; its box opens after the step has ended.
    const auto remove = [&] {
        if (boxes_.confirm(question)) refusal = history_.remove(chosen.name);
    };
    // When change_ is set, it is handed the question and the removal as one step. If it returns
    // false, nothing more is shown or read.
    if (!change_)
        remove();
    else if (!change_(remove))
        return;
    if (!refusal.empty()) boxes_.showMessage(QString::fromStdString(refusal));
    // The journal is read again after a "No" or a refusal as well.
    refresh();
}

void HistoryWindow::ExportBtnClick() {
    // days_ is the last good period, so the name fits what is shown even while the date fields
    // hold a reversed range.
    QString path = askExportFile(this, suggestedExportFile(days_.first, days_.last));
    if (path.isEmpty()) return;
    // A typed "notes" becomes "notes.csv" here, while "notes.txt" stays and skips the question
    // below.
    if (const QString named = exportFileOf(path); named != path) {
        path = named;
        // The save dialog asked about replacing the name as typed, not this one.
        const QFileInfo file(path);
        // exists() is false for a link whose target is gone, so links are tested for separately.
        if ((file.exists() || file.isSymLink()) &&
            !boxes_.confirm(QStringLiteral("\"%1\" already exists. Replace it?").arg(file.fileName())))
            return;
    }
    refresh(); // what is exported is what the window then shows
    // The short names are told apart among all the journal's sessions, as the log's are.
    const std::string csv = sessionsCsv(sessions_, shortNames(sessions_), period_, readAt_);
    // An exception thrown while saving leaves this handler and ends in guarded().
    saveFileSafely(QFile::encodeName(path).toStdString(), [&csv](TextWriter& out) { out.put(csv); });
}

void HistoryWindow::CopyBtnClick() {
    // Page 0 is the sessions' page, by the order of the addTab() calls.
    copyTable(pages->currentIndex() == 0 ? *sessionsView : *totalsView);
}

// Copies every row of the table, not just the selected one, as the texts the model gives for
// display.
void HistoryWindow::copyTable(const QTableView& view) {
    const QAbstractItemModel& model = *view.model();
    std::vector<int> columns; // those with a name; a bar is no text
    for (int c = 0; c < model.columnCount(); ++c)
        if (!model.headerData(c, Qt::Horizontal).toString().isEmpty()) columns.push_back(c);
    // The one row made here takes the column names; the table's rows follow it.
    std::vector<std::vector<std::string>> rows(1);
    for (const int c : columns)
        rows[0].push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
    for (int r = 0; r < model.rowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (const int c : columns) row.push_back(model.index(r, c).data().toString().toStdString());
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(tabSeparated(rows)));
}

// Returning true uses the key up, so the table does not act on it as well.
bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != sessionsView && watched != totalsView))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A table's own copy takes only the current cell, so the key is caught here to copy the whole
    // table.
    if (key->matches(QKeySequence::Copy)) {
        showingErrors(boxes_, [this, watched] { copyTable(*static_cast<QTableView*>(watched)); });
        return true;
    }
    // On a session: Delete deletes it, Enter changes it, as the buttons below do. Enter on the keypad
    // comes with the keypad's modifier.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Only the bare keys count: Shift+Delete passes on to the table, as does Delete with nothing
    // selected.
    if (watched == sessionsView && modifiers == Qt::NoModifier && selectedSession()) {
        if (key->key() == Qt::Key_Delete) {
            sessionAction(&HistoryWindow::DeleteBtnClick, DeleteBtn);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sessionAction(&HistoryWindow::ChangeBtnClick, ChangeBtn);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both the texts and the first day of the week depend on the locale, so the period is worked
    // out anew and not just shown again.
    if (event->type() == QEvent::LocaleChange) showingErrors(boxes_, [this] { periodChanged(); });
    // Brought back from the taskbar, the running session is brought up to date at once.
    if (event->type() == QEvent::WindowStateChange) showingErrors(boxes_, [this] { tickRunning(); });
}

// The tick stops while the window is hidden; tickRunning() brings a running session up to date and
// starts it again.
void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showingErrors(boxes_, [this] { tickRunning(); });
}

void HistoryWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_->stop();
    storeSize();
}

void HistoryWindow::restoreSize() {
    // The window is placed on the screen under the mouse pointer, where the user asked for it.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = this->screen();
    const std::optional<QSize> kept = keptHistorySize(sizeFile_);
    // A kept 3000 by 500 on a screen with 1920 by 1040 available becomes 1920 by 500. With none
    // kept, 740 by 1040 available gives 660 by 480, after 40 pixels are taken off each side.
    const QSize size = screen ? firstHistorySize(kept, screen->availableGeometry().size())
                              : kept.value_or(defaultHistorySize);
    // Applied last, so the controls get the room they need even when the kept size or the screen
    // is smaller.
    resize(size.expandedTo(minimumSizeHint()));
}

// For a maximized or full-screen window the size it returns to is kept; otherwise the next run
// would open an ordinary window as large as the screen.
void HistoryWindow::storeSize() const {
    keepHistorySize(sizeFile_, isMaximized() || isFullScreen() ? normalGeometry().size() : this->size());
}

} // namespace orvanta
