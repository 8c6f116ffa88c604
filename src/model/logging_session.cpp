/*
 * Times one session at a time against a row of the project table and books its seconds to that
 * project when it ends. Elapsed time comes from the monotonic clock, as the distance from
 * `startMs_` less the spans in `leftOut_`, so setting the wall clock does not change a running
 * count; wall time serves the texts and journal records. `start` fixes both time bases and
 * schedules the first tick, each `tick` recounts and schedules the next, and `stopAt` books the
 * result. `leaveOut` and `moveStart` alter the basis of the count in between, then call `tick` to
 * show the new figure.
 */
#include "model/logging_session.h"

#include <algorithm>
#include <limits>

namespace orvanta {

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and only then clamped.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

LoggingSession::LoggingSession(Projects& projects, SessionView& view, const Clock& clock,
                               const MomentTexts& texts)
    : projects_(projects), view_(view), clock_(clock), texts_(texts) {}

void LoggingSession::toggle(int row) {
    if (logging_)
        stop();
    else
        start(row);
}

// The order matters: `start` returns at once while a session is running.
void LoggingSession::switchTo(int row) {
    stop();
    start(row);
}

std::int64_t LoggingSession::countedUntil(std::int64_t atMs) const {
    std::int64_t counted = atMs - startMs_;
    // A span counts only up to `atMs`, and one that begins later takes off nothing. With a start
    // at 1000, a span from 3000 to 5000 and `atMs` 4000, the count is 3000 - 1000 = 2000.
    for (const auto& [from, to] : leftOut_) counted -= std::max<std::int64_t>(0, std::min(to, atMs) - from);
    return std::max<std::int64_t>(0, counted);
}

std::int64_t LoggingSession::millisecondsSoFar() const {
    return countedUntil(clock_.monotonicMs());
}

std::int32_t LoggingSession::secondsSoFar() const {
    const std::int64_t seconds = millisecondsSoFar() / 1000;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::max()));
}

void LoggingSession::showElapsed() {
    if (elapsed_ == shownSeconds_) return;
    shownSeconds_ = elapsed_;
    view_.setClockText(formatSecs(elapsed_));
}

void LoggingSession::start(int row, std::optional<std::int64_t> fromUtc) {
    if (logging_ || row < 0 || static_cast<std::size_t>(row) >= projects_.size()) return;
    const projectDef& project = projects_[static_cast<std::size_t>(row)];
    const std::int64_t nowUtc = clock_.utcNow();
    const LocalDateTime now = clock_.now();
    // A start in the future is pulled back to the present.
    const std::int64_t from = std::min(fromUtc.value_or(nowUtc), nowUtc);
    // A session that began earlier has counted from that whole second of the wall clock on.
    const std::int64_t counted = fromUtc ? (nowUtc - from) * 1000 + now.millisecond : 0;
    startTime_ = fromUtc ? clock_.localAt(from) : now;
    // Backdating moves the monotonic start too. For a start 90 seconds ago, asked for at 250 ms
    // into the current second, `counted` is 90250: the clock shows 90 and the first tick is due in
    // 750 ms.
    startMs_ = clock_.monotonicMs() - counted;
    leftOut_.clear();
    startInstant_ = clock_.instantAt(from);
    sessionName_ = newSessionName();
    usedBefore_ = project.used;
    view_.setClockColours(true);
    view_.scheduleTick(1000 - counted % 1000);
    activeProject_ = row;
    view_.setRowActive(row, true);
    view_.setGoEnabled(false);
    view_.setStopEnabled(true);
    view_.setDeleteEnabled(false);
    elapsed_ = static_cast<std::int32_t>(
        std::min<std::int64_t>(counted / 1000, std::numeric_limits<std::int32_t>::max()));
    // No elapsed time is -1, so `showElapsed` draws even a zero.
    shownSeconds_ = -1;
    showElapsed();
    view_.setTimeInfo("Active since " + texts_.timeText(startTime_));
    logging_ = true;
    view_.setStatusText("Running since " + dateTimeText(texts_, startTime_));
    view_.setTrayLogging(true);
    // Last, with the session whole: a failure to write the record may open a box.
    lastWritten_ = nowUtc;
    view_.keep({lastWritten_, RecordKind::Start, sessionName_, startInstant_, std::nullopt, 0, usedBefore_,
                project.title, place()});
}

void LoggingSession::stop() {
    stopAt(clock_.monotonicMs(), clock_.utcNow());
}

// `atMs` ends the count and `atUtc` dates the end; a moment still ahead on the monotonic clock is
// cut to the present.
void LoggingSession::stopAt(std::int64_t atMs, std::int64_t atUtc) {
    if (!logging_) return;
    view_.cancelTick();
    const std::int64_t seconds = countedUntil(std::min(atMs, clock_.monotonicMs())) / 1000;
    elapsed_ =
        static_cast<std::int32_t>(std::min<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::max()));
    showElapsed();
    view_.setGoEnabled(true);
    view_.setStopEnabled(false);
    view_.setDeleteEnabled(true);
    projectDef& active = projects_[static_cast<std::size_t>(activeProject_)];
    // Kept so that the end record carries what was really added: if `used` is 10 below its maximum
    // and 60 seconds elapsed, the record says 10.
    const std::int32_t before = active.used;
    active.used = saturatingAdd(active.used, elapsed_);
    active.sessions = saturatingAdd(active.sessions, 1);
    view_.setRowActive(activeProject_, false);
    const bool now = atUtc >= clock_.utcNow();
    view_.setStatusText("Stopped at " + dateTimeText(texts_, now ? clock_.now() : clock_.localAt(atUtc)));
    // Cleared before the view calls below, so that a `stop` or `tick` arriving from them does
    // nothing and the session is not booked twice.
    logging_ = false;
    view_.updateInfoLabels();
    view_.setClockColours(false);
    view_.setTrayLogging(false);
    view_.tableChanged();
    // After the save: a crash before this line leaves a session that the next start closes with the
    // seconds the save booked.
    const Instant end = clock_.instantAt(std::max(startInstant_.utc, atUtc));
    view_.keep({nextRecordTime(), RecordKind::End, sessionName_, startInstant_, end, active.used - before,
                std::nullopt, active.title, place()});
}

// An end before the start becomes the start, giving zero seconds. An end 60 seconds after it
// becomes `startMs_` + 60000, from which left-out spans are still taken.
void LoggingSession::stopAt(std::int64_t utc) {
    if (!logging_) return;
    // The wall clock's seconds since the start, on the monotonic clock the session counts on.
    stopAt(startMs_ + (std::max(utc, startInstant_.utc) - startInstant_.utc) * 1000, utc);
}

void LoggingSession::leaveOut(std::int64_t fromMs, std::int64_t toMs) {
    if (!logging_) return;
    std::int64_t from = std::max(fromMs, startMs_);
    std::int64_t to = std::min(toMs, clock_.monotonicMs());
    if (to <= from) return;
    // Kept apart and in order; a span that meets or overlaps others takes them in.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    // One pass is enough because the spans are sorted and apart: growing `from` down to a later
    // span's start cannot reach an earlier one already kept. Adding 18 to 30 to the spans 10 to 20
    // and 30 to 40 leaves the single span 10 to 40, so no time is subtracted twice.
    for (const auto& span : leftOut_) {
        if (span.second < from || span.first > to) {
            spans.push_back(span);
        } else {
            from = std::min(from, span.first);
            to = std::max(to, span.second);
        }
    }
    spans.emplace_back(from, to);
    std::sort(spans.begin(), spans.end());
    leftOut_ = std::move(spans);
    tick();
}

// Record times have whole seconds, and a replay lets the later one win. Each time given here is
// therefore at least one above the last, even within one second or after the wall clock was set
// back: a start written at 100 and stopped at once gets its end at 101.
std::int64_t LoggingSession::nextRecordTime() {
    lastWritten_ = std::max(clock_.utcNow(), lastWritten_ + 1);
    return lastWritten_;
}

// Moves the start only backwards. Both time bases shift by the same amount, so a start 30 seconds
// earlier adds 30 seconds to the count.
void LoggingSession::moveStart(std::int64_t utc) {
    if (!logging_ || utc >= startInstant_.utc) return;
    startMs_ -= (startInstant_.utc - utc) * 1000;
    startInstant_ = clock_.instantAt(utc);
    startTime_ = clock_.localAt(utc);
    view_.setTimeInfo("Active since " + texts_.timeText(startTime_));
    view_.setStatusText("Running since " + dateTimeText(texts_, startTime_));
    tick();
}

void LoggingSession::tick() {
    if (!logging_) return;
    elapsed_ = secondsSoFar();
    showElapsed();
    // Aim at the session's next whole second, however late or early this tick came.
    const std::int64_t now = clock_.monotonicMs();
    // With 4300 ms counted, the next tick is due in 700 ms, so a late tick does not delay those
    // after it.
    const std::int64_t next = now - countedUntil(now) % 1000 + 1000;
    view_.scheduleTick(std::max<std::int64_t>(1, next - now));
}

std::int32_t LoggingSession::place() const {
    return placeOf(projects_, static_cast<std::size_t>(activeProject_));
}

// Works on a copy of the project, leaving the table as it was; `stopAt` later adds the whole
// session to the unchanged `used`. Needs `activeProject_` to be a valid row.
RecordOverride LoggingSession::bookedSoFar() const {
    projectDef record = projects_[static_cast<std::size_t>(activeProject_)];
    record.used = saturatingAdd(record.used, secondsSoFar());
    record.sessions = saturatingAdd(record.sessions, 1);
    return {static_cast<std::size_t>(activeProject_), record, sessionName_};
}

void LoggingSession::selectionChanged(int row) {
    if (logging_) view_.setGoEnabled(row != activeProject_);
}

} // namespace orvanta
