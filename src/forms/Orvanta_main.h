#pragma once
// The main window: the tool buttons and the running clock along the top, the two info lines, the
// project list and the status line. It owns the project table and the logging session.

#include "SHFolder.h"
#include "logging_session.h"
#include "project_file.h"
#include "settings.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QStatusBar;
class QTimer;
class QToolButton;

namespace orvanta {

class DesktopOpener;
class MessageBoxes;
class TnewProjectDlg;
class TrayIcon;

// What the main window needs from outside.
struct MainServices {
    std::string dataHome; // the user's data folder, in which the program's own folder lives
    const Clock& clock;
    const MomentTexts& texts;
    MessageBoxes& boxes;
    DesktopOpener& opener;
    TrayIcon& tray;
};

class TMainOVForm : public QWidget, private SessionView {
    Q_OBJECT
public:
    explicit TMainOVForm(MainServices services);
    ~TMainOVForm() override;

    // Start-up: finds the data folder, loads the projects and the settings, shows the window when the
    // settings ask for it. A failed step ends it with the error box.
    void FormCreate();
    // Shutdown: books a running session, saves the projects and the settings. Every step runs even when
    // an earlier one failed; each failure is reported on its own.
    void FormDestroy();
    // Where the errors of FormDestroy go: the error box, or standard error when nobody should have to
    // answer a box (an end by a signal or by the session manager).
    void setErrorsToStandardError(bool on) { errorsToStandardError_ = on; }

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

    const Projects& projects() const { return projects_; }
    const LoggingSession& session() const { return session_; }
    const FileNames& fileNames() const { return fileNames_; }
    const Settings& settings() const { return settings_; }
    int selectedRow() const override;
    TnewProjectDlg* newProjectDlg() const { return newProjectDlg_.get(); }

    // The controls, by the names they have always had.
    QToolButton* newProjBtn;
    QToolButton* GoBtn;
    QToolButton* StopBtn;
    QToolButton* deleteBtn;
    QToolButton* helpBtn;
    QToolButton* SearchBtn;
    QFrame* Bevel1;
    QLabel* tempInfo;
    QLabel* timeInfo;
    QFrame* timerPanel;
    QLabel* timerLabel;
    QListWidget* projectSelect;
    QStatusBar* StatusBar;
    QLabel* statusPanel; // the status bar's one panel
    QTimer* Timer1;
    QAction* newProject;
    QAction* StartStop;
    QAction* Help;
    QAction* deleteAction; // "delete"
    QAction* Search;

protected:
    // A close request only hides the window (or minimises it where no notification area could bring it
    // back); the program ends another way.
    void closeEvent(QCloseEvent* event) override;

private:
    // SessionView
    void setRowText(int row, const std::string& text) override;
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

    void buildControls();
    void buildActions();
    // Runs a handler; an error it raises is shown in the error box instead of reaching the event loop.
    void guarded(const std::function<void()>& handler);
    void reportError(const std::exception& error);
    // A shortcut runs only while the window is shown and no box or dialog of the program is open.
    void addShortcut(QAction*& action, const char* name, const QKeySequence& key, void (TMainOVForm::*handler)());

    void loadProjects();
    void saveProjects();
    void loadSettings();
    void saveSettings();
    void addRow(const std::string& title);
    void setSelectedRow(int row); // as the program, not the user: no change handler runs
    void rebuildList();

    MainServices services_;
    Projects projects_;
    LoggingSession session_;
    FileNames fileNames_;
    std::optional<ProjectFile> dataFile_; // set once the data folder is found
    Settings settings_;
    bool settingsLoaded_ = false;
    bool errorsToStandardError_ = false;
    bool canExit = false;
    std::unique_ptr<TnewProjectDlg> newProjectDlg_;
};

} // namespace orvanta
