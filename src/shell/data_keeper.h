#pragma once
// The keeper of the data folder: its two files, its lock and its socket, what is owed to disk and what
// was last reported. It needs no window: the window tells it that the table changed, that a minute is
// due and that the program ends, and tells the user what the keeper has to say.

#include "model/file_kit.h"
#include "model/history.h"
#include "model/journal_file.h"
#include "model/project_file.h"
#include "model/settings.h"
#include "model/shared_table.h"
#include "shell/SHFolder.h"
#include "shell/hand_over.h"
#include "shell/instance_lock.h"
#include "shell/instance_server.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace orvanta {

class DataKeeper : public QObject, public JournalStore {
    Q_OBJECT
public:
    // `dataHome` is the user's data folder, in which the program's own folder lives. `dataWrite` stands
    // in for write(2) in the data file's saves and `now` for the wall clock, in tests.
    explicit DataKeeper(std::string dataHome, WriteFn dataWrite = {}, ProjectFile::Now now = {});
    ~DataKeeper() override;

    // How the keeper speaks to the user: a notice, or an error when `error`. Until it is set, standard error.
    using Tell = std::function<void(const std::string& text, bool error)>;
    void setTell(Tell tell) { tell_ = std::move(tell); }

    // The one running copy, before any window opens. True when this start now guards the data folder
    // (what the user should know about the guard is said on standard error); false when another copy does.
    bool claim();
    // For a second start: asks the copy that guards the folder to show its window (askFirstCopyToShow),
    // and takes the folder over (Claimed) should that copy end meanwhile. The caller's activation token
    // goes with the request (callerActivationToken).
    HandOver handOver(int timeoutMs, int interruptFd);
    // Why a second start could not reach the first copy, for standard error: a line or two.
    std::string unreachable() const;
    // From the event loop's start on, second starts are answered: each asks for the window. The data
    // folder is watched from then on: removed, it is made again at once and guarded again.
    void listen();
    // Commands that come through the socket are carried out on `commands` (none: answered as by a copy
    // that is starting); followers of the status are told of each change.
    void setCommands(Commands* commands);
    void statusChanged(const ProgramStatus& status);
    const std::string& dataFolder() const { return folder_; }

    // Start-up. Finds the data folder (made with mode 0700 when missing) and sets the file names, then
    // removes what interrupted saves left; IOError when the folder cannot be made.
    void openFolder();
    // Appends the data file's records to `projects`. On failure the records read before it stay and the
    // error propagates; keptAsDamaged() then names the side file that holds the file as it was.
    void loadTable(Projects& projects);
    std::string keptAsDamaged() const;
    // The settings file's values (its defaults when it is missing or unreadable). From now on the
    // settings may be written.
    StoredSettings loadSettings();

    // While the program runs: the data file is saved, `running` (the running session's record as a stop
    // would leave it, or none) in place of its row. A failed save is told once per cause and owed until a
    // save goes through.
    // New projects get their names in the ledgers (keys) as they are saved.
    void tableChanged(Projects& projects, const std::optional<RecordOverride>& running);
    // The minute save: as tableChanged, but while a session runs here and another machine logs too, it
    // writes this machine's ledger alone: ov.data, which both write, waits for the next change, so that
    // the sync tool meets fewer versions of it.
    void minuteDue(Projects& projects, const std::optional<RecordOverride>& running);
    bool saveOwed() const { return owed_; }

    // The other machines' ledgers in a shared folder, as they are now, are folded into the table; false
    // when nothing changed. What comes back is told; ov.data follows when no session runs here (so that
    // two machines do not answer each other's saves) and when this machine's ledger has news.
    bool foldLedgers(Projects& projects, const std::optional<RecordOverride>& running);
    // What the start-up has to tell (projects that came back), for the window to tell once it runs:
    // nothing of a shared folder opens a box before then.
    std::vector<std::string> takeStartNotices();
    // The settings dialog closed with OK: the settings may be written from now on, and are written at
    // once. SettingsWriteError when they cannot be.
    void settingsConfirmed(const StoredSettings& values);

    // The session manager's commit request: both files are written, each failure told on its own. A file
    // that start-up did not read is never replaced by what start-up left (no folder: nothing at all;
    // settings neither read nor confirmed: no settings file).
    void writeBoth(Projects& projects, const std::optional<RecordOverride>& running,
                   const StoredSettings& values);
    // The program ends: second starts are no longer answered (they wait for the guard, which is held
    // until the process ends), then both files are written as by writeBoth.
    void programEnds(Projects& projects, const std::optional<RecordOverride>& running,
                     const StoredSettings& values);

    const FileNames& fileNames() const { return fileNames_; }

    // The journal of sessions (JournalStore), once the data folder is found: this machine's file in it,
    // and every machine's for reading. Before that, nothing is read and an append fails with IOError 3.
    void append(const std::vector<JournalRecord>& records) override;
    using JournalStore::append;
    JournalReading readAll() const override;
    JournalReading readRecent() const override;
    // A session's record for the journal; a failure is told once per cause, the session goes on.
    void keepSessionRecord(const JournalRecord& record);

signals:
    void showRequested();
    // Something in the data folder changed (a sync tool brought another machine's files, perhaps):
    // time to fold the ledgers in. Told once things settle, a moment after the last change.
    void ledgersChanged();

private:
    void saveTable(Projects& projects, const std::optional<RecordOverride>& running);
    // A sync tool's copies of ov.data and ovconf that it kept when two machines changed one: each is
    // kept under the side-file pattern and taken out of the way; one that no ledger explains is told.
    void keepSyncCopies();
    static std::string cameBackNotice(const std::string& title);
    void saveSettings(const StoredSettings& values);
    bool settingsMayBeWritten() const;
    struct FolderId {
        dev_t device;
        ino_t inode;
        friend bool operator==(const FolderId&, const FolderId&) = default;
    };
    static std::optional<FolderId> idOf(const std::string& folder);
    std::optional<FolderId> folderId() const;
    void pinFolder();
    void ensureFolder(bool relock = false);
    void watchFolder();
    void say(const std::string& text, bool error) const;

    std::string dataHome_;
    std::string folder_; // the program's own folder in dataHome_
    WriteFn dataWrite_;
    ProjectFile::Now now_;
    Tell tell_;
    InstanceLock lock_;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    FileNames fileNames_;
    std::optional<ProjectFile> dataFile_; // set once the data folder is found
    std::optional<JournalFile> journal_;  // likewise
    std::optional<SharedTable> shared_;   // likewise
    std::unique_ptr<QTimer> settle_;      // a moment after the folder changed: ledgersChanged
    StoredSettings loadedSettings_;       // as read or last written: the keys this run changed are written
    std::vector<std::string> startNotices_;
    int lastJournalError_ = 0;         // the cause of the failed append last told, 0 after one went through
    std::optional<FolderId> folderId_; // the data folder that the locks guard
    bool settingsOurs_ = false;        // read at start-up or confirmed in the dialog: may be written
    bool owed_ = false;                // the table differs from the data file: a save is owed
    int lastSaveError_ = 0;            // the cause of the failed save last told, 0 after a save went through
    bool sharedFolderTold_ = false;    // another copy took the folder made again: told once

    std::optional<FileDescriptor> pinned_;    // the guarded folder held open: no later folder takes its inode
    std::optional<FolderId> watchedId_;       // the data folder that the watcher watches
    std::optional<FolderId> watchedParentId_; // and the folder it lies in
};

} // namespace orvanta
