/*
 * Joins the journal's sessions with the one running here, and applies mends made by hand to both
 * the journal and the project table. A mend reads the journal again, asks refusal() and its
 * relatives whether it may go on, works out the new totals with booking() and hands both to
 * commit(). The journal is written before the table or the running session changes, so an append
 * that throws leaves them as they were. `sessions_` is the shared state: refusal() compares
 * against it and does not refresh it, so read() must come first.
 */
#include "model/history.h"

#include "model/title_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>

namespace orvanta {

namespace {

// Brings a 64-bit count into the range of the table's fields: -5 becomes 0, and 3000000000 becomes
// 2147483647.
std::int32_t clampedSeconds(std::int64_t seconds) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
}

std::string quoted(const std::string& title) {
    return "\"" + titleForDisplay(title) + "\"";
}

bool sameDay(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

std::int32_t cutSeconds(const Session& open, const Projects& projects) {
    // The minute saves booked the session's seconds so far onto its project's `used`.
    const std::optional<std::size_t> row = rowOfProject(projects, open.title, open.place);
    // With `used` at 5000 and `before` at 4100 the session is closed with 900 seconds. If `used`
    // has since dropped below `before`, the clamp gives 0; the subtraction is done in 64 bits so
    // that it cannot overflow.
    return clampedSeconds(row && open.before ? std::int64_t{projects[*row].used} - *open.before : 0);
}

History::History(Projects& projects, LoggingSession& session, JournalStore& journal, const Clock& clock,
                 std::function<void()> tableChanged)
    : projects_(projects), session_(session), journal_(journal), clock_(clock),
      tableChanged_(std::move(tableChanged)) {}

std::int64_t History::now() const {
    return clock_.utcNow();
}

// The table is left alone, because its `used` already holds the seconds written here. The loop
// does not ask whether an open session runs here, so this must be called before logging starts, or
// the live session could be closed as cut.
void History::closeCutSessions() {
    const JournalReading own = journal_.readRecent();
    for (const Session& open : own.sessions) {
        if (open.end) continue;
        const std::int32_t seconds = cutSeconds(open, projects_);
        // The end is derived from the booked seconds and not from the present time: a start at
        // 1000 with 900 seconds ends at 1900, however long the program was down.
        const Instant end = clock_.instantAt(open.start.utc + seconds);
        // Place 0 marks a session whose project left the table; no record holds it, so at least 1
        // is written.
        journal_.append({after(open), RecordKind::Cut, open.name, open.start, end, seconds, open.before,
                         open.title, std::max(open.place, 1)});
    }
}

void History::read() {
    JournalReading reading = journal_.readAll();
    skipped_ = std::move(reading.skipped);
    unreadable_ = std::move(reading.unreadable);
    sessions_ = std::move(reading.sessions);
    if (session_.logging()) {
        // The running session with its seconds so far, also when its start could not be written.
        const auto running = std::find_if(sessions_.begin(), sessions_.end(),
                                          [&](const Session& s) { return s.name == session_.sessionName(); });
        // The active project is a valid row only while a session is logging, which the test above
        // ensures.
        const auto row = static_cast<std::size_t>(session_.activeProject());
        Session current{session_.sessionName(),  projects_[row].title, placeOf(projects_, row),
                        session_.startInstant(), std::nullopt,         session_.secondsSoFar(),
                        session_.usedBefore()};
        if (running != sessions_.end()) {
            // `current` is built from the live session, which does not carry this mark; without
            // the copy a running session given an earlier start would no longer show as mended.
            current.mended = running->mended;
            *running = current;
        } else {
            // Inserting at the upper bound keeps the list sorted by start and puts the running
            // session after others that began in the same second.
            sessions_.insert(std::upper_bound(sessions_.begin(), sessions_.end(), current,
                                              [](const Session& a, const Session& b) {
                                                  return a.start.utc < b.start.utc;
                                              }),
                             current);
        }
    }
}

std::vector<Session> History::sessions() {
    read();
    return sessions_;
}

std::optional<Session> History::find(const std::string& name) {
    read();
    const auto found =
        std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.name == name; });
    if (found == sessions_.end()) return std::nullopt;
    return *found;
}

// Returns the first reason against a session from `start` to `end`, or an empty text. A null
// `title` skips the project check, a missing `end` means the session lasts until now, and
// `replacing` names a session to leave out, so that a changed session does not collide with its
// own old times.
std::string History::refusal(const std::string* title, std::int32_t place, std::int64_t start,
                             std::optional<std::int64_t> end, const std::string* replacing,
                             const MomentTexts* texts) {
    if (title && !rowOfProject(projects_, *title, place))
        return "There is no project " + quoted(*title) + " in the list.";
    if (end && *end <= start) return "The end of a session must come after its start.";
    if (start > now() || (end && *end > now())) return "A session cannot lie in the future.";
    const std::int64_t to = end ? *end : now();
    for (const Session& other : sessions_) {
        if (replacing && other.name == *replacing) continue;
        // A session open in another machine's journal may be running there, or may have been cut off
        // by a crash that machine has not started again since: it holds up no mend.
        if (!other.end && !runsHere(other.name)) continue;
        const std::int64_t otherTo = other.end ? other.end->utc : now();
        // Both spans exclude their end, so sessions may touch: one from 10:00 to 11:00 does not
        // hinder one that starts at 11:00, since 11:00 < 11:00 is false.
        if (start < otherTo && other.start.utc < to) {
            // As the history's table writes a session: the end without its date on the day it started.
            static const IsoMomentTexts iso;
            const MomentTexts& forms = texts ? *texts : iso;
            const LocalDateTime from = clock_.localAt(other.start.utc);
            std::string span = forms.dateText(from) + " " + forms.timeText(from);
            if (other.end) {
                const LocalDateTime until = clock_.localAt(other.end->utc);
                span += " to " + (sameDay(from, until) ? std::string() : forms.dateText(until) + " ") +
                        forms.timeText(until);
            } else {
                span += ", which is still running";
            }
            return "It would overlap the session of " + quoted(other.title) + " from " + span + ".";
        }
    }
    return {};
}

bool History::runsHere(const std::string& name) const {
    return session_.logging() && name == session_.sessionName();
}

std::optional<std::int64_t> History::millisecondsSoFar(const std::string& name) const {
    if (!runsHere(name)) return std::nullopt;
    return session_.millisecondsSoFar();
}

std::int32_t History::keptPlace(const Session& session) const {
    if (session.place >= 1) return session.place;
    // With two projects of the title in the table the result is 3. Capping the count one below the
    // maximum leaves room for the 1 that is added.
    const auto alike = std::count_if(projects_.begin(), projects_.end(),
                                     [&](const projectDef& p) { return p.title == session.title; });
    return static_cast<std::int32_t>(
               std::min<std::ptrdiff_t>(alike, std::numeric_limits<std::int32_t>::max() - 1)) +
           1;
}

std::string History::removalRefusal(const Session& session) const {
    if (runsHere(session.name)) return "A running session cannot be deleted; stop it first.";
    return changeRefusal(session);
}

std::string History::changeRefusal(const Session& session) const {
    // An open session that is not the live one is taken to belong to another machine, so a mend
    // here could conflict with what that machine still writes.
    if (!session.end && !runsHere(session.name)) return "That session is still running on another computer.";
    return {};
}

std::string History::projectChangeRefusal(const Session& session) const {
    if (runsHere(session.name)) return "The project of a running session cannot be changed; stop it first.";
    return {};
}

std::int64_t History::after(const Session& session) const {
    if (runsHere(session.name)) return session_.nextRecordTime();
    // Keeps a session's records in order even if the clock was set back: with the last record at
    // 1000 and the clock at 990, the new one gets 1001.
    return std::max(now(), session.written + 1);
}

// Works out the new totals without storing them. They are absolute values, so the table must not
// change between this call and commit().
std::optional<History::Booking> History::booking(const std::string& title, std::int32_t place,
                                                 std::int64_t seconds, std::int32_t sessions) const {
    const std::optional<std::size_t> row = rowOfProject(projects_, title, place);
    if (!row) return std::nullopt; // no longer in the table: nothing to book it on
    const projectDef& project = projects_[*row];
    // What is taken away is at most what the table holds.
    const auto bounded = [](std::int32_t held, std::int64_t difference) {
        // The lower bound stops a total at zero: 100 held with a difference of -300 takes away
        // 100. The clamp also makes the cast to 32 bits lossless.
        return saturatingAdd(held, static_cast<std::int32_t>(
                                       std::clamp<std::int64_t>(difference, -std::int64_t{std::max(held, 0)},
                                                                std::numeric_limits<std::int32_t>::max())));
    };
    return Booking{*row, bounded(project.used, seconds), bounded(project.sessions, sessions)};
}

void History::commit(JournalRecord mend, const std::vector<std::optional<Booking>>& bookings) {
    // The mend, and the running session's new base when its project's time used moves, go to the journal
    // in one write before the table changes: a failure changes nothing, a crash after it loses nothing.
    std::vector<JournalRecord> records{std::move(mend)};
    std::optional<std::int32_t> newBase;
    for (const std::optional<Booking>& b : bookings) {
        if (!b || !session_.logging() || b->row != static_cast<std::size_t>(session_.activeProject()))
            continue;
        // Taken from the bounded total, so it is what the table really moves by, which may be less
        // than the mend asked for. It has to be read before the loop below overwrites `used`.
        const std::int32_t moved = b->used - projects_[b->row].used;
        if (moved == 0) continue;
        // The base moves along with `used`, so their difference, the session's own seconds, stays
        // the same. With `used` 5000 and base 4000, a mend of 600 gives 5600 and 4600, still 1000
        // apart; with the old base, a crash would have cutSeconds() count 1600.
        newBase = saturatingAdd(session_.usedBefore(), moved);
        records.push_back({session_.nextRecordTime(), RecordKind::Base, session_.sessionName(),
                           session_.startInstant(), std::nullopt, 0, *newBase, projects_[b->row].title,
                           placeOf(projects_, b->row)});
    }
    // If this throws, neither the table nor the running session has been touched yet.
    journal_.append(records);
    for (const std::optional<Booking>& b : bookings) {
        if (!b) continue;
        projects_[b->row].used = b->used;
        projects_[b->row].sessions = b->sessions;
    }
    if (newBase) session_.setUsedBefore(*newBase);
    tableChanged_();
}

std::string History::add(const std::string& title, std::int64_t start, std::int64_t end, std::int32_t place,
                         const MomentTexts* texts) {
    read();
    // The start and end are checked before the subtraction below, so an added session lasts at
    // least one second.
    if (std::string why = refusal(&title, place, start, end, nullptr, texts); !why.empty()) return why;
    const std::int32_t seconds = clampedSeconds(end - start);
    commit({now(), RecordKind::Add, newSessionName(), clock_.instantAt(start), clock_.instantAt(end), seconds,
            std::nullopt, title, place},
           {booking(title, place, seconds, 1)});
    return {};
}

std::string History::change(const std::string& name, const std::string& title, std::int64_t start,
                            std::optional<std::int64_t> end, std::int32_t place, const MomentTexts* texts) {
    const std::optional<Session> old = find(name);
    if (!old) return "That session is no longer in the journal.";
    // The place counts as well as the title: moving a session between two projects of the same
    // title is a change of project.
    const bool sameProject = title == old->title && place == old->place;
    if (runsHere(name)) {
        if (end) return "A running session has no end yet; stop it first.";
        if (!sameProject) return projectChangeRefusal(*old);
        if (start > old->start.utc) return "A running session can only be given an earlier start.";
        // The project is known to be unchanged here, so no title is passed for checking. An
        // earlier start may still run into a session that ended before this one began.
        if (std::string why = refusal(nullptr, place, start, std::nullopt, &name, texts); !why.empty())
            return why;
        if (start == old->start.utc) return {};
        // The record is written before the live session's start moves, so a failed write leaves
        // the old start in force. Nothing goes through booking(), as a running session has no
        // final seconds to book.
        journal_.append({session_.nextRecordTime(), RecordKind::Change, name, clock_.instantAt(start),
                         std::nullopt, 0, session_.usedBefore(), title, place});
        session_.moveStart(start);
        tableChanged_();
        return {};
    }
    // Past this check the session has an end: the one running here was handled above, and another
    // without an end is refused. The uses of `old->end` below depend on that.
    if (std::string why = changeRefusal(*old); !why.empty()) return why;
    if (!end) return "A session that ended needs an end.";
    // A session whose project left the table keeps it: only a project it moves to must be there.
    if (std::string why = refusal(sameProject ? nullptr : &title, place, start, end, &name, texts);
        !why.empty())
        return why;
    // Moved in time, it counts its new span; given only another project, it keeps its seconds.
    const bool moved = start != old->start.utc || *end != old->end->utc;
    const std::int32_t seconds = moved ? clampedSeconds(*end - start) : old->seconds;
    JournalRecord mend{after(*old),
                       RecordKind::Change,
                       name,
                       moved ? clock_.instantAt(start) : old->start,
                       moved ? clock_.instantAt(*end) : *old->end,
                       seconds,
                       std::nullopt,
                       title,
                       sameProject ? keptPlace(*old) : place};
    // On the same project only the difference is booked: from 3600 to 5400 seconds adds 1800 and
    // leaves the session count alone. On another project the old one loses the old seconds and one
    // session, and the new one gains the new seconds and one session.
    if (sameProject)
        commit(std::move(mend), {booking(title, place, std::int64_t{seconds} - old->seconds, 0)});
    else
        commit(std::move(mend), {booking(old->title, old->place, -std::int64_t{old->seconds}, -1),
                                 booking(title, place, seconds, 1)});
    return {};
}

std::string History::startRefusal(std::int64_t start, const MomentTexts* texts) {
    read();
    const std::string running = session_.logging() ? session_.sessionName() : std::string();
    // No title is passed, so the place 1 has no effect. The running session is left out by name;
    // when none runs, the null pointer leaves out nothing.
    return refusal(nullptr, 1, start, std::nullopt, running.empty() ? nullptr : &running, texts);
}

std::string History::remove(const std::string& name) {
    const std::optional<Session> old = find(name);
    if (!old) return "That session is no longer in the journal.";
    if (std::string why = removalRefusal(*old); !why.empty()) return why;
    // The record repeats the session's old times and seconds, while the booking takes the same
    // seconds and one session off its project. If that project has left the table, booking() gives
    // none and just the journal changes.
    commit({after(*old), RecordKind::Delete, name, old->start, old->end, old->seconds, std::nullopt,
            old->title, std::max(old->place, 1)},
           {booking(old->title, old->place, -std::int64_t{old->seconds}, -1)});
    return {};
}

// Must be called while the project is still in the table, since its title and place are read from
// `row`. With two projects of one title, dropping the first turns the second from place 2 into
// place 1, and the record lets the journal's sessions follow.
void History::dropProject(std::size_t row) {
    const std::string& title = projects_[row].title;
    if (std::count_if(projects_.begin(), projects_.end(),
                      [&](const projectDef& p) { return p.title == title; }) < 2)
        return; // its title alone names it: nothing moves
    const Instant now = clock_.instantAt(this->now());
    journal_.append({now.utc, RecordKind::Drop, newSessionName(), now, std::nullopt, 0, std::nullopt, title,
                     placeOf(projects_, row)});
}

} // namespace orvanta
