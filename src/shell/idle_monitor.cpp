#include "shell/idle_monitor.h"

#include <algorithm>
#include <cstdint>

namespace orvanta {

namespace {
constexpr std::int64_t minuteMs = 60'000;
}

IdleMonitor::IdleMonitor(IdleDesktop& desktop, const Clock& clock)
    : desktop_(desktop), watch_(clock, minuteMs) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &IdleMonitor::readNow);
    connect(&desktop_, &IdleDesktop::lockChanged, this, &IdleMonitor::lockChanged);
    connect(&desktop_, &IdleDesktop::sleepChanged, this, &IdleMonitor::sleepChanged);
}

void IdleMonitor::configure(bool enabled, std::int32_t minutes) {
    watch_.setThreshold(std::int64_t{minutes} * minuteMs);
    if (enabled == enabled_) {
        if (enabled_ && session_ && !paused_) {
            arm();
            readNow();
        }
        return;
    }
    if (session_ && !paused_) stop();
    enabled_ = enabled;
    if (!enabled_) source_.reset();
    if (session_ && !paused_) start();
}

QString IdleMonitor::unavailable() {
    return openSource() ? QString() : why_;
}

bool IdleMonitor::openSource() {
    // A source that notifies and no longer answers has lost the desktop for good (a polled one may answer
    // again): outside a session, another is looked for.
    if (source_ && source_->notifies() && !armedMs_ && !source_->idleMs()) source_.reset();
    if (!source_) source_ = desktop_.openSource(why_);
    return source_ != nullptr;
}

void IdleMonitor::sessionStarted() {
    if (session_) sessionEnded();
    session_ = true;
    if (!paused_) start();
}

void IdleMonitor::sessionEnded() {
    if (!session_) return;
    if (!paused_) stop();
    session_ = false;
}

void IdleMonitor::pause() {
    if (paused_) return;
    if (session_) stop();
    paused_ = true;
}

void IdleMonitor::resume() {
    if (!paused_) return;
    paused_ = false;
    if (session_) start();
}

void IdleMonitor::start() {
    if (!enabled_) return;
    openSource();
    desktop_.listen(true);
    watch_.sessionStarted();
    arm();
    readNow();
}

void IdleMonitor::stop() {
    if (!enabled_) return;
    timer_.stop();
    disarm();
    watch_.sessionEnded();
    desktop_.listen(false);
}

void IdleMonitor::arm() {
    if (!source_ || !source_->notifies() || armedMs_ == watch_.threshold()) return;
    // Told again only when the threshold changed: a notification made anew counts the idle time from then.
    armedMs_ = watch_.threshold();
    source_->notifyAfter(armedMs_, [this] { readNow(); });
}

void IdleMonitor::disarm() {
    if (!armedMs_) return;
    armedMs_.reset();
    if (source_) source_->notifyAfter(std::nullopt, {});
}

std::optional<std::int64_t> IdleMonitor::readIdle() {
    return source_ ? source_->idleMs() : std::nullopt;
}

void IdleMonitor::readNow() {
    if (!watch_.watching()) return;
    const std::optional<std::int64_t> idle = readIdle();
    if (idle) report(watch_.reading(*idle));
    schedule(idle.has_value());
}

void IdleMonitor::schedule(bool answered) {
    // Without a source, only locks and sleeps are heard; a source that did not answer is asked again in
    // a minute. A source that notifies is read on its news alone.
    const std::optional<std::int64_t> due = watch_.nextReadingMs();
    if (!source_ || !due || source_->notifies()) {
        timer_.stop();
        return;
    }
    const std::int64_t next = answered ? *due : minuteMs;
    timer_.start(static_cast<int>(std::min<std::int64_t>(next, INT32_MAX)));
}

void IdleMonitor::report(const std::optional<AwaySpan>& span) {
    if (span) emit cameBack(*span);
}

void IdleMonitor::lockChanged(bool locked) {
    if (!watch_.watching()) return;
    if (locked)
        watch_.locked(readIdle());
    else
        report(watch_.unlocked());
    schedule();
}

void IdleMonitor::sleepChanged(bool asleep) {
    if (!watch_.watching()) return;
    if (asleep) {
        watch_.sleeping(readIdle());
        timer_.stop();
        return;
    }
    watch_.resumed();
    // Without a source, the user who woke the machine is taken to be back.
    if (!source_) report(watch_.reading(0));
    readNow();
}

} // namespace orvanta
