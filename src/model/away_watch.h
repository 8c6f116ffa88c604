#pragma once
// Time away from the desk while a session runs. The user's idle time, a locked screen and a sleep of the
// machine make a span away; when the user comes back after at least the threshold, the span is one to
// ask about. The watch decides; the shell reads the desktop's idle time when the watch asks for it.

#include "model/clock.h"

#include <cstdint>
#include <optional>

namespace orvanta {

// A span away from the desk within a session.
struct AwaySpan {
    // On the monotonic clock: the last input before the user left (not before the session began, nor
    // after the screen was locked), and the first input after they came back (or the unlock).
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    // The same two moments on the wall clock, UTC seconds.
    std::int64_t fromUtc = 0;
    std::int64_t toUtc = 0;
    // Of the span, the time the machine slept: the monotonic clock, and with it the session, stood still.
    std::int64_t sleptMs = 0;

    // The whole span, sleep included.
    std::int64_t lengthMs() const { return toMs - fromMs + sleptMs; }
    // The part of the span that the session counted.
    std::int64_t countedMs() const { return toMs - fromMs; }

    friend bool operator==(const AwaySpan&, const AwaySpan&) = default;
};

class AwayWatch {
public:
    // While the user is away, the idle time is read this often to see them come back.
    static constexpr std::int64_t awayReadingMs = 1000;
    // How far apart two readings may place the same input.
    static constexpr std::int64_t readingSlackMs = 500;

    AwayWatch(const Clock& clock, std::int64_t thresholdMs);

    // A span of at least this length is asked about; the next reading comes at once.
    void setThreshold(std::int64_t ms);
    std::int64_t threshold() const { return thresholdMs_; }

    // A session began (a span away begins no earlier) or ended (a span not yet over is forgotten, and so
    // is a lock, which is heard of only while a session runs). Only while a session runs is anything
    // watched.
    void sessionStarted();
    void sessionEnded();
    bool watching() const { return running_; }

    // A reading of the desktop: the user's last input was `idleMs` ago. The span to ask about when this
    // reading shows the user came back after at least the threshold.
    std::optional<AwaySpan> reading(std::int64_t idleMs);
    // The screen was locked: the user is away from the moment of locking, or from their last input
    // before it when `idleMs` (a reading at the lock) tells it. While locked, readings are not asked for.
    void locked(std::optional<std::int64_t> idleMs);
    // The screen was unlocked: the user is back now.
    std::optional<AwaySpan> unlocked();
    // The machine goes to sleep (`idleMs` as for a lock): a span away begins, if none has, and lasts
    // at least until the resume; the sleep itself is part of its length.
    void sleeping(std::optional<std::int64_t> idleMs);
    void resumed();

    bool away() const { return away_.has_value(); }
    // Milliseconds until the desktop's idle time should be read next; none while nothing is to read (no
    // session, a locked screen, a sleep).
    std::optional<std::int64_t> nextReadingMs() const;

private:
    // A span away begins at the user's last input, `idleMs` ago, but not before the session began.
    void leave(std::int64_t idleMs);
    std::optional<AwaySpan> comeBack(std::int64_t idleMs);

    const Clock& clock_;
    std::int64_t thresholdMs_;
    bool running_ = false;
    bool locked_ = false;
    std::int64_t sessionStartMs_ = 0;
    std::int64_t sessionStartUtc_ = 0;
    std::optional<std::int64_t> lastIdleMs_; // of the last reading
    bool readAtOnce_ = false;                // a session began or the threshold changed: read now
    std::optional<AwaySpan> away_;           // from*, and the sleep so far
    std::optional<std::int64_t> sleepStartMs_;
    std::int64_t sleepStartUtc_ = 0;
};

} // namespace orvanta
