/*
 * Answers each read command from disk, building its answer afresh on every call. The table comes
 * from the data file with the shared ledgers added, and the sessions come from the journal. The
 * table is read for the sessions only when one of them has to be closed. Reports and logs hand the
 * reading of sessions to makeReport and makeLog as a callback.
 */
#include "shell/files_at_rest.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/history.h"
#include "model/journal_file.h"
#include "model/project_file.h"
#include "model/shared_table.h"
#include "shell/journal_queries.h"

#include <QDate>

#include <algorithm>
#include <unordered_set>

namespace orvanta {

// The clock is kept by reference, so it must outlive this object.
FilesAtRest::FilesAtRest(std::string dataFolder, const Clock& clock)
    : folder_(std::move(dataFolder)), clock_(clock) {}

ProgramStatus FilesAtRest::status() {
    return {}; // nothing runs without the program
}

Projects FilesAtRest::table() const {
    Projects projects;
    const std::string path = folder_ + "/ov.data";
    try {
        readDataFile(path, projects);
    } catch (const std::exception& e) {
        throw CommandError(CommandFailure::Failed, path + " cannot be read: " + e.what());
    }
    // In a folder that machines share, the table is what their ledgers add up to, as the next start
    // will take it: read, nothing written.
    std::string bytes;
    // A second read of the same file, now as raw bytes for SharedTable; when it fails, nullopt is
    // passed instead.
    const int err = readRegularFile(path, bytes);
    SharedTable shared(folder_, machineName());
    shared.start(projects, err == 0 ? std::optional<std::string>(bytes) : std::nullopt, true);
    return projects;
}

ProjectListing FilesAtRest::projects() {
    return {table(), -1};
}

std::vector<Session> FilesAtRest::sessions(std::vector<std::string>& unreadable) const {
    const JournalFile journal(folder_, machineName());
    JournalReading reading = journal.readAll();
    unreadable = std::move(reading.unreadable);
    std::vector<Session> sessions = std::move(reading.sessions);
    std::unordered_set<std::string> cutOff;
    // Only names still open in this reading are closed below; any other open session keeps its
    // empty end.
    for (const Session& session : journal.readRecent().sessions)
        if (!session.end) cutOff.insert(session.name);
    // With nothing to close, the table is not needed, so an unreadable data file does not fail the
    // command here.
    if (cutOff.empty()) return sessions;
    const Projects projects = table();
    for (Session& session : sessions) {
        if (session.end || !cutOff.count(session.name)) continue;
        session.seconds = cutSeconds(session, projects);
        // The end is derived from the counted seconds: a start at 1000 with 600 seconds ends at
        // 1600.
        session.end = clock_.instantAt(session.start.utc + session.seconds);
        session.cut = true;
    }
    return sessions;
}

ReportResult FilesAtRest::report(const DayRangeRequest& days, const QString& by) {
    const std::int64_t now = clock_.utcNow();
    std::vector<std::string> unreadable;
    ReportResult result =
        makeReport([&] { return sessions(unreadable); }, days, by, QDate::currentDate(), now);
    // Moved only now, because the list is filled when makeReport calls the lambda.
    result.unreadable = std::move(unreadable);
    return result;
}

LogResult FilesAtRest::log(const DayRangeRequest& days) {
    const std::int64_t now = clock_.utcNow();
    std::vector<std::string> unreadable;
    LogResult result = makeLog([&] { return sessions(unreadable); }, days, QDate::currentDate(), now);
    result.unreadable = std::move(unreadable);
    return result;
}

} // namespace orvanta
