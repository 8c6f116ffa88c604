#pragma once
// The journal: every session kept as plain text, one line per record, appended and never rewritten.
// Each machine appends to a file of its own in the data folder, so that a folder kept in step between
// machines by a file-sync tool never gets a conflicted journal; readers read all of them.
//
// A line is eight fields separated by TAB, or nine, and ends in LF:
//   written  kind  session  start  end  seconds  before  title  [place]
//   written  the moment the record was written, UTC: 2026-12-16T09:10:00Z
//   kind     start, end, cut (a session cut off by a crash, closed at the next start with the seconds the
//            minute saves had booked), add (a session added by hand), change (a session mended by hand:
//            its new start, end, seconds and project), delete (a session removed by hand), base (the
//            running session's `before` after a mend of its project), drop (a project removed from the
//            table while another has its title: not a session, its name is a name of its own)
//   session  the session's name, 16 hexadecimal digits; a record written later replaces what earlier
//            records of the same session said
//   start    local time with its offset from UTC in whole minutes: 2026-12-16T10:10:00+01:00
//   end      the same form; empty while the session runs
//   seconds  the seconds booked to the project's `used` (a session's seconds; on the running session 0)
//   before   the project's `used` before the session began (start and base records, and what a cut or
//            a change of the running session carries over), else empty
//   title    the project's title, its bytes as they are, with backslash, TAB, CR and LF written as
//            \\, \t, \r and \n
//   place    only when several projects share the title: the project's place among them in the table,
//            from 1; left out (and read as 1) for the first, so a table without shared titles writes the
//            eight fields alone
// A session belongs to the project of its title and place when its last record was written; a later
// drop of an earlier project of that title moves it up one place, a drop of its own project leaves it
// with none. The first line of a file names the fields; a line that is not a record is skipped.

#include "model/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// "2026-12-16T10:10:00+01:00" (the offset "+00:00" in UTC): the local time by the offset rounded to whole
// minutes, as the form holds no seconds of an offset (local mean times before time zones had them).
std::string isoLocal(const Instant& moment);
// "2026-12-16T09:10:00Z".
std::string isoUtc(std::int64_t utcSeconds);

enum class RecordKind { Start, End, Cut, Add, Change, Delete, Base, Drop };

struct JournalRecord {
    std::int64_t written = 0; // UTC seconds
    RecordKind kind = RecordKind::Start;
    std::string session;
    Instant start;
    std::optional<Instant> end;
    std::int32_t seconds = 0;
    std::optional<std::int32_t> before;
    std::string title;      // bytes
    std::int32_t place = 1; // among the projects titled `title`, from 1

    friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

// A title as a journal field: backslash, TAB, CR and LF written as \\, \t, \r and \n; and back.
std::string escapedTitle(std::string_view title);
// True when every backslash of `text` begins one of the four escapes.
bool isEscapedTitle(std::string_view text);
void unescapeTitle(std::string_view text, std::string& out);

// The first line of every journal file.
inline constexpr std::string_view journalHeader =
    "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n";

// One record as its line, ending in LF.
std::string formatRecord(const JournalRecord& record);
// The record of one line (without its LF); none for the header, a damaged or a foreign line.
std::optional<JournalRecord> parseRecord(std::string_view line);

// A new session name: 16 hexadecimal digits from the system's random source.
std::string newSessionName();

// A session as the journal holds it after every record of it is read.
struct Session {
    std::string name;
    std::string title;      // bytes
    std::int32_t place = 1; // of its project among those titled `title`; 0 when that project was dropped
    Instant start;
    std::optional<Instant> end; // none: running (here or on another machine)
    std::int32_t seconds = 0;   // booked; for a running one, its seconds so far
    std::optional<std::int32_t> before;
    bool cut = false;         // cut off by a crash and closed at a later start
    bool mended = false;      // changed or added by hand
    std::int64_t written = 0; // when the record it is as was written; a record about it comes later

    friend bool operator==(const Session&, const Session&) = default;
};

struct JournalFields; // a record as read from its line, before anything is copied

// Builds the sessions that records leave, the records taken in any order: each session is as its last
// record (by `written`; of records written in the same second, the one added last) has it, and deleted
// ones are left out.
class SessionReplay {
public:
    // Room for about `records` more records.
    void reserve(std::size_t records);
    void add(const JournalRecord& record);
    // Adds the record of one line (without its LF); false for a line that is not a record.
    bool addLine(std::string_view line);
    // The sessions, sorted by start; the replay is empty afterwards.
    std::vector<Session> take();

private:
    void apply(const JournalFields& record);
    // The drops moved each session's place since its last record.
    void applyDrops();
    // The entry of a session's name, by open addressing (a journal of ten years has a hundred thousand
    // sessions): each slot holds a name's key and its entry's index + 1, or 0 when free.
    std::size_t& indexOf(std::uint64_t key);
    std::size_t& slotOf(std::uint64_t key); // in the table alone
    void grow(std::size_t slots);
    // Each session as read so far, when its last record read was written, and whether it is deleted.
    std::vector<Session> sessions_;
    std::vector<std::int64_t> written_;
    std::vector<std::size_t> order_; // when its last record was read, among all records read
    std::vector<bool> deleted_;
    struct Drop {
        std::int64_t written;
        std::size_t order;
        std::string title;
        std::int32_t place;
    };
    std::vector<Drop> drops_;
    std::size_t read_ = 0; // records read so far
    std::vector<std::pair<std::uint64_t, std::size_t>> slots_;
    std::uint64_t lastKey_ = 0;
    std::size_t lastIndex_ = 0; // the last session's index + 1
};

// The sessions that `records` leave, as SessionReplay builds them.
std::vector<Session> replay(const std::vector<JournalRecord>& records);

// A span of time [from, to) in UTC seconds.
struct Period {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The part of a session's seconds that falls into `period`: all of them when the session lies within
// it, else the share of its span that does (a running session's span ends at `now`).
std::int64_t secondsWithin(const Session& session, const Period& period, std::int64_t now);

} // namespace orvanta
