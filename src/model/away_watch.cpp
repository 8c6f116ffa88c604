#include "model/away_watch.h"

#include <algorithm>
#include <utility>

namespace orvanta {

AwayWatch::AwayWatch(const Clock& clock, std::int64_t thresholdMs)
    : clock_(clock), thresholdMs_(thresholdMs) {}

void AwayWatch::setThreshold(std::int64_t ms) {
    thresholdMs_ = ms;
    lastIdleMs_.reset();
    readAtOnce_ = true;
}

void AwayWatch::sessionStarted() {
    running_ = true;
    sessionStartMs_ = clock_.monotonicMs();
    sessionStartUtc_ = clock_.utcNow();
    lastIdleMs_.reset();
    readAtOnce_ = true;
    away_.reset();
    sleepStartMs_.reset();
    if (locked_) leave(0); // started on a locked screen: away from the start
}

void AwayWatch::sessionEnded() {
    running_ = false;
    locked_ = false; // not heard of until the next session
    lastIdleMs_.reset();
    away_.reset();
    sleepStartMs_.reset();
}

void AwayWatch::leave(std::int64_t idleMs) {
    const std::int64_t nowMs = clock_.monotonicMs();
    const std::int64_t nowUtc = clock_.utcNow();
    idleMs = std::clamp<std::int64_t>(idleMs, 0, nowMs - sessionStartMs_);
    AwaySpan span;
    span.fromMs = nowMs - idleMs;
    span.fromUtc = std::max(sessionStartUtc_, nowUtc - (idleMs + 999) / 1000);
    away_ = span;
}

std::optional<AwaySpan> AwayWatch::comeBack(std::int64_t idleMs) {
    AwaySpan span = *away_;
    away_.reset();
    const std::int64_t nowMs = clock_.monotonicMs();
    idleMs = std::clamp<std::int64_t>(idleMs, 0, nowMs - span.fromMs);
    span.toMs = nowMs - idleMs;
    span.toUtc = std::max(span.fromUtc, clock_.utcNow() - (idleMs + 999) / 1000);
    lastIdleMs_ = idleMs;
    if (span.lengthMs() < thresholdMs_) return std::nullopt;
    return span;
}

std::optional<AwaySpan> AwayWatch::reading(std::int64_t idleMs) {
    if (!running_ || locked_ || sleepStartMs_) return std::nullopt;
    readAtOnce_ = false;
    idleMs = std::max<std::int64_t>(0, idleMs);
    if (away_) {
        // Back when an input came after the span began. The desktop's clock and ours round apart, so the
        // last input before the span can seem a millisecond later from one reading to the next.
        if (clock_.monotonicMs() - idleMs > away_->fromMs + readingSlackMs) return comeBack(idleMs);
        return std::nullopt;
    }
    lastIdleMs_ = idleMs;
    if (idleMs >= thresholdMs_) leave(idleMs);
    return std::nullopt;
}

void AwayWatch::locked(std::optional<std::int64_t> idleMs) {
    locked_ = true;
    if (running_ && !away_) leave(idleMs.value_or(0));
}

std::optional<AwaySpan> AwayWatch::unlocked() {
    const bool wasLocked = std::exchange(locked_, false);
    if (!wasLocked || !running_ || !away_ || sleepStartMs_) return std::nullopt;
    return comeBack(0);
}

void AwayWatch::sleeping(std::optional<std::int64_t> idleMs) {
    if (!running_ || sleepStartMs_) return;
    if (!away_) leave(idleMs.value_or(0));
    sleepStartMs_ = clock_.monotonicMs();
    sleepStartUtc_ = clock_.utcNow();
}

void AwayWatch::resumed() {
    if (!sleepStartMs_) return;
    // What the wall clock saw and the monotonic clock did not: the sleep. (A sleep that never came, or a
    // wall clock set back meanwhile, adds nothing.)
    const std::int64_t wallMs = (clock_.utcNow() - sleepStartUtc_) * 1000;
    const std::int64_t monotonicMs = clock_.monotonicMs() - *sleepStartMs_;
    if (away_) away_->sleptMs += std::max<std::int64_t>(0, wallMs - monotonicMs);
    sleepStartMs_.reset();
}

std::optional<std::int64_t> AwayWatch::nextReadingMs() const {
    if (!running_ || locked_ || sleepStartMs_) return std::nullopt;
    if (readAtOnce_) return 0;
    if (away_) return awayReadingMs;
    if (!lastIdleMs_) return 0;
    // Aimed at the moment the idle time would reach the threshold, were there no input until then.
    return std::max(awayReadingMs, thresholdMs_ - *lastIdleMs_);
}

} // namespace orvanta
