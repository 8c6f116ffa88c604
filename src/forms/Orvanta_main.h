#pragma once
// The main window: the tool buttons and the running clock along the top, the two info lines, the
// project list and the status line. It owns the project table and the logging session.

#include "model/away_watch.h"
#include "model/command_output.h"
#include "model/history.h"
#include "model/ledger_turns.h"
#include "model/logging_session.h"
#include "model/settings.h"
#include "shell/data_keeper.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace orvanta {

class DesktopOpener;
class GlobalHotkey;
class HistoryWindow;
class IdleMonitor;
class LineLabel;
class MessageBoxes;
class ProjectList;
class ProjectListModel;
class TConfigForm;
class TnewProjectDlg;
class TrayIcon;
class WindowSystem;

// What the main window needs from outside.
struct MainServices {
    DataKeeper& keeper; // the data folder and its files
    const Clock& clock;
    const MomentTexts& texts;
    MessageBoxes& boxes;
    DesktopOpener& opener;
    TrayIcon& tray;
    GlobalHotkey& hotkey;
    WindowSystem& windows;
    IdleMonitor& idle; // time away from the desk during a session
};

// Where the end of the program comes from. From outside (a signal, the session manager, a command), nobody
// should have to answer a box: errors go to standard error.
enum class EndRequest { Exit, Signal, SessionManager, Command };

// What becomes of a change that arrives while another waits for the user's answer in its middle.
enum class Meanwhile {
    Wait,   // it waits its turn, and is carried out once the answer is given
    Refuse, // it is not carried out: the user is told to answer the open box first
};

class TMainOVForm : public QWidget, private SessionView {
    Q_OBJECT
public:
    explicit TMainOVForm(MainServices services);
    ~TMainOVForm() override;

    // Start-up: finds the data folder, loads the projects and the settings, registers the hotkey, shows
    // the window when the settings ask for it. A failed step ends it with the error box.
    void FormCreate();
    // Shutdown: releases the hotkey, books a running session, saves the projects and the settings. Every
    // step runs even when an earlier one failed; each failure is reported on its own. Runs once.
    void FormDestroy();

    // The one way out: allows the close, closes any open box or dialog as cancelled and ends the event
    // loop, after which the caller runs FormDestroy.
    void endProgram(EndRequest request);
    // The way out was taken: the close is allowed, and nothing new is begun. canExit() is the window's
    // own name for it, which its handlers ask; ending() is the same, for those outside the window (the
    // commands from outside, the program's event loop).
    bool canExit() const { return phase_ != Phase::Running; }
    bool ending() const { return canExit(); }
    // Where the start-up stands, for the commands from outside. readable(): the table, the settings and
    // the journal are what the start-up makes of them; only from then on may a box of the start-up open.
    // startedUp(): the start-up, one change, is over, and other changes may come.
    bool readable() const { return readable_; }
    bool startedUp() const { return started_; }
    void Exit1Click() { endProgram(EndRequest::Exit); }
    // The session manager's commit request: both files written with the running seconds booked; the
    // session goes on.
    void commitData();

    // Every change to the project table or the logging session comes through here, from the window's
    // controls, the tray, commands from outside and the history, so that each is whole: it runs at once,
    // unless another change waits for the user in its middle (a box it opened is open). Then it waits
    // its turn, or is refused, as `meanwhile` says; false in both cases, and when the program ends.
    bool change(const std::function<void()>& work, Meanwhile meanwhile = Meanwhile::Wait);

    // Commands, each reached by a button, a shortcut or the tray menu.
    void newProjectExecute();
    void StartStopExecute();
    void GoBtnClick();
    void StopBtnClick();
    void deleteBtnClick();
    void helpBtnClick();
    void SearchBtnClick();
    void About1Click();
    void projectSelectChange();
    void updateInfoLabels() override;
    void Timer1Timer(); // the one-second tick
    // The user came back to a running session after the span away: asked whether to keep it, to remove
    // it from the session, or to remove it and end the session where it began.
    void awayCameBack(const AwaySpan& span);
    // The minute save: the data file as an orderly end would write it now, the running seconds booked.
    // A failure is reported once per cause and tried again at the next change, the next minute and the end.
    void minuteSaveTimer();
    void Configuration1Click();
    // The history of sessions, in a window of its own, made when first asked for.
    void History1Click();
    // Toggles the window: a shown one is put away, a hidden one shown without being brought forward
    // (an open dialog of the program still comes in front of it).
    void ShowHide1Click();
    void Help1Click() { helpBtnClick(); }
    void WMTrayNotify(); // the user asked for the window from the tray icon
    void WMHotkey();     // the global hotkey: puts the active window away, otherwise brings it forward
    // Shown, raised and activated on the workspace the user is on (also from a second start of the
    // program); while a dialog or box of the program is open, that comes in front with the keyboard.
    void showInFront();
    void registerHotkey();
    void unregisterHotkey();
    bool hotkeyIsRegistered() const { return hotkeyRegistered; }

    // The commands from outside (the command line, D-Bus), as the window's own controls carry them out.
    // A session on `row`, which becomes the selected row; a session on another row is stopped first.
    void startProject(int row);
    // Steps of a change, each returning why it was refused (in the history window's words) or an empty
    // text when it was made; `at` is UTC seconds. A session on `row` that began at `at`, as startProject:
    // a session on another row is stopped at `at`, the one on `row` is given `at` as its earlier start.
    std::string startProjectAt(int row, std::int64_t at);
    // The running session stopped at `at`, after its start: the seconds since are not booked.
    std::string stopAt(std::int64_t at);
    // A new project at the end of the list, selected, by the new-project dialog's rules: ConvertError for
    // an estimate that cannot be read (nothing is added). False when it waits its turn.
    bool addProject(const std::string& title, const std::string& estimate);
    void hideWindow() { putAway(); }
    // The running session as a status line shows it.
    ProgramStatus status() const;

    const Projects& projects() const { return projects_; }
    const LoggingSession& session() const { return session_; }
    const FileNames& fileNames() const { return services_.keeper.fileNames(); }
    const Settings& settings() const { return settings_; }
    int selectedRow() const; // -1 when no row is selected
    // The two dialogs and the history window, made when first needed.
    TnewProjectDlg* newProjectDlg();
    TConfigForm* configForm();
    HistoryWindow* historyWindow();
    History& history() { return history_; }
    // A mend of the history came from outside: the history window, when open, shows it at once.
    void historyMended();
    // A mend from outside that waited its turn was refused: the user, who held it up, is told why.
    void showMendRefusal(const std::string& why);

    // Every request to close the window: it is hidden (or minimised where no notification area could
    // bring it back); only an end of the program lets the close go on.
    void FormCloseQuery(bool& canClose);

signals:
    // A session started, stopped or switched, or a mend changed it; `always` when a status line is due
    // even if nothing else changed: a minute of the session passed, or the program ended.
    void statusChanged(bool always);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The right button opens the tray menu's items on the window only without a notification area; the
    // Menu key and Shift+F10 open them always.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override; // the whole text of a cut info line, as its tooltip
    // A window that comes into view shows the running session's seconds at once.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The controls, by the names they have always had.
    QToolButton* newProjBtn;
    QToolButton* GoBtn;
    QToolButton* StopBtn;
    QToolButton* deleteBtn;
    QToolButton* helpBtn;
    QToolButton* SearchBtn;
    QFrame* Bevel1;
    LineLabel* tempInfo;
    LineLabel* timeInfo;
    QFrame* timerPanel;
    QLabel* timerLabel;
    ProjectList* projectSelect;
    ProjectListModel* projectRows; // the table as the list shows it
    QWidget* StatusBar;
    QLabel* statusPanel; // the status bar's one panel
    QTimer* Timer1;
    QTimer* minuteSave; // while a session runs or a save is owed
    QAction* newProject;
    QAction* StartStop;
    QAction* Help;
    QAction* deleteAction; // "delete"
    QAction* Search;
    QAction* historyAction; // "History"
    QAction* menuAction;    // Shift+F10: the tray menu's items, as the Menu key opens them
    // The tray menu; it has no parent window, so that it stays usable while a dialog is open.
    std::unique_ptr<QMenu> TrayMenu;
    QAction* Start1;
    QAction* ShowHide1;
    QAction* Configuration1;
    QAction* History1;
    QAction* N1;
    QAction* About1;
    QAction* Help1;
    QAction* Exit1;

    // SessionView
    void setRowActive(int row, bool active) override;
    void setGoEnabled(bool enabled) override;
    void setStopEnabled(bool enabled) override;
    void setDeleteEnabled(bool enabled) override;
    void setClockColours(bool running) override;
    void setClockText(const std::string& text) override;
    void setTimeInfo(const std::string& text) override;
    void setStatusText(const std::string& text) override;
    void setTrayLogging(bool logging) override;
    void scheduleTick(std::int64_t delayMs) override;
    void cancelTick() override;
    void tableChanged() override;
    void keep(const JournalRecord& record) override;
    // The clock can be seen: the window is shown and not minimised.
    bool clockInView() const;

    void buildControls();
    void buildActions();
    void buildTrayMenu();
    // The tray menu at the control that has the keyboard focus.
    void openMenuFromKeyboard();
    // Runs a handler; an error it raises is shown in the error box instead of reaching the event loop.
    void guarded(const std::function<void()>& handler);
    // A handler of the window run through guarded(), for a signal, the tray icon or the hotkey.
    std::function<void()> guardedHandler(void (TMainOVForm::*handler)());
    template <typename Sender, typename Signal>
    void connectGuarded(const Sender* sender, Signal signal, void (TMainOVForm::*handler)()) {
        connect(sender, signal, this, guardedHandler(handler));
    }
    void reportError(const std::exception& error);
    // A notice or an error: its box, or standard error when nobody should have to answer a box. While the
    // program runs, the box opens once the handler that has something to tell has ended, never in the
    // middle of a change (see showNotices).
    void tell(const std::string& text, bool error);
    // The notices told so far, one box at a time, from the event loop; none while a change waits for the
    // user. A notice of a kind already waiting replaces it: the same thing happened again.
    void showNotices();
    void postNotices();
    // A shortcut runs only while the window is shown and no box or dialog of the program is open.
    void addShortcut(QAction*& action, const char* name, const QKeySequence& key,
                     void (TMainOVForm::*handler)());

    void startUp(); // FormCreate's steps, as one change
    void loadProjects();
    void foldLedgers();
    void loadSettings();
    // The settings file's values as the window holds them now.
    StoredSettings storedSettings() const;
    // The running session's record as a stop now would leave it; none without a session.
    std::optional<RecordOverride> runningRecord() const;
    void updateMinuteSaves();
    // After a session started, stopped or switched: the minute saves, the watch for time away and the
    // status follow.
    void sessionCommandDone();
    // The watch for time away follows the running session, a new one from its start.
    void followIdle();
    // The question about time away, and what its answer books: one change.
    void askAboutAway(const AwaySpan& span);
    // Out of the way: hidden, or minimised where no notification area could bring the window back.
    void putAway();
    // Un-minimised, on the user's workspace, shown and raised; activated when `activate`.
    void bringForward(QWidget& window, bool activate);
    // The program's dialog or box that is open now, if any.
    QWidget* openDialog() const;
    void setSelectedRow(int row); // as the program, not the user: no change handler runs
    void rebuildList();

    // Running: the event loop runs. Ending: the way out was taken, the loop ends. Ended: the shutdown ran.
    enum class Phase { Running, Ending, Ended };

    MainServices services_;
    Projects projects_;
    LoggingSession session_;
    History history_;
    // Records of sessions that the shutdown ended: kept once the end has saved the table.
    std::vector<JournalRecord> heldRecords_;
    Settings settings_;
    std::optional<QPoint> keptPlace_; // the stored place, where the compositor places the window
    Phase phase_ = Phase::Running;
    // Nobody should have to answer a box now (an end or a commit request from outside): errors and
    // notices go to standard error.
    bool toStandardError_ = false;
    bool hotkeyRegistered = false;
    bool selectingRow_ = false;    // the program, not the user, is changing the list's selection
    std::string idleSession_;      // the session the watch for time away follows; empty for none
    std::int64_t awayAskedTo_ = 0; // the end (monotonic ms) of the last time away asked about
    LedgerTurns turns_;
    struct Notice {
        std::string text;
        bool error;
    };
    std::deque<Notice> notices_; // told while the program runs, not shown yet
    bool noticesPosted_ = false; // showNotices is due from the event loop
    bool showingNotices_ = false;
    bool started_ = false;  // the start-up has ended: notices wait for the event loop
    bool loading_ = false;  // the start-up reads the files: what it has to tell waits until it has read them
    bool readable_ = false; // the start-up has read the files and closed the sessions a crash cut off
    std::unique_ptr<TnewProjectDlg> newProjectDlg_;
    std::unique_ptr<TConfigForm> configForm_;
    std::unique_ptr<HistoryWindow> historyWindow_;
};

} // namespace orvanta
