#include "shell/data_keeper.h"

#include "model/command_output.h"
#include "model/errors.h"
#include "model/file_kit.h"
#include "model/safe_save.h"
#include "model/side_files.h"
#include "shell/activation_token.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace orvanta {

DataKeeper::DataKeeper(std::string dataHome, WriteFn dataWrite, ProjectFile::Now now)
    : dataHome_(std::move(dataHome)), folder_(dataFolderPath(dataHome_)), dataWrite_(std::move(dataWrite)),
      now_(std::move(now)) {}

DataKeeper::~DataKeeper() = default;

void DataKeeper::say(const std::string& text, bool error) const {
    if (tell_) {
        tell_(text, error);
        return;
    }
    std::fprintf(stderr, "Orvanta: %s\n", text.c_str());
    std::fflush(stderr);
}

// The one running copy

bool DataKeeper::claim() {
    // The folder is noted before it is locked: one replaced in between is found changed, and guarded again.
    createFolders(folder_);
    pinFolder();
    if (!lock_.claim(folder_)) return false;
    for (const std::string& warning : lock_.warnings())
        std::fprintf(stderr, "Orvanta: %s.\n", warning.c_str());
    std::fflush(stderr);
    return true;
}

HandOver DataKeeper::handOver(int timeoutMs, int interruptFd) {
    const std::string socketPath = lock_.socketPath(); // a claim between attempts may change it
    return askFirstCopyToShow(
        socketPath, timeoutMs, interruptFd, [this] { return claim(); }, callerActivationToken());
}

std::string DataKeeper::unreachable() const {
    std::string text;
    for (const std::string& warning : lock_.warnings()) text += "Orvanta: " + warning + ".\n";
    return text + "Orvanta: another Orvanta keeps " + folder_ + " but did not answer, so this start ends.\n";
}

void DataKeeper::listen() {
    server_ = std::make_unique<InstanceServer>(lock_.takeListener(), lock_.socketPath());
    connect(server_.get(), &InstanceServer::showRequested, this, &DataKeeper::showRequested);
    watcher_ = std::make_unique<QFileSystemWatcher>();
    settle_ = std::make_unique<QTimer>();
    settle_->setSingleShot(true);
    settle_->setInterval(300); // a sync tool's files of one change come together
    connect(settle_.get(), &QTimer::timeout, this, &DataKeeper::ledgersChanged);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // Only a shared folder brings other machines' files: one machine alone is not woken again.
        if (path == QString::fromStdString(folder_) && shared_ && shared_->sharedFolder()) settle_->start();
        // The folder went (and perhaps came back): made again when missing, and guarded again. Or something
        // in it changed: where the folder itself cannot be locked, orvanta.lock perhaps, which is then made
        // again and locked. (Where it can, a lock file made again at once would keep `rm -rf` from
        // removing the folder.)
        try {
            ensureFolder(!lock_.holdsFolder());
        } catch (const std::exception&) {
            // cannot be made now: the next save tries again and tells why
        }
    });
    watchFolder();
}

void DataKeeper::setCommands(Commands* commands) {
    if (server_) server_->setCommands(commands);
}

void DataKeeper::statusChanged(const ProgramStatus& status) {
    if (server_) server_->statusChanged(status);
}

void DataKeeper::watchFolder() {
    if (!watcher_ || !dataFile_) return;
    // The folder's parent is watched too: the folder's removal is told there at once, while the folder's
    // own watch tells it only once nothing holds the folder open any more, and this copy holds its locks.
    // A watch is on a folder, not on its name: once a folder went, its watch went with it, whatever the
    // watcher's list still says, and the folder there now is watched afresh. Which folder it is is noted
    // first, so that one replaced meanwhile is found changed at the next event.
    const auto watch = [this](const std::string& folder, std::optional<FolderId>& watched) {
        const std::optional<FolderId> now = idOf(folder);
        if (!now || now == watched) return;
        const QString path = QString::fromStdString(folder);
        if (watcher_->directories().contains(path)) watcher_->removePath(path);
        watched = watcher_->addPath(path) ? now : std::nullopt;
    };
    watch(folder_, watchedId_);
    watch(folderOfPath(folder_), watchedParentId_);
}

// Start-up

void DataKeeper::openFolder() {
    setupDataFolder(fileNames_, dataHome_);
    // A folder removed since the claim was made again just now: it is guarded again.
    if (folderId_)
        ensureFolder();
    else
        pinFolder();
    dataFile_.emplace(fileNames_.dataFile, dataWrite_, now_);
    const std::string machine = machineName();
    journal_.emplace(folder_, machine);
    shared_.emplace(folder_, machine);
    dataFile_->setExplained([this](const std::string& path) {
        std::string bytes;
        return readRegularFile(path, bytes) == 0 && shared_->programWrote(bytes);
    });
    removeStaleTempFilesOf(fileNames_.dataFile); // left by saves that a crash cut short
    removeStaleTempFilesOf(fileNames_.configFile);
    watchFolder();
}

void DataKeeper::loadTable(Projects& projects) {
    // The file's bytes tell an edit from another machine's save; a folder that one machine alone uses
    // does not need them.
    std::string bytes;
    const int err = shared_->sharedFolder() ? readRegularFile(fileNames_.dataFile, bytes) : ENOENT;
    const std::optional<std::string> read = err == 0 ? std::optional<std::string>(bytes) : std::nullopt;
    // A table that the ledgers of a shared folder take up: what they say came back is told, and an
    // ov.data that says less than they do is written again.
    const auto share = [&](bool whole) {
        try {
            for (const std::string& title : shared_->start(projects, read, whole))
                startNotices_.push_back(cameBackNotice(title));
            if (shared_->ledgerOwed() || (shared_->shared() && (!read || *read != dataFileText(projects))))
                owed_ = true;
        } catch (const std::exception& e) {
            say(withFullStop(e.what()), true);
        }
    };
    try {
        dataFile_->load(projects);
    } catch (...) {
        share(false);
        throw;
    }
    share(true);
}

std::string DataKeeper::keptAsDamaged() const {
    return dataFile_ ? dataFile_->keptAsDamaged() : "";
}

StoredSettings DataKeeper::loadSettings() {
    const StoredSettings stored = loadSettingsFile(fileNames_.configFile);
    settingsOurs_ = true;
    loadedSettings_ = stored;
    return stored;
}

// Saving

std::optional<DataKeeper::FolderId> DataKeeper::idOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

std::optional<DataKeeper::FolderId> DataKeeper::folderId() const {
    return idOf(folder_);
}

void DataKeeper::pinFolder() {
    pinned_.emplace(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    folderId_.reset();
    if (pinned_->get() >= 0 && ::fstat(pinned_->get(), &st) == 0) folderId_ = FolderId{st.st_dev, st.st_ino};
}

void DataKeeper::ensureFolder(bool relock) {
    const std::optional<FolderId> now = folderId();
    const bool changed = !now || now != folderId_;
    if (changed) {
        // Removed while the program runs (and perhaps made again at once, by someone else or a second
        // start): made again when missing, and guarded again.
        if (!now) setupDataFolder(fileNames_, dataHome_);
        pinFolder();
    }
    watchFolder();
    if ((changed || relock) && !lock_.renew(folder_) && !std::exchange(sharedFolderTold_, true))
        say("Another Orvanta took " + folder_ + " while it was gone; end one of the two, or each keeps the " +
                "other's version as a conflict file.",
            true);
}

void DataKeeper::saveTable(Projects& projects, const std::optional<RecordOverride>& running) {
    ensureFolder();
    // The ledger first: an ov.data that a program wrote is known as such wherever it arrives. A ledger
    // that cannot be written does not keep ov.data from being saved; its error is told after.
    std::optional<IOError> ledgerError;
    try {
        shared_->save(projects, running ? &*running : nullptr, running ? running->session : std::string());
    } catch (const IOError& e) {
        ledgerError = e;
    }
    const SaveReport report = dataFile_->save(projects, running ? &*running : nullptr);
    owed_ = false;
    lastSaveError_ = 0;
    if (!report.conflict.empty())
        say("ov.data was changed by another program; that version is kept as " + fileNameOf(report.conflict) +
                ".",
            false);
    if (ledgerError) throw *ledgerError;
}

void DataKeeper::minuteDue(Projects& projects, const std::optional<RecordOverride>& running) {
    if (!shared_ || !running || !shared_->otherRunning(150)) return tableChanged(projects, running);
    try {
        ensureFolder();
        shared_->save(projects, &*running, running->session);
        owed_ = false;
        lastSaveError_ = 0;
    } catch (const IOError& e) {
        owed_ = true;
        if (std::exchange(lastSaveError_, e.code()) != e.code()) say(withFullStop(e.what()), true);
    }
}

std::string DataKeeper::cameBackNotice(const std::string& title) {
    return "“" + titleAsText(title) +
           "” came back: time was logged on it on another computer after it was deleted here.";
}

std::vector<std::string> DataKeeper::takeStartNotices() {
    return std::exchange(startNotices_, {});
}

bool DataKeeper::foldLedgers(Projects& projects, const std::optional<RecordOverride>& running) {
    if (!shared_) return false;
    keepSyncCopies();
    std::vector<std::string> cameBack;
    const ProjectKey runningKey = running ? projects[running->index].key : 0;
    if (!shared_->fold(projects, cameBack, running ? &runningKey : nullptr)) return false;
    for (const std::string& title : cameBack) say(cameBackNotice(title), false);
    std::string bytes;
    const bool stale =
        !running && (readRegularFile(fileNames_.dataFile, bytes) != 0 || bytes != dataFileText(projects));
    if (shared_->ledgerOwed() || stale) {
        std::optional<RecordOverride> moved = running;
        if (moved)
            for (std::size_t row = 0; row < projects.size(); ++row)
                if (projects[row].key == runningKey) moved->index = row;
        tableChanged(projects, moved);
    }
    return true;
}

void DataKeeper::keepSyncCopies() {
    if (!dataFile_) return;
    const std::time_t now = now_ ? now_() : std::time(nullptr);
    for (const std::string* file : {&fileNames_.dataFile, &fileNames_.configFile}) {
        for (const std::string& copy : syncToolCopies(*file)) {
            std::string bytes;
            if (readRegularFile(copy, bytes) != 0) continue;
            // A copy of ov.data that a program wrote holds nothing the ledgers do not; a copy of the
            // settings is there to look at, the settings staying as ovconf has them. Either way the copy
            // goes out of the way under the side-file pattern, and nothing is deleted.
            const bool explained = file != &fileNames_.dataFile || (shared_ && shared_->programWrote(bytes));
            try {
                const std::string kept = keepAside(*file, copy, "conflict", now);
                ::unlink(copy.c_str());
                if (!explained)
                    say("A file-sync tool kept another version of " + fileNameOf(*file) + " as " +
                            fileNameOf(copy) + "; it is now " + fileNameOf(kept) + ", and " +
                            fileNameOf(*file) + " stays as it is.",
                        false);
            } catch (const IOError&) {
                // cannot be moved now: the next change of the folder tries again
            }
        }
    }
}

void DataKeeper::tableChanged(Projects& projects, const std::optional<RecordOverride>& running) {
    if (!dataFile_) return;
    owed_ = true;
    try {
        saveTable(projects, running);
    } catch (const IOError& e) {
        if (e.code() != lastSaveError_) {
            lastSaveError_ = e.code();
            say(withFullStop(e.what()), true);
        }
    }
}

void DataKeeper::append(const std::vector<JournalRecord>& records) {
    if (!journal_) throw IOError(ioc::PathNotFound);
    ensureFolder();
    journal_->append(records);
}

JournalReading DataKeeper::readAll() const {
    return journal_ ? journal_->readAll() : JournalReading{};
}

JournalReading DataKeeper::readRecent() const {
    return journal_ ? journal_->readRecent() : JournalReading{};
}

void DataKeeper::keepSessionRecord(const JournalRecord& record) {
    if (!journal_) return;
    try {
        append(record);
        lastJournalError_ = 0;
    } catch (const IOError& e) {
        if (std::exchange(lastJournalError_, e.code()) != e.code())
            say("The session could not be written to " + fileNameOf(journal_->path()) + ": " +
                    withFullStop(e.what()),
                true);
    }
}

bool DataKeeper::settingsMayBeWritten() const {
    return dataFile_ && settingsOurs_;
}

void DataKeeper::saveSettings(const StoredSettings& values) {
    ensureFolder();
    // Per key: what another machine wrote into a shared ovconf meanwhile stays, unless this run changed
    // the same key.
    struct stat st {};
    const StoredSettings merged =
        ::stat(fileNames_.configFile.c_str(), &st) == 0
            ? mergeSettings(loadSettingsFile(fileNames_.configFile), loadedSettings_, values)
            : values;
    saveSettingsFile(fileNames_.configFile, merged);
    loadedSettings_ = merged;
}

void DataKeeper::settingsConfirmed(const StoredSettings& values) {
    settingsOurs_ = true;
    if (settingsMayBeWritten()) saveSettings(values);
}

void DataKeeper::programEnds(Projects& projects, const std::optional<RecordOverride>& running,
                             const StoredSettings& values) {
    server_.reset();
    settle_.reset();
    watcher_.reset();
    writeBoth(projects, running, values);
}

void DataKeeper::writeBoth(Projects& projects, const std::optional<RecordOverride>& running,
                           const StoredSettings& values) {
    // Each on its own: a failure is told and the other file is still written.
    try {
        if (dataFile_) saveTable(projects, running);
    } catch (const std::exception& e) {
        say(withFullStop(e.what()), true);
    }
    try {
        if (settingsMayBeWritten()) saveSettings(values);
    } catch (const std::exception& e) {
        say(withFullStop(e.what()), true);
    }
}

} // namespace orvanta
