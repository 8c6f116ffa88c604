#pragma once
// The commands the running copy carries out for the command line and for D-Bus: one layer, so that both
// ways behave alike. Each command either does its work or throws CommandError; nothing changes then.

#include "model/command_output.h"
#include "model/journal.h"
#include "model/project.h"
#include "model/report.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

// Why a command was not carried out, and the exit code of the command line for it.
enum class CommandFailure {
    Failed = 1,        // it could not be done (an answer that never came, a file that could not be read)
    Usage = 2,         // a bad argument: an estimate, a title or a date
    NotRunning = 3,    // no copy runs (or it is ending) for a command that needs one
    NoSuchProject = 4, // no project has that title, or none is selected
    NotReady = 5,      // the copy is still starting; asking again a moment later is right
    Waiting = 6,       // taken, and carried out once the user has answered the box that is open in Orvanta
};

class CommandError : public std::runtime_error {
public:
    CommandError(CommandFailure failure, const std::string& message)
        : std::runtime_error(message), failure_(failure) {}
    CommandFailure failure() const { return failure_; }

private:
    CommandFailure failure_;
};

// The days a report or a log covers, as the caller gave them: DATEs ("2026-12-01", "yesterday",
// "last-week", ...: daySpanOf), or empty for the default (today; `to` alone: what it names; `from`
// alone: from then to today).
struct DayRangeRequest {
    QString from;
    QString to;
};

struct ProjectListing {
    Projects projects; // the running project's `used` with the session so far
    int runningRow = -1;
};

struct ReportResult {
    std::string from; // "2026-12-01"
    std::string to;
    ReportBy by = ReportBy::Project;
    std::vector<ReportRow> rows;
    // The journal files that could not be read (JournalReading::unreadable): the rows hold the rest.
    std::vector<std::string> unreadable;
};

struct LogResult {
    std::string from;
    std::string to;
    Period period;
    std::int64_t now = 0;
    std::vector<Session> sessions;       // those in the period, sorted by start
    std::vector<std::string> unreadable; // as in ReportResult
    // Each session's short name (session_names.h), in the order of `sessions`: told apart from every
    // session of the journal, not only from those in the period, so that a name from the log names one.
    std::vector<std::string> names;
};

// The commands that only read: the running copy carries them out, and the files do when none runs
// (FilesAtRest).
class ReadCommands {
public:
    virtual ~ReadCommands() = default;
    virtual ProgramStatus status() = 0;
    virtual ProjectListing projects() = 0;
    virtual ReportResult report(const DayRangeRequest& days, const QString& by) = 0;
    virtual LogResult log(const DayRangeRequest& days) = 0;
};

// The mends of the history: the running copy carries them out, and the files do, under the data folder's
// lock, when none runs (MendsAtRest). Each is one record of the journal, made by the history window's
// rules and refused in its words (CommandError Usage); it answers the session as it now is, or as it was
// when it is removed, in a log of that session alone. A SESSION is a prefix of a session's name, at
// least its short name: CommandError NoSuchProject when no session has it, Usage when several do.
// Moments are the exact form of momentText().
class MendCommands {
public:
    virtual ~MendCommands() = default;
    // A finished session on the first project titled `title` (its bytes, or its text as shown).
    virtual LogResult track(const std::string& title, const QString& from, const QString& to) = 0;
    // The session's start, end and project; each left as it is when empty.
    virtual LogResult edit(const std::string& session, const QString& start, const QString& end,
                           const std::string& project) = 0;
    virtual LogResult remove(const std::string& session) = 0;
};

// Every command: those that read, those that mend the history, and those that need the running copy. A
// new command is a member here (of ReadCommands when it only reads) and a row of the table
// (command_table.h).
class Commands : public ReadCommands, public MendCommands {
public:
    // Starts a session on the first project whose title is `title` (its bytes, or its text as shown),
    // or on the selected row when `title` is empty; a running session on another project is stopped
    // and booked first. Nothing when that project runs already. Titles are the caller's bytes.
    virtual void start(const std::string& title) = 0;
    virtual void stop() = 0;
    virtual void toggle() = 0;
    // A new project at the end of the list, selected, by the new-project dialog's rules.
    virtual void add(const std::string& title, const QString& estimate) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toggleWindow() = 0; // the global hotkey's rule
    virtual void quit() = 0;         // the tray menu's Exit, once the answer is on its way
    // A MOMENT `at` in the form momentOf reads: a start that began then (the session running on another
    // project stops then; the one running on this project is given it as its earlier start), and a stop
    // that came then. Usage when it is no moment, lies in the future, comes before the start it ends, or
    // the session would overlap another (in the history window's words).
    virtual void startAt(const std::string& title, const QString& at) = 0;
    virtual void stopAt(const QString& at) = 0;
    // A start on the project of the session that ended last, on any computer; at `at` when it is given.
    // NoSuchProject when there is no session, or its project is no longer in the table.
    virtual void continueLast(const QString& at) = 0;
};

} // namespace orvanta
