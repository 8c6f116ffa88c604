#include "forms/Orvanta_main.h"

#include "forms/OVConfig.h"
#include "forms/form_style.h"
#include "forms/history_window.h"
#include "forms/message_boxes.h"
#include "forms/newProjectDlgUnit.h"
#include "forms/project_list.h"
#include "model/errors.h"
#include "model/file_kit.h"
#include "model/minute_save.h"
#include "model/title_text.h"
#include "model/window_place.h"
#include "shell/desktop_opener.h"
#include "shell/desktop_parts.h"
#include "shell/global_hotkey.h"
#include "shell/idle_monitor.h"
#include "shell/pictures.h"
#include "shell/tray_icon.h"
#include "shell/window_activation.h"
#include "shell/window_system.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace orvanta {

namespace {

constexpr const char* hotkeyClash = "Unable to assign hotkey, it may clash with another application.";

QString shown(const std::string& bytes) {
    return QString::fromStdString(titleForDisplay(bytes));
}

QToolButton* speedButton(QWidget* parent, const char* name, int left, const char* hint, const char* themeIcon,
                         const char* ownGlyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    place(button, {left, 0, 33, 33});
    button->setIcon(glyph(themeIcon, ownGlyph));
    button->setIconSize(QSize(27, 27));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(QString::fromLatin1(hint));
    button->setAccessibleName(QString::fromLatin1(hint));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

LineLabel* infoLabel(QWidget* parent, const char* name, int top) {
    auto* label = new LineLabel(QString::fromLatin1(name), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont("Liberation Sans", 13));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(label, {8, top, 370, 16}); // to the window's edge, where a longer text is cut
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The main window as a screen reader meets it: a window with the window's title for its name, whose
// controls come in the order they have on the screen, row by row from the side where a line begins,
// whatever order they were made in (which decides how overlapping ones are drawn).
class MainWindowAccessible : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(controls().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> all = controls();
        if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(all[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<QWidget*> all = controls();
        const auto found = std::find(all.begin(), all.end(), child->object());
        return found == all.end() ? -1 : static_cast<int>(found - all.begin());
    }

private:
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> all;
        for (QObject* child : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control && !control->isWindow()) all.push_back(control);
        }
        const bool rightToLeft = widget()->layoutDirection() == Qt::RightToLeft;
        std::stable_sort(all.begin(), all.end(), [rightToLeft](const QWidget* a, const QWidget* b) {
            const QRect p = a->geometry(), q = b->geometry();
            if (p.top() != q.top()) return p.top() < q.top();
            return rightToLeft ? p.right() > q.right() : p.left() < q.left();
        });
        return all;
    }
};

QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(TMainOVForm::staticMetaObject.className()))
        return new MainWindowAccessible(widget);
    // The status bar is a plain widget that places its one panel as a status bar would.
    if (className == QLatin1String("QWidget") && object->objectName() == QLatin1String("StatusBar") &&
        qobject_cast<TMainOVForm*>(object->parent()))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    return nullptr;
}

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

TMainOVForm::TMainOVForm(MainServices services)
    : services_(std::move(services)), session_(projects_, *this, services_.clock, services_.texts),
      history_(projects_, session_, services_.keeper, services_.clock, [this] {
          updateInfoLabels(); // a mend changed a project's time used
          tableChanged();
          emit statusChanged(false);
      }) {
    static const bool accessible = (QAccessible::installFactory(mainWindowAccessible), true);
    (void)accessible;
    setObjectName(QStringLiteral("MainOVForm"));
    setWindowTitle(QStringLiteral("Orvanta"));
    makeFixedDialogFrame(this, 378, 239);
    buildControls();
    buildActions();
    buildTrayMenu();
    services_.hotkey.setHandler(guardedHandler(&TMainOVForm::WMHotkey));
    // The desktop's later answer to a registration.
    services_.hotkey.setChangeHandler([this](bool refused) {
        if (refused) tell(hotkeyClash, false);
        if (configForm_) configForm_->showHotkeyNote();
    });
    connectGuarded(&services_.keeper, &DataKeeper::showRequested, &TMainOVForm::showInFront);
    // Another machine's work, from a shared folder: a change of the table, in its turn.
    connectGuarded(&services_.keeper, &DataKeeper::ledgersChanged, &TMainOVForm::foldLedgers);
    // Queued: the question is asked once the watch has finished its reading.
    connect(
        &services_.idle, &IdleMonitor::cameBack, this,
        [this](const AwaySpan& span) { guarded([&] { awayCameBack(span); }); }, Qt::QueuedConnection);
    services_.keeper.setTell([this](const std::string& text, bool error) { tell(text, error); });
    // A change that waited for its turn has nobody waiting for its answer: what went wrong is told.
    turns_.setFailureHandler([this](const std::exception& e) { reportError(e); });
    turns_.setIdleHandler([this] { postNotices(); });
}

TMainOVForm::~TMainOVForm() = default;

TnewProjectDlg* TMainOVForm::newProjectDlg() {
    if (!newProjectDlg_) newProjectDlg_ = std::make_unique<TnewProjectDlg>(this);
    return newProjectDlg_.get();
}

TConfigForm* TMainOVForm::configForm() {
    if (!configForm_)
        configForm_ = std::make_unique<TConfigForm>(
            settings_, [this] { return services_.idle.unavailable(); }, services_.hotkey, this);
    return configForm_.get();
}

HistoryWindow* TMainOVForm::historyWindow() {
    if (!historyWindow_) {
        historyWindow_ = std::make_unique<HistoryWindow>(history_, services_.boxes,
                                                         services_.keeper.dataFolder() + "/history.ini");
        historyWindow_->watchJournals(services_.keeper.dataFolder()); // a synced folder brings new sessions
        // A mend that comes while another change waits for the user is refused: the user is told why.
        historyWindow_->setChangeRunner(
            [this](const std::function<void()>& mend) { return change(mend, Meanwhile::Refuse); });
    }
    return historyWindow_.get();
}

void TMainOVForm::historyMended() {
    if (historyWindow_ && historyWindow_->isVisible()) historyWindow_->refresh();
}

void TMainOVForm::showMendRefusal(const std::string& why) {
    services_.boxes.showMessage(QString::fromStdString(why));
}

void TMainOVForm::buildControls() {
    // In the order that decides which of two overlapping controls is drawn on top.
    GoBtn = speedButton(this, "GoBtn", 40, "Start logging time", "media-playback-start", "go");
    StopBtn = speedButton(this, "StopBtn", 72, "Stop logging", "media-playback-stop", "stop");
    StopBtn->setEnabled(false);
    deleteBtn = speedButton(this, "deleteBtn", 112, "Delete selected project", "edit-delete", "delete");
    SearchBtn = speedButton(this, "SearchBtn", 184, "Orvanta website and search", "system-search", "search");
    helpBtn = speedButton(this, "helpBtn", 152, "Launch Orvanta help", "help-contents", "help");

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    place(Bevel1, {0, 32, 377, 41});
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

    tempInfo = infoLabel(this, "tempInfo", 36);
    newProjBtn = speedButton(this, "newProjBtn", 0, "Add a new project.", "document-new", "new-project");
    timeInfo = infoLabel(this, "timeInfo", 52);

    // The status bar has one panel, placed as a status bar would place it.
    StatusBar = new QWidget(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    place(StatusBar, {0, 217, 378, 22});
    statusPanel = new QLabel(StatusBar);
    statusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel->setTextFormat(Qt::PlainText);
    statusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(statusPanel, {2, 3, 376, 17});

    projectSelect = new ProjectList(this);
    projectSelect->setObjectName(QStringLiteral("projectSelect"));
    place(projectSelect, {0, 72, 377, 145});
    projectRows = new ProjectListModel(projects_, projectSelect);
    projectSelect->setModel(projectRows);
    projectSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    projectSelect->setTextElideMode(Qt::ElideRight);
    projectSelect->setAccessibleName(QStringLiteral("Projects"));
    projectSelect->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    projectSelect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    projectSelect->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(projectSelect);

    timerPanel = new QFrame(this);
    timerPanel->setObjectName(QStringLiteral("timerPanel"));
    timerPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    place(timerPanel, {248, 0, 129, 33});
    timerPanel->setAutoFillBackground(true);
    timerLabel = new QLabel(QStringLiteral(" 0:00:00 "), timerPanel);
    timerLabel->setObjectName(QStringLiteral("timerLabel"));
    timerLabel->setTextFormat(Qt::PlainText);
    timerLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    timerLabel->setFont(pixelFont("Liberation Mono", 24, true, true));
    timerLabel->setAutoFillBackground(true);
    QPalette clock = timerLabel->palette();
    clock.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    timerLabel->setPalette(clock);
    place(timerLabel, {8, 4, 130, 28}); // past the panel's right edge, as the clock's own width was
    setClockColours(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    minuteSave = new QTimer(this);
    minuteSave->setObjectName(QStringLiteral("minuteSave"));
    minuteSave->setSingleShot(true);
    minuteSave->setTimerType(Qt::PreciseTimer);
    connectGuarded(minuteSave, &QTimer::timeout, &TMainOVForm::minuteSaveTimer);

    connectGuarded(newProjBtn, &QToolButton::clicked, &TMainOVForm::newProjectExecute);
    connectGuarded(GoBtn, &QToolButton::clicked, &TMainOVForm::GoBtnClick);
    connectGuarded(StopBtn, &QToolButton::clicked, &TMainOVForm::StopBtnClick);
    connectGuarded(deleteBtn, &QToolButton::clicked, &TMainOVForm::deleteBtnClick);
    connectGuarded(helpBtn, &QToolButton::clicked, &TMainOVForm::helpBtnClick);
    connectGuarded(SearchBtn, &QToolButton::clicked, &TMainOVForm::SearchBtnClick);
    connectGuarded(Timer1, &QTimer::timeout, &TMainOVForm::Timer1Timer);
    // The user chose a row, with the mouse or the keyboard (also the row already chosen).
    connect(projectSelect->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, changed = guardedHandler(&TMainOVForm::projectSelectChange)] {
                if (!selectingRow_) changed();
            });
    connectGuarded(projectSelect, &QAbstractItemView::clicked, &TMainOVForm::projectSelectChange);
}

void TMainOVForm::addShortcut(QAction*& action, const char* name, const QKeySequence& key,
                              void (TMainOVForm::*handler)()) {
    action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, run = guardedHandler(handler)] {
        if (isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) run();
    });
}

void TMainOVForm::buildActions() {
    addShortcut(newProject, "newProject", QKeySequence(Qt::CTRL | Qt::Key_N),
                &TMainOVForm::newProjectExecute);
    addShortcut(StartStop, "StartStop", QKeySequence(Qt::CTRL | Qt::Key_S), &TMainOVForm::StartStopExecute);
    addShortcut(Help, "Help", QKeySequence(Qt::Key_F1), &TMainOVForm::helpBtnClick);
    addShortcut(deleteAction, "delete", QKeySequence(Qt::Key_Delete), &TMainOVForm::deleteBtnClick);
    addShortcut(Search, "Search", QKeySequence(Qt::Key_F2), &TMainOVForm::SearchBtnClick);
    addShortcut(historyAction, "History", QKeySequence(Qt::CTRL | Qt::Key_H), &TMainOVForm::History1Click);
    // The Menu key needs no shortcut: it comes as a request for a context menu from the keyboard.
    addShortcut(menuAction, "MenuKey", QKeySequence(Qt::SHIFT | Qt::Key_F10),
                &TMainOVForm::openMenuFromKeyboard);
}

void TMainOVForm::buildTrayMenu() {
    TrayMenu = std::make_unique<QMenu>();
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    auto item = [this](const char* name, const char* caption, void (TMainOVForm::*handler)()) {
        QAction* action = TrayMenu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connectGuarded(action, &QAction::triggered, handler);
        return action;
    };
    Start1 = item("Start1", "S&tart/Stop", &TMainOVForm::StartStopExecute);
    ShowHide1 = item("ShowHide1", "&Show/Hide", &TMainOVForm::ShowHide1Click);
    Configuration1 = item("Configuration1", "S&ettings", &TMainOVForm::Configuration1Click);
    History1 = item("History1", "H&istory", &TMainOVForm::History1Click);
    N1 = TrayMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    About1 = item("About1", "About", &TMainOVForm::About1Click);
    Help1 = item("Help1", "&Help", &TMainOVForm::Help1Click);
    Exit1 = item("Exit1", "E&xit", &TMainOVForm::Exit1Click);
}

void TMainOVForm::openMenuFromKeyboard() {
    // At the selected row, where the user's eyes are; without one, in the middle of the list.
    const QModelIndex current = projectSelect->currentIndex();
    const QWidget* rows = projectSelect->viewport();
    const QPoint at = current.isValid() ? projectSelect->visualRect(current).center() : rows->rect().center();
    TrayMenu->popup(rows->mapToGlobal(at));
}

void TMainOVForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

std::function<void()> TMainOVForm::guardedHandler(void (TMainOVForm::*handler)()) {
    return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
}

void TMainOVForm::reportError(const std::exception& error) {
    tell(withFullStop(error.what()), true);
}

void TMainOVForm::tell(const std::string& text, bool error) {
    if (toStandardError_) {
        std::fprintf(stderr, "Orvanta: %s\n", text.c_str());
        std::fflush(stderr);
    } else if (loading_) {
        notices_.push_back({text, error}); // told, in order, once the start-up has read everything
    } else if (started_ && phase_ == Phase::Running) {
        const std::string kind = text.substr(0, text.find(';'));
        const auto same = std::find_if(notices_.begin(), notices_.end(), [&](const Notice& told) {
            return told.error == error && told.text.substr(0, told.text.find(';')) == kind;
        });
        if (same != notices_.end())
            same->text = text;
        else
            notices_.push_back({text, error});
        postNotices();
    } else if (error) { // the start-up and the end run outside the event loop, one step after another
        services_.boxes.showError(QString::fromStdString(text));
    } else {
        services_.boxes.showMessage(QString::fromStdString(text));
    }
}

void TMainOVForm::postNotices() {
    if (noticesPosted_ || notices_.empty()) return;
    noticesPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        noticesPosted_ = false;
        showNotices();
    });
}

void TMainOVForm::showNotices() {
    // One box at a time: what is told while one is open waits until it is answered, and is shown by this
    // same loop. While a change waits for the user's answer to its own question, the notices wait for
    // the end of its turn.
    if (showingNotices_) return;
    showingNotices_ = true;
    while (!notices_.empty() && phase_ == Phase::Running && !turns_.busy()) {
        const Notice notice = notices_.front();
        notices_.pop_front();
        if (notice.error)
            services_.boxes.showError(QString::fromStdString(notice.text));
        else
            services_.boxes.showMessage(QString::fromStdString(notice.text));
    }
    showingNotices_ = false;
}

bool TMainOVForm::change(const std::function<void()>& work, Meanwhile meanwhile) {
    if (canExit()) return false; // nothing new is begun
    const int level = QThread::currentThread()->loopLevel();
    if (meanwhile == Meanwhile::Refuse && turns_.waitsForUser(level)) {
        services_.boxes.showMessage(QStringLiteral("Answer the box that is open in Orvanta first."));
        return false;
    }
    return turns_.run(work, level);
}

// Start-up and shutdown

void TMainOVForm::FormCreate() {
    hotkeyRegistered = false;
    // The tray icon comes before any file is read: after a failed step it is the way to the window.
    services_.tray.add(TrayMenu.get(), guardedHandler(&TMainOVForm::WMTrayNotify));
    // One change: what the tray asks for while a box of the start-up is open waits for its end.
    turns_.run([this] { startUp(); }, QThread::currentThread()->loopLevel());
    started_ = true;
    for (const std::string& notice : services_.keeper.takeStartNotices()) tell(notice, false);
    foldLedgers(); // and a sync tool's conflict copies moved aside, on a shared folder
}

void TMainOVForm::startUp() {
    // What the reading has to tell waits until everything is read: a box runs an event loop, in which the
    // commands from outside that read are answered, and they must find the table, the settings and the
    // journal whole.
    loading_ = true;
    bool loaded = false;
    try {
        projects_.clear();
        rebuildList();
        services_.keeper.openFolder();
        loadProjects();
        loadSettings();
        updateInfoLabels();
        loaded = true;
    } catch (const std::exception& e) {
        reportError(e);
        // Before the damaged table is first saved, the user learns where the file as it was went.
        const std::string kept = services_.keeper.keptAsDamaged();
        if (!kept.empty()) tell("The file as it was is kept as " + fileNameOf(kept) + ".", false);
    }
    // Sessions a crash cut off are closed before a new one can start, with what the table holds.
    guarded([this] { history_.closeCutSessions(); });
    loading_ = false;
    readable_ = true;
    for (const Notice& notice : std::exchange(notices_, {})) tell(notice.text, notice.error);
    if (loaded) {
        guarded([this] { registerHotkey(); });
        if (settings_.displayFormOnLoad && !canExit()) {
            show();
            raise();
            activateWindow();
        }
    }
    // Only now: a window that has an icon when it is shown waits for its pictures to be read.
    setWindowIcon(loggingPicture());
    // Without a notification area nothing could bring a hidden window back.
    if (!services_.tray.available() && !canExit()) showInFront();
}

void TMainOVForm::FormDestroy() {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Ended; // from here on a booked session saves nothing by itself: the end saves
    minuteSave->stop();
    turns_.dropWaiting();
    for (const Notice& notice : std::exchange(notices_, {})) tell(notice.text, notice.error); // not shown yet
    // Each step on its own: a failure is reported and the next step still runs.
    guarded([this] { unregisterHotkey(); });
    guarded([this] { session_.stop(); });
    followIdle();
    emit statusChanged(true);
    guarded([this] { services_.keeper.programEnds(projects_, runningRecord(), storedSettings()); });
    for (const JournalRecord& record : std::exchange(heldRecords_, {}))
        services_.keeper.keepSessionRecord(record);
    guarded([this] { services_.tray.remove(); });
}

void TMainOVForm::endProgram(EndRequest request) {
    if (phase_ == Phase::Running) phase_ = Phase::Ending;
    turns_.dropWaiting(); // nothing new is begun
    if (request != EndRequest::Exit) toStandardError_ = true;
    QCoreApplication::exit(0); // ends the open dialog's loop too: it closes as cancelled
}

void TMainOVForm::commitData() {
    const bool saved = std::exchange(toStandardError_, true);
    guarded([this] { services_.keeper.writeBoth(projects_, runningRecord(), storedSettings()); });
    toStandardError_ = saved;
}

void TMainOVForm::FormCloseQuery(bool& canClose) {
    canClose = canExit();
    if (canExit())
        hide();
    else
        putAway();
}

void TMainOVForm::putAway() {
    if (services_.tray.available())
        hide();
    else
        showMinimized();
}

void TMainOVForm::loadProjects() {
    try {
        services_.keeper.loadTable(projects_);
    } catch (...) {
        rebuildList(); // the records read before the failure, each with its row
        throw;
    }
    rebuildList();
    if (services_.keeper.saveOwed())
        tableChanged(); // a shared folder's ov.data that says less than its ledgers
}

void TMainOVForm::foldLedgers() {
    change(
        [this] {
            // The rows are found again by their keys: the selection, and the running session's project,
            // whose journal base moves with what the other machines added to it meanwhile.
            const int selected = selectedRow();
            const ProjectKey selectedKey =
                selected >= 0 ? projects_[static_cast<std::size_t>(selected)].key : 0;
            const bool logging = session_.logging();
            const std::size_t active = static_cast<std::size_t>(session_.activeProject());
            const ProjectKey activeKey = logging ? projects_[active].key : 0;
            const std::int32_t usedThen = logging ? projects_[active].used : 0;
            const projectDef activeThen = logging ? projects_[active] : projectDef{};
            if (!services_.keeper.foldLedgers(projects_, runningRecord())) return;
            const auto rowOf = [this](ProjectKey key) {
                for (std::size_t row = 0; row < projects_.size(); ++row)
                    if (key != 0 && projects_[row].key == key) return static_cast<int>(row);
                return -1;
            };
            if (logging) {
                int row = rowOf(activeKey);
                if (row < 0) { // never taken away while its session runs: it stays, and is saved again
                    projects_.push_back(activeThen);
                    row = static_cast<int>(projects_.size()) - 1;
                }
                session_.moveActive(row);
                if (row >= 0 && projects_[static_cast<std::size_t>(row)].used != usedThen) {
                    const std::int32_t before = saturatingAdd(
                        session_.usedBefore(), projects_[static_cast<std::size_t>(row)].used - usedThen);
                    session_.setUsedBefore(before);
                    keep({session_.nextRecordTime(), RecordKind::Base, session_.sessionName(),
                          session_.startInstant(), std::nullopt, 0, before,
                          projects_[static_cast<std::size_t>(row)].title,
                          placeOf(projects_, static_cast<std::size_t>(row))});
                }
            }
            {
                const bool outer = std::exchange(selectingRow_, true);
                projectRows->tableReset();
                if (logging) projectRows->setActiveRow(session_.activeProject());
                selectingRow_ = outer;
            }
            setSelectedRow(rowOf(selectedKey));
            projectSelectChange();
            if (historyWindow_ && historyWindow_->isVisible()) historyWindow_->refresh();
            emit statusChanged(false);
        },
        Meanwhile::Wait);
}

std::optional<RecordOverride> TMainOVForm::runningRecord() const {
    if (!session_.logging()) return std::nullopt;
    return session_.bookedSoFar();
}

void TMainOVForm::minuteSaveTimer() {
    if (phase_ == Phase::Ended) return;
    services_.keeper.minuteDue(projects_, runningRecord());
    updateMinuteSaves();
    if (session_.logging()) emit statusChanged(true);
}

void TMainOVForm::tableChanged() {
    if (phase_ == Phase::Ended) return;
    services_.keeper.tableChanged(projects_, runningRecord());
    updateMinuteSaves();
}

void TMainOVForm::keep(const JournalRecord& record) {
    if (phase_ == Phase::Ended) { // the end saves the table after this; the record must not come first
        heldRecords_.push_back(record);
        return;
    }
    services_.keeper.keepSessionRecord(record);
    if (historyWindow_ && historyWindow_->isVisible()) historyWindow_->refresh();
}

void TMainOVForm::updateMinuteSaves() {
    const std::optional<std::int64_t> sessionMs =
        session_.logging() ? std::optional<std::int64_t>(session_.millisecondsSoFar()) : std::nullopt;
    const std::optional<std::int64_t> pendingMs =
        minuteSave->isActive() ? std::optional<std::int64_t>(minuteSave->remainingTime()) : std::nullopt;
    if (const auto delay = nextMinuteSave(sessionMs, services_.keeper.saveOwed(), pendingMs))
        minuteSave->start(static_cast<int>(*delay));
    else
        minuteSave->stop();
}

void TMainOVForm::loadSettings() {
    const StoredSettings stored = services_.keeper.loadSettings();
    settings_ = stored.settings;
    services_.idle.configure(settings_.idleEnable, settings_.idleMinutes);
    setSelectedRow(stored.selected);
    if (!services_.windows.placesWindows()) {
        keptPlace_ = QPoint(stored.left, stored.top);
        return;
    }
    std::vector<ScreenArea> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const ScreenArea place{area.x(), area.y(), area.width(), area.height()};
        if (screen == primary)
            screens.insert(screens.begin(), place);
        else
            screens.push_back(place);
    }
    const QRect frame = frameGeometry();
    const WindowPlace place = placeOnScreen(stored.left, stored.top, frame.width(), frame.height(), screens);
    move(place.left, place.top);
}

StoredSettings TMainOVForm::storedSettings() const {
    const QPoint place = keptPlace_.value_or(pos());
    return {settings_, place.y(), place.x(), selectedRow()};
}

// The list and the table

int TMainOVForm::selectedRow() const {
    const QModelIndexList selected = projectSelect->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TMainOVForm::setSelectedRow(int row) {
    const bool outer = std::exchange(selectingRow_, true);
    QItemSelectionModel& selection = *projectSelect->selectionModel();
    if (row >= 0 && row < projectSelect->count()) {
        selection.setCurrentIndex(projectRows->index(row), QItemSelectionModel::ClearAndSelect);
    } else {
        selection.clearSelection();
        selection.setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    selectingRow_ = outer;
}

void TMainOVForm::rebuildList() {
    {
        const bool outer = std::exchange(selectingRow_, true);
        projectRows->tableReset();
        selectingRow_ = outer;
    }
    setSelectedRow(static_cast<int>(projects_.size()) - 1);
}

void TMainOVForm::updateInfoLabels() {
    const int row = selectedRow();
    tempInfo->setText(shown(titleLine(projects_, row)));
    timeInfo->setText(QString::fromStdString(usageLine(projects_, row)));
    if (row < 0)
        deleteBtn->setEnabled(false);
    else if (!session_.logging())
        deleteBtn->setEnabled(true);
    services_.tray.refresh();
}

void TMainOVForm::projectSelectChange() {
    updateInfoLabels();
    session_.selectionChanged(selectedRow());
}

// Commands

void TMainOVForm::StartStopExecute() {
    change([this] {
        session_.toggle(selectedRow());
        sessionCommandDone();
    });
}

void TMainOVForm::GoBtnClick() {
    change([this] {
        session_.switchTo(selectedRow());
        sessionCommandDone();
    });
}

void TMainOVForm::StopBtnClick() {
    change([this] {
        session_.stop();
        sessionCommandDone();
    });
}

void TMainOVForm::sessionCommandDone() {
    updateMinuteSaves();
    followIdle();
    emit statusChanged(false);
}

void TMainOVForm::followIdle() {
    const std::string running = session_.logging() ? session_.sessionName() : std::string();
    if (running == idleSession_) return;
    idleSession_ = running;
    if (running.empty())
        services_.idle.sessionEnded();
    else
        services_.idle.sessionStarted();
}

namespace {
// The hour and minute of a moment in the locale's short form, without the seconds some locales show;
// `withSeconds`: with the seconds after the minutes, whatever the locale shows.
QString shortTime(const Clock& clock, std::int64_t utc, bool withSeconds) {
    const LocalDateTime local = clock.localAt(utc);
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[^hHmaApP ]?s+")));
    const qsizetype minutes = format.lastIndexOf(QLatin1String("mm"));
    if (withSeconds && minutes >= 0) {
        const QChar before = minutes > 0 ? format.at(minutes - 1) : QLatin1Char(':');
        format.insert(minutes + 2, (before.isLetter() ? QLatin1Char(':') : before) + QStringLiteral("ss"));
    }
    return QLocale().toString(QTime(local.hour, local.minute, withSeconds ? local.second : 0), format);
}

QString counted(std::int64_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

std::int64_t minuteOf(std::int64_t utc) {
    return utc >= 0 ? utc / 60 : (utc - 59) / 60;
}

// "from 12:49:50 to 12:51:00 (1 minute 10 seconds)": the times and the length of the question about time
// away, which always agree. From two minutes on, the times are the clock's hour and minute and the
// length the minutes between them; under two minutes, whole minutes could not agree with them (70 s from
// 12:49:50 shows as 12:49 to 12:51), so the times show their seconds and the length is told to the
// second. A wall clock set back while the user was away leaves only the length the session measured.
QString awayWhen(const Clock& clock, const AwaySpan& span) {
    const std::int64_t wall = span.toUtc - span.fromUtc;
    const std::int64_t seconds = wall > 0 ? wall : (span.lengthMs() + 500) / 1000;
    const bool toTheSecond = seconds < 120;
    QString length;
    if (toTheSecond) {
        const QString minutesText = counted(seconds / 60, "minute", "minutes");
        const QString secondsText = counted(seconds % 60, "second", "seconds");
        length = seconds < 60        ? secondsText
                 : seconds % 60 == 0 ? minutesText
                                     : minutesText + QLatin1Char(' ') + secondsText;
    } else {
        const std::int64_t minutes = wall > 0
                                         ? minuteOf(span.toUtc) - minuteOf(span.fromUtc)
                                         : std::max<std::int64_t>(1, (span.lengthMs() + 30'000) / 60'000);
        length = counted(minutes, "minute", "minutes");
    }
    return QStringLiteral("from %1 to %2 (%3)")
        .arg(shortTime(clock, span.fromUtc, toTheSecond), shortTime(clock, span.toUtc, toTheSecond), length);
}
} // namespace

void TMainOVForm::awayCameBack(const AwaySpan& span) {
    change([this, span] { askAboutAway(span); });
}

void TMainOVForm::askAboutAway(const AwaySpan& span) {
    // Once asked, a span that ends no later is not asked about again.
    if (!session_.logging() || canExit() || span.toMs <= awayAskedTo_) return;
    awayAskedTo_ = span.toMs;
    const std::string asked = session_.sessionName();
    const QString text = QStringLiteral("You were away %1 while %2 was running.")
                             .arg(awayWhen(services_.clock, span),
                                  shown(projects_[static_cast<std::size_t>(session_.activeProject())].title));
    services_.idle.pause();
    const AwayAnswer answer = services_.boxes.askAboutAway(text);
    // Kept when the program ends meanwhile.
    if (!canExit() && session_.logging() && session_.sessionName() == asked) {
        if (answer == AwayAnswer::RemoveAndGoOn) {
            session_.leaveOut(span.fromMs, span.toMs);
            tableChanged();
        } else if (answer == AwayAnswer::RemoveAndStop) {
            session_.stopAt(span.fromMs, span.fromUtc);
        }
    }
    if (canExit()) return;
    followIdle();
    services_.idle.resume();
    updateMinuteSaves();
    emit statusChanged(answer != AwayAnswer::Keep); // the seconds so far went back
}

void TMainOVForm::startProject(int row) {
    change([this, row] {
        if (row < 0 || row >= static_cast<int>(projects_.size())) return;
        if (row != selectedRow()) {
            setSelectedRow(row);
            projectSelectChange();
        }
        if (!session_.logging() || session_.activeProject() != row) GoBtnClick();
    });
}

std::string TMainOVForm::startProjectAt(int row, std::int64_t at) {
    if (row < 0 || row >= static_cast<int>(projects_.size())) return {};
    const bool running = session_.logging();
    if (running && session_.activeProject() == row) {
        const auto index = static_cast<std::size_t>(row);
        return history_.change(session_.sessionName(), projects_[index].title, at, std::nullopt,
                               placeOf(projects_, index));
    }
    if (running && at <= session_.startInstant().utc)
        return "The end of a session must come after its start.";
    if (std::string why = history_.startRefusal(at); !why.empty()) return why;
    if (row != selectedRow()) {
        setSelectedRow(row);
        projectSelectChange();
    }
    session_.stopAt(at);
    session_.start(row, at);
    sessionCommandDone();
    return {};
}

std::string TMainOVForm::stopAt(std::int64_t at) {
    if (!session_.logging()) return {};
    if (at > services_.clock.utcNow()) return "A session cannot lie in the future.";
    if (at <= session_.startInstant().utc) return "The end of a session must come after its start.";
    session_.stopAt(at);
    sessionCommandDone();
    return {};
}

ProgramStatus TMainOVForm::status() const {
    if (!session_.logging()) return {};
    const RecordOverride booked = session_.bookedSoFar();
    return {true, booked.record.title, session_.secondsSoFar(), booked.record.used, booked.record.allocated};
}

void TMainOVForm::Timer1Timer() {
    session_.tick();
}

void TMainOVForm::newProjectExecute() {
    TnewProjectDlg& dialog = *newProjectDlg();
    dialog.move(pos() + QPoint(10, 10));
    dialog.titleEdt->clear();
    dialog.durationEdt->clear();
    dialog.titleEdt->setFocus();
    const int result = dialog.exec();
    dialog.hide();
    if (result != QDialog::Accepted || canExit()) return;
    const QString title = dialog.titleEdt->text();
    if (title.isEmpty()) return;
    addProject(title.toStdString(), dialog.durationEdt->text().toStdString());
}

bool TMainOVForm::addProject(const std::string& title, const std::string& estimate) {
    projectDef record;
    initProject(record, typedTitle(title), estimate);
    return change([this, record] {
        projects_.push_back(record);
        projectRows->rowAppended();
        setSelectedRow(static_cast<int>(projects_.size()) - 1);
        updateInfoLabels();
        tableChanged();
    });
}

void TMainOVForm::deleteBtnClick() {
    // The question is the first step of the change: nothing else changes the table while it is open.
    change([this] {
        const int row = selectedRow();
        if (row < 0 || session_.logging()) return;
        if (!services_.boxes.confirm(QStringLiteral("Delete ") +
                                     titleForBox(shown(projects_[static_cast<std::size_t>(row)].title))) ||
            canExit())
            return;
        history_.dropProject(static_cast<std::size_t>(row)); // first: a failure leaves the project
        projects_.erase(projects_.begin() + row);
        rebuildList();
        updateInfoLabels();
        tableChanged();
    });
}

void TMainOVForm::Configuration1Click() {
    TConfigForm& dialog = *configForm();
    if (dialog.isVisible()) { // asked again while open: the open one, with its pending choices, comes forward
        bringForward(dialog, true);
        return;
    }
    dialog.move(pos() + QPoint(10, 10));
    const int result = dialog.exec();
    dialog.hide();
    if (result != QDialog::Accepted || canExit()) return;
    registerHotkey();
    services_.keeper.settingsConfirmed(storedSettings()); // a confirmed change is kept at once
}

void TMainOVForm::History1Click() {
    HistoryWindow& window = *historyWindow();
    window.refresh();
    bringForward(window, true);
}

void TMainOVForm::showInFront() {
    QWidget* dialog = openDialog();
    bringForward(*this, !dialog);
    if (dialog) bringForward(*dialog, true);
}

QWidget* TMainOVForm::openDialog() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal == this ? nullptr : modal;
}

void TMainOVForm::bringForward(QWidget& window, bool activate) {
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    services_.windows.moveToCurrentWorkspace(window);
    window.show();
    window.raise();
    if (activate) activateWithToken(window, onWayland()); // with the token of the request, where one came
}

void TMainOVForm::WMTrayNotify() {
    showInFront();
}

void TMainOVForm::ShowHide1Click() {
    if (isVisible() && !isMinimized()) {
        putAway();
    } else {
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        if (QWidget* dialog = openDialog()) bringForward(*dialog, true);
    }
}

void TMainOVForm::WMHotkey() {
    if (isVisible() && !isMinimized() && services_.windows.isActive(*this)) {
        putAway();
        return;
    }
    showInFront();
    projectSelect->setFocus();
}

void TMainOVForm::registerHotkey() {
    unregisterHotkey();
    if (!settings_.hotkeyEnable) return;
    if (services_.hotkey.registerKey(settings_.hotkeyShifts, settings_.hotkeyKey))
        hotkeyRegistered = true;
    else if (services_.hotkey.unavailable().isEmpty()) // where there is none to have, the dialog says so
        services_.boxes.showMessage(QString::fromLatin1(hotkeyClash));
}

void TMainOVForm::unregisterHotkey() {
    if (!hotkeyRegistered) return;
    services_.hotkey.unregisterKey();
    hotkeyRegistered = false;
}

void TMainOVForm::helpBtnClick() {
    services_.opener.openHelp();
}
void TMainOVForm::SearchBtnClick() {
    services_.opener.openWebPage();
}

void TMainOVForm::About1Click() {
    // ORVANTA_SHOWN_VERSION comes from the build (src/forms/CMakeLists.txt).
    services_.boxes.showMessage(QStringLiteral("Orvanta Version " ORVANTA_SHOWN_VERSION
                                               ".\nA small tray time logger for the Linux desktop."));
}

void TMainOVForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TMainOVForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    session_.tick();
}

void TMainOVForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && clockInView()) session_.tick();
}

void TMainOVForm::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu is the only way to the tray menu's items that the window has.
    if (event->reason() == QContextMenuEvent::Keyboard) return openMenuFromKeyboard();
    // Without a notification area, the tray menu (and with it Exit) opens on the window itself.
    if (services_.tray.available()) return QWidget::contextMenuEvent(event);
    TrayMenu->popup(event->globalPos());
}

bool TMainOVForm::event(QEvent* event) {
    // The info lines let the mouse through to the window: the window answers for them.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const LineLabel* line : {tempInfo, timeInfo}) {
            if (!line->geometry().contains(help->pos()) || !line->cut()) continue;
            QToolTip::showText(help->globalPos(), line->text(), this, line->geometry());
            return true;
        }
    }
    return QWidget::event(event);
}

// SessionView

void TMainOVForm::setRowActive(int row, bool active) {
    projectRows->setActiveRow(active ? row : -1);
}

void TMainOVForm::setGoEnabled(bool enabled) {
    GoBtn->setEnabled(enabled);
}
void TMainOVForm::setStopEnabled(bool enabled) {
    StopBtn->setEnabled(enabled);
}
void TMainOVForm::setDeleteEnabled(bool enabled) {
    deleteBtn->setEnabled(enabled);
}

void TMainOVForm::setClockColours(bool running) {
    const QColor colour = running ? QColor(Qt::yellow) : palette().color(QPalette::Button);
    setBackground(timerLabel, colour);
    setBackground(timerPanel, colour);
}

void TMainOVForm::setClockText(const std::string& text) {
    timerLabel->setText(QString::fromStdString(text));
}

void TMainOVForm::setTimeInfo(const std::string& text) {
    timeInfo->setText(QString::fromStdString(text));
}

void TMainOVForm::setStatusText(const std::string& text) {
    statusPanel->setText(QString::fromStdString(text));
}
void TMainOVForm::setTrayLogging(bool logging) {
    services_.tray.setLogging(logging);
}
bool TMainOVForm::clockInView() const {
    return isVisible() && !isMinimized();
}

// Nobody sees the clock of a window put away: it does not tick, so that a session wakes the program only
// for the minute save. It is brought up to date when the window comes into view.
void TMainOVForm::scheduleTick(std::int64_t delayMs) {
    if (clockInView())
        Timer1->start(static_cast<int>(delayMs));
    else
        Timer1->stop();
}
void TMainOVForm::cancelTick() {
    Timer1->stop();
}

} // namespace orvanta
