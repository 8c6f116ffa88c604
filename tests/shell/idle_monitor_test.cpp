// The monitor of time away over a source of idle time that notifies (as a Wayland compositor does): it is
// told the threshold while a session is watched, let go when nothing is, and read on its news rather than
// on a timer. The source here is driven by the test on the test's clock; a polled source beside it shows
// that the timer still reads those.

#include "shell/idle_desktop.h"
#include "shell/idle_monitor.h"
#include "support/event_loop.h"
#include "support/test_clock.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using test::application;
using test::waitFor;

constexpr std::int64_t minute = 60'000;

// A desktop with one source of idle time, which notifies or is polled as the test chooses. A source that
// notifies answers as a compositor's notification does: 0 until the user has been idle for the threshold,
// then the time since their last input, `threshold` before the news.
class FakeDesktop : public IdleDesktop {
public:
    explicit FakeDesktop(const test::TestClock& clock, bool notifying)
        : clock_(clock), notifying_(notifying) {}

    std::unique_ptr<IdleSource> openSource(QString&) override {
        return std::make_unique<Source>(*this, ++opened);
    }
    void listen(bool on) override { listening = on; }
    void lock(bool locked) { emit lockChanged(locked); }
    void sleep(bool asleep) { emit sleepChanged(asleep); }

    // The compositor's news: the user has been idle for the threshold told; the user is back.
    void idled() {
        ASSERT_TRUE(armed.has_value()) << "idled while nothing was asked for";
        idleSince = clock_.monotonicMs() - *armed;
        changed();
    }
    void resumed() {
        ASSERT_TRUE(armed.has_value()) << "resumed while nothing was asked for";
        idleSince.reset();
        changed();
    }

    std::vector<std::optional<std::int64_t>> told; // each threshold told, none for a release
    std::optional<std::int64_t> armed;
    std::optional<std::int64_t> idleSince; // of a source that notifies
    std::int64_t polledIdle = 0;           // what a polled source answers
    int readings = 0;
    int opened = 0;
    int lost = 0; // the sources opened up to this one no longer answer
    bool listening = false;

private:
    struct Source : IdleSource {
        Source(FakeDesktop& desktop, int number) : desktop(desktop), number(number) {}
        std::optional<std::int64_t> idleMs() override {
            ++desktop.readings;
            if (number <= desktop.lost) return std::nullopt;
            if (!desktop.notifying_) return desktop.polledIdle;
            return desktop.idleSince ? desktop.clock_.monotonicMs() - *desktop.idleSince : 0;
        }
        bool notifies() const override { return desktop.notifying_; }
        void notifyAfter(std::optional<std::int64_t> thresholdMs, std::function<void()> changed) override {
            desktop.told.push_back(thresholdMs);
            desktop.armed = thresholdMs;
            desktop.changed = std::move(changed);
            // Let go, the notification's idle state goes with it; told a new threshold while idle, the
            // user stays idle until their next input.
            if (!thresholdMs) desktop.idleSince.reset();
        }
        FakeDesktop& desktop;
        int number;
    };

    const test::TestClock& clock_;
    bool notifying_;
    std::function<void()> changed;
};

class IdleMonitorTest : public ::testing::Test {
protected:
    IdleMonitorTest() {
        application();
        QObject::connect(&monitor, &IdleMonitor::cameBack,
                         [this](const AwaySpan& span) { spans.push_back(span); });
    }
    // A session on a threshold of `minutes`, started now.
    void startSession(std::int32_t minutes = 1) {
        monitor.configure(true, minutes);
        startMs = clock.monotonicMs();
        startUtc = clock.utcNow();
        monitor.sessionStarted();
    }
    // The span from `from` to `to` ms after the session's start, `slept` ms of sleep in it.
    AwaySpan span(std::int64_t from, std::int64_t to, std::int64_t slept = 0) const {
        return {startMs + from, startMs + to, startUtc + from / 1000, startUtc + (to + slept) / 1000, slept};
    }

    test::TestClock clock;
    FakeDesktop desktop{clock, true};
    IdleMonitor monitor{desktop, clock};
    std::vector<AwaySpan> spans;
    std::int64_t startMs = 0;
    std::int64_t startUtc = 0;
};

TEST_F(IdleMonitorTest, IdledThenResumedGivesTheSpanFromTheLastInputToTheReturn) {
    startSession();
    EXPECT_EQ(desktop.told, (std::vector<std::optional<std::int64_t>>{minute}));
    EXPECT_TRUE(desktop.listening);

    // The last input 30 s in; the news a minute later; back five minutes after that.
    clock.advance(90'000);
    desktop.idled();
    clock.advance(300'000);
    EXPECT_EQ(spans.size(), 0u) << "no span before the user is back";
    desktop.resumed();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], span(30'000, 390'000));

    // A second time away is a span of its own, from the input that ended the first.
    clock.advance(120'000);
    desktop.idled();
    clock.advance(1'000);
    desktop.resumed();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1], span(450'000, 511'000));
    EXPECT_EQ(desktop.told.size(), 1u) << "the notification lasts the session";
}

TEST_F(IdleMonitorTest, ANewThresholdIsToldAndTheUserIdleMeanwhileStaysAway) {
    startSession();
    clock.advance(100'000);
    desktop.idled();
    // The same settings again tell nothing (a notification made anew would count from now).
    monitor.configure(true, 1);
    EXPECT_EQ(desktop.told, (std::vector<std::optional<std::int64_t>>{minute}));
    monitor.configure(true, 5);
    EXPECT_EQ(desktop.told, (std::vector<std::optional<std::int64_t>>{minute, 5 * minute}));
    clock.advance(400'000);
    EXPECT_EQ(spans.size(), 0u) << "the new threshold is no return";
    desktop.resumed();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], span(40'000, 500'000));
}

// What is done after a session began with the source told a minute, and what the source is told then.
struct ReleaseCase {
    const char* name;
    std::function<void(IdleMonitor&)> act;
    std::vector<std::optional<std::int64_t>> told; // after the first minute
    bool listening;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) {
    *out << c.name;
}

class ReleaseTest : public IdleMonitorTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, TheNotificationIsHeldWhileSomethingIsWatchedOnly) {
    startSession();
    GetParam().act(monitor);
    std::vector<std::optional<std::int64_t>> told{minute};
    told.insert(told.end(), GetParam().told.begin(), GetParam().told.end());
    EXPECT_EQ(desktop.told, told);
    EXPECT_EQ(desktop.listening, GetParam().listening);
}

const std::optional<std::int64_t> none;

INSTANTIATE_TEST_SUITE_P(
    Steps, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"SessionEnds", [](IdleMonitor& m) { m.sessionEnded(); }, {none}, false},
        ReleaseCase{"SwitchedOff", [](IdleMonitor& m) { m.configure(false, 1); }, {none}, false},
        ReleaseCase{"Paused", [](IdleMonitor& m) { m.pause(); }, {none}, false},
        ReleaseCase{"PausedAndResumed",
                    [](IdleMonitor& m) {
                        m.pause();
                        m.resume();
                    },
                    {none, minute},
                    true},
        ReleaseCase{"ThresholdChangedWhilePaused",
                    [](IdleMonitor& m) {
                        m.pause();
                        m.configure(true, 3);
                        m.resume();
                    },
                    {none, 3 * minute},
                    true},
        ReleaseCase{"NextSession",
                    [](IdleMonitor& m) {
                        m.sessionEnded();
                        m.configure(true, 2);
                        m.sessionStarted();
                    },
                    {none, 2 * minute},
                    true},
        ReleaseCase{"SessionStartedAgain", [](IdleMonitor& m) { m.sessionStarted(); }, {none, minute}, true}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(IdleMonitorTest, NothingIsToldWithoutASession) {
    monitor.configure(true, 1);
    EXPECT_EQ(monitor.unavailable(), QString());
    monitor.configure(true, 4);
    monitor.sessionStarted();
    monitor.sessionEnded();
    monitor.configure(false, 4);
    monitor.sessionStarted();
    monitor.configure(true, 2); // switched on during a session
    EXPECT_EQ(desktop.told, (std::vector<std::optional<std::int64_t>>{4 * minute, none, 2 * minute}));
}

TEST_F(IdleMonitorTest, ReleasedWhileIdleTheSpanIsForgotten) {
    startSession();
    clock.advance(70'000);
    desktop.idled();
    monitor.pause();
    clock.advance(60'000);
    monitor.resume();
    // Watched anew from the resume, on a notification made anew: the span before the pause is no more.
    EXPECT_EQ(spans.size(), 0u);
    clock.advance(70'000);
    desktop.idled();
    desktop.resumed();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], span(140'000, 200'000));
}

TEST_F(IdleMonitorTest, LocksAndSleepsMakeSpansWithASourceThatNotifies) {
    startSession();
    // Locked 40 s after the last input, before the notification came: away from the lock.
    clock.advance(40'000);
    desktop.lock(true);
    clock.advance(30'000);
    desktop.idled(); // heard while locked, and no return either
    clock.advance(200'000);
    desktop.lock(false);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], span(40'000, 270'000));
    desktop.resumed(); // the input of the unlock: no second span
    EXPECT_EQ(spans.size(), 1u);

    // Idle for the threshold, then the machine sleeps ten minutes; on waking the user is still away
    // until their first input.
    clock.advance(90'000);
    desktop.idled();
    desktop.sleep(true);
    clock.moveWallClock(600'000);
    desktop.sleep(false);
    EXPECT_EQ(spans.size(), 1u) << "the wake alone is no return";
    clock.advance(5'000);
    desktop.resumed();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1], span(300'000, 365'000, 600'000));
}

// How often a source is read while the user is away: a polled one every second, one that notifies never.
struct PollingCase {
    const char* name;
    bool notifying;
    bool readAgain;
};

void PrintTo(const PollingCase& c, std::ostream* out) {
    *out << c.name;
}

class PollingTest : public ::testing::TestWithParam<PollingCase> {};

TEST_P(PollingTest, WhileAwayTheSourceIsReadOnItsNewsOrOnTheTimer) {
    application();
    test::TestClock clock;
    FakeDesktop desktop(clock, GetParam().notifying);
    IdleMonitor monitor(desktop, clock);
    monitor.configure(true, 1);
    monitor.sessionStarted();
    clock.advance(2 * minute);
    if (GetParam().notifying) {
        desktop.idled();
    } else {
        desktop.polledIdle = 2 * minute;
        monitor.readNow();
    }
    const int readings = desktop.readings;
    EXPECT_EQ(waitFor([&] { return desktop.readings > readings; }, 1500), GetParam().readAgain);
}

INSTANTIATE_TEST_SUITE_P(Sources, PollingTest,
                         ::testing::Values(PollingCase{"Polled", false, true},
                                           PollingCase{"Notifying", true, false}),
                         [](const ::testing::TestParamInfo<PollingCase>& info) {
                             return std::string(info.param.name);
                         });

// A source that stopped answering: one that notifies has lost the desktop for good and is opened anew at
// the next session; a polled one is kept, to be asked again.
struct LostCase {
    const char* name;
    bool notifying;
    int opened; // in all, after the second session began
};

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.name;
}

class LostSourceTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostSourceTest, ASourceThatNoLongerAnswersIsReplacedIfItNotifies) {
    application();
    test::TestClock clock;
    FakeDesktop desktop(clock, GetParam().notifying);
    IdleMonitor monitor(desktop, clock);
    monitor.configure(true, 1);
    monitor.sessionStarted();
    desktop.lost = 1;
    // Not during the session, though.
    EXPECT_EQ(monitor.unavailable(), QString());
    EXPECT_EQ(desktop.opened, 1);
    monitor.sessionEnded();
    monitor.sessionStarted();
    EXPECT_EQ(desktop.opened, GetParam().opened);
    if (GetParam().notifying) {
        EXPECT_EQ(desktop.told, (std::vector<std::optional<std::int64_t>>{minute, none, minute}));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, LostSourceTest,
                         ::testing::Values(LostCase{"Polled", false, 1}, LostCase{"Notifying", true, 2}),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace orvanta
