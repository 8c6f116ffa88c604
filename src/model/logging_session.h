#pragma once
// The logging session: at most one stopwatch running against one project of the table. The session
// decides; the window carries out its effects through SessionView.

#include "model/clock.h"
#include "model/journal.h"
#include "model/project.h"
#include "model/time_texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

// What a session does to the window. Every call is one effect, made in the order the session needs.
class SessionView {
public:
    virtual ~SessionView() = default;
    // The row shows its project's title, after "(Active) " while it is the running session's.
    virtual void setRowActive(int row, bool active) = 0;
    virtual void setGoEnabled(bool enabled) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    virtual void setDeleteEnabled(bool enabled) = 0;
    virtual void setClockColours(bool running) = 0; // yellow while running, the button face otherwise
    virtual void setClockText(const std::string& text) = 0;
    virtual void setTimeInfo(const std::string& text) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setTrayLogging(bool logging) = 0; // the logging picture or the idle one
    virtual void updateInfoLabels() = 0;
    virtual void tableChanged() = 0; // a stop booked its seconds: the table is no longer what is saved
    virtual void scheduleTick(std::int64_t delayMs) = 0; // one tick after the delay; replaces any other
    virtual void cancelTick() = 0;
    // The journal keeps a record of the session: its start, and its end once the stop is booked and the
    // table saved. A record that cannot be written is the view's to report; the session goes on.
    virtual void keep(const JournalRecord& record) = 0;
};

// A view that shows nothing, for a session that no window shows: a command's mend of the files, and tests
// that care only for the table or the journal.
class NoSessionView : public SessionView {
public:
    void setRowActive(int, bool) override {}
    void setGoEnabled(bool) override {}
    void setStopEnabled(bool) override {}
    void setDeleteEnabled(bool) override {}
    void setClockColours(bool) override {}
    void setClockText(const std::string&) override {}
    void setTimeInfo(const std::string&) override {}
    void setStatusText(const std::string&) override {}
    void setTrayLogging(bool) override {}
    void updateInfoLabels() override {}
    void tableChanged() override {}
    void scheduleTick(std::int64_t) override {}
    void cancelTick() override {}
    void keep(const JournalRecord&) override {}
};

class LoggingSession {
public:
    LoggingSession(Projects& projects, SessionView& view, const Clock& clock, const MomentTexts& texts);

    // Starts a session on the project in `row` (-1: none, nothing happens); nothing while one runs.
    // `fromUtc`: the session began then on the wall clock (now when later), and its seconds so far count
    // from then; its start record says so.
    void start(int row, std::optional<std::int64_t> fromUtc = std::nullopt);
    // Starts a session on `row`; a running session is first stopped and booked.
    void switchTo(int row);
    // Stops the running session and books its seconds to its project; nothing without one.
    void stop();
    // Stops the running session as a stop at an earlier moment would have: `atMs` on the monotonic clock,
    // `atUtc` on the wall clock. The seconds after it are not booked.
    void stopAt(std::int64_t atMs, std::int64_t atUtc);
    // The same for a moment of the wall clock, `utc`, after the start: the session books the seconds from
    // its start to then, less any span left out, and its end record says `utc`.
    void stopAt(std::int64_t utc);
    // The span [fromMs, toMs) of the monotonic clock is not counted: the running session's seconds lose
    // the part of it that lies within the session. Its start and its journal base stay.
    void leaveOut(std::int64_t fromMs, std::int64_t toMs);
    // Stops a running session, or starts one on `row`.
    void toggle(int row);
    // The clock shows the seconds of the session so far; the next tick is aimed at the next whole second.
    void tick();
    // The user chose `row`: during a session, switching is offered for any row but the running one.
    void selectionChanged(int row);

    bool logging() const { return logging_; }
    int activeProject() const { return activeProject_; }
    std::int32_t elapsed() const { return elapsed_; }
    const LocalDateTime& startTime() const { return startTime_; }
    // The running session's name in the journal, its start, and its project's `used` before it began.
    const std::string& sessionName() const { return sessionName_; }
    const Instant& startInstant() const { return startInstant_; }
    std::int32_t usedBefore() const { return usedBefore_; }
    // A mend changed the running project's `used` by hand: the journal's base for it moves along.
    void setUsedBefore(std::int32_t used) { usedBefore_ = used; }
    // The table changed around the running project, which is in `row` now.
    void moveActive(int row) { activeProject_ = row; }
    // The running session began earlier than it was started (`utc`, before its start): its seconds so
    // far and the texts of its start follow.
    void moveStart(std::int64_t utc);
    // When a record of the running session is written: now, but after its last record, so that it counts
    // as the later one even after the wall clock went back.
    std::int64_t nextRecordTime();

    // The whole seconds of the running session on the monotonic clock, up to 2147483647.
    std::int32_t secondsSoFar() const;
    // The milliseconds of the running session on the monotonic clock.
    std::int64_t millisecondsSoFar() const;

    // The running session's project as a stop at this moment would leave it; the session goes on.
    // Only while logging.
    RecordOverride bookedSoFar() const;

private:
    void showElapsed();
    // The running project's place among the projects of its title, for the journal, from 1.
    std::int32_t place() const;

    Projects& projects_;
    SessionView& view_;
    const Clock& clock_;
    const MomentTexts& texts_;

    bool logging_ = false;
    int activeProject_ = 0;
    std::int32_t elapsed_ = 0;
    LocalDateTime startTime_;
    // The milliseconds of the session counted up to `atMs` on the monotonic clock.
    std::int64_t countedUntil(std::int64_t atMs) const;

    std::int64_t startMs_ = 0; // monotonic time of the start
    // Spans of the monotonic clock within the session that are not counted, apart and in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> leftOut_;
    Instant startInstant_;
    std::string sessionName_;
    std::int32_t usedBefore_ = 0;
    std::int64_t lastWritten_ = 0;   // when the running session's last record was written
    std::int32_t shownSeconds_ = -1; // what the clock shows, so that each value is shown once
};

// a + b, stopping at the ends of the signed 32-bit range.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);

inline constexpr const char* activePrefix = "(Active) ";

} // namespace orvanta
