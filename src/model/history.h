#pragma once
// The history of sessions: what the journal holds, the running session with its seconds so far, and the
// mends a user makes by hand. Every mend changes the project table by exactly its difference and is kept
// in the journal as a record of its own, so the original stays readable.

#include "model/clock.h"
#include "model/journal.h"
#include "model/logging_session.h"
#include "model/project.h"
#include "model/time_texts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// What the journal files hold, for reading.
struct JournalReading {
    std::vector<Session> sessions; // as replay() leaves them
    // The lines that were skipped, each "<file> line <n>", in the order read.
    std::vector<std::string> skipped;
    // The journal files (or the folder) that could not be opened or read to their end, each
    // "<path> cannot be read: <why>"; what was read of them before the failure is in `sessions`.
    std::vector<std::string> unreadable;
};

// The journal files of the data folder.
class JournalStore {
public:
    virtual ~JournalStore() = default;
    // Appends records to this machine's journal in one write and flushes them to disk; IOError when it
    // cannot.
    virtual void append(const std::vector<JournalRecord>& records) = 0;
    void append(const JournalRecord& record) { append(std::vector<JournalRecord>{record}); }
    // The sessions of every machine's records.
    virtual JournalReading readAll() const = 0;
    // The sessions of the end of this machine's journal, where a session that a crash cut off is: the
    // records of a start-up and of the run that followed it. Start-up reads no more than that.
    virtual JournalReading readRecent() const = 0;
};

class History {
public:
    // `tableChanged` is called after a mend changed the table, which must then be saved.
    History(Projects& projects, LoggingSession& session, JournalStore& journal, const Clock& clock,
            std::function<void()> tableChanged);

    // Start-up, once the table is loaded: this machine's sessions that were still running when the
    // program was cut off (a crash, SIGKILL, a lost X server) are closed with the seconds the minute
    // saves booked to their project, and marked as cut. IOError when the journal cannot be written.
    void closeCutSessions();

    // Every session of every machine's journal, sorted by start; the running session with its seconds
    // so far. The lines that could not be read are in skipped() afterwards.
    std::vector<Session> sessions();
    const std::vector<std::string>& skipped() const { return skipped_; }
    const std::vector<std::string>& unreadable() const { return unreadable_; } // JournalReading::unreadable
    // The project table, whose titles a mend may name.
    const Projects& projects() const { return projects_; }
    const Clock& clock() const { return clock_; }

    // Mends; `now` is the wall clock in UTC seconds. Each returns why it was refused, in a plain
    // sentence, or an empty text when it was made. A refused mend changes nothing. IOError when the
    // journal cannot be written (then nothing changed either). A project is named by its title and its
    // place among the projects of that title (1: the first). A mend books its difference to the
    // projects' time used and sessions, never below zero: where the table holds less than the journal
    // says (ov.data edited by hand), what the table holds is taken away.
    // A refusal names the moments of another session in `texts`' forms (the date left out of an end on
    // the day it started); without them, as "2026-12-16 09:00:00".
    //   add     a session by hand on the project, from `start` to `end`;
    //   change  the session `name`: its project, start and end; the running session may only be given an
    //           earlier start (`end` none). A session whose project left the table keeps it (its times
    //           may change); only a project it moves to must be in the table;
    //   remove  the session `name`; not the running one.
    std::string add(const std::string& title, std::int64_t start, std::int64_t end, std::int32_t place = 1,
                    const MomentTexts* texts = nullptr);
    std::string change(const std::string& name, const std::string& title, std::int64_t start,
                       std::optional<std::int64_t> end, std::int32_t place = 1,
                       const MomentTexts* texts = nullptr);
    std::string remove(const std::string& name);
    // Why a session that began at `start` and runs on until now would be refused, in add()'s words: a start
    // still to come, or an overlap with another session. The one running here is left out: a start on
    // another project stops it at `start`.
    std::string startRefusal(std::int64_t start, const MomentTexts* texts = nullptr);
    // Why remove() and change() would refuse `session` whatever the mend, or an empty text when they may
    // go on: it runs here (no deletion), or on another computer (neither). And why the project of
    // `session` cannot be changed: it runs here.
    std::string removalRefusal(const Session& session) const;
    std::string changeRefusal(const Session& session) const;
    std::string projectChangeRefusal(const Session& session) const;
    // The milliseconds so far of the session `name` when it is the one running here; none for any other.
    std::optional<std::int64_t> millisecondsSoFar(const std::string& name) const;
    // The project in `row` leaves the table. When another project has its title, the journal keeps the
    // change of places first (IOError when it cannot: then the project must stay), so that every session
    // stays booked to its own project.
    void dropProject(std::size_t row);

private:
    // Reads the journal again into sessions_, the running session with its seconds so far.
    void read();
    std::optional<Session> find(const std::string& name);
    std::string refusal(const std::string* title, std::int32_t place, std::int64_t start,
                        std::optional<std::int64_t> end, const std::string* replacing,
                        const MomentTexts* texts);
    bool runsHere(const std::string& name) const;
    // The place a record about `session` gives it when it stays with its project: its own; for a session
    // whose project left the table while another had its title (place 0, which no record holds), the
    // first place past the projects of that title in the table. No project has that place, and a later
    // drop of an earlier project of the title moves it up as it moves the table's projects.
    std::int32_t keptPlace(const Session& session) const;
    std::int64_t now() const;
    // When a record about `session` is written: now, but never before its last record.
    std::int64_t after(const Session& session) const;
    // A project's time used and sessions after a difference is booked on the project of `title` and
    // `place`; none when the table no longer has it.
    struct Booking {
        std::size_t row;
        std::int32_t used;
        std::int32_t sessions;
    };
    std::optional<Booking> booking(const std::string& title, std::int32_t place, std::int64_t seconds,
                                   std::int32_t sessions) const;
    // Keeps the mend (with the running session's new base, when it moves) and books it.
    void commit(JournalRecord mend, const std::vector<std::optional<Booking>>& bookings);

    Projects& projects_;
    LoggingSession& session_;
    JournalStore& journal_;
    const Clock& clock_;
    std::function<void()> tableChanged_;
    std::vector<std::string> skipped_;
    std::vector<std::string> unreadable_;
    std::vector<Session> sessions_; // as last read
};

// The seconds a session that a crash cut off is closed with: what the minute saves booked onto its
// project, the project's `used` now minus its `before`, and none when the table no longer has it.
std::int32_t cutSeconds(const Session& open, const Projects& projects);

} // namespace orvanta
