#include "shell/data_keeper.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/safe_save.h"

#include <QFileSystemWatcher>

#include <cerrno>
#include <cstdio>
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
    if (!lock_.claim(folder_)) return false;
    folderId_ = folderId();
    for (const std::string& warning : lock_.warnings())
        std::fprintf(stderr, "Orvanta: %s.\n", warning.c_str());
    std::fflush(stderr);
    return true;
}

HandOver DataKeeper::handOver(int timeoutMs, int interruptFd) {
    const std::string socketPath = lock_.socketPath(); // a claim between attempts may change it
    return askFirstCopyToShow(socketPath, timeoutMs, interruptFd, [this] { return claim(); });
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
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
        if (folderId() == folderId_) return; // only a file in it changed
        try {
            ensureFolder();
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
    if (watcher_ && dataFile_ && watcher_->directories().isEmpty())
        watcher_->addPath(QString::fromStdString(folder_));
}

// Start-up

void DataKeeper::openFolder() {
    setupDataFolder(fileNames_, dataHome_);
    // A folder removed since the claim was made again just now: it is guarded again.
    if (folderId_)
        ensureFolder();
    else
        folderId_ = folderId();
    dataFile_.emplace(fileNames_.dataFile, dataWrite_, now_);
    journal_.emplace(folder_, machineName());
    removeStaleTempFilesOf(fileNames_.dataFile); // left by saves that a crash cut short
    removeStaleTempFilesOf(fileNames_.configFile);
    watchFolder();
}

void DataKeeper::loadTable(Projects& projects) {
    dataFile_->load(projects);
}

std::string DataKeeper::keptAsDamaged() const {
    return dataFile_ ? dataFile_->keptAsDamaged() : "";
}

StoredSettings DataKeeper::loadSettings() {
    const StoredSettings stored = loadSettingsFile(fileNames_.configFile);
    settingsOurs_ = true;
    return stored;
}

// Saving

std::optional<DataKeeper::FolderId> DataKeeper::folderId() const {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

void DataKeeper::ensureFolder() {
    const std::optional<FolderId> now = folderId();
    if (now && now == folderId_) return;
    // Removed while the program runs (and perhaps made again by a second start): made again when
    // missing, and guarded again.
    if (!now) setupDataFolder(fileNames_, dataHome_);
    folderId_ = folderId();
    watchFolder();
    if (!lock_.renew(folder_) && !std::exchange(sharedFolderTold_, true))
        say("Another Orvanta took " + folder_ + " while it was gone; end one of the two, or each keeps the " +
                "other's version as a conflict file.",
            true);
}

void DataKeeper::saveTable(const Projects& projects, const std::optional<RecordOverride>& running) {
    ensureFolder();
    const SaveReport report = dataFile_->save(projects, running ? &*running : nullptr);
    owed_ = false;
    lastSaveError_ = 0;
    if (!report.conflict.empty())
        say("ov.data was changed by another program; that version is kept as " + fileNameOf(report.conflict) +
                ".",
            false);
}

void DataKeeper::saveChanges(const Projects& projects, const std::optional<RecordOverride>& running) {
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
    saveSettingsFile(fileNames_.configFile, values);
}

void DataKeeper::settingsConfirmed(const StoredSettings& values) {
    settingsOurs_ = true;
    if (settingsMayBeWritten()) saveSettings(values);
}

void DataKeeper::programEnds(const Projects& projects, const std::optional<RecordOverride>& running,
                             const StoredSettings& values) {
    server_.reset();
    watcher_.reset();
    writeBoth(projects, running, values);
}

void DataKeeper::writeBoth(const Projects& projects, const std::optional<RecordOverride>& running,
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
