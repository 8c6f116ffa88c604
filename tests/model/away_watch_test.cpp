// Time away from the desk: the spans the watch makes of idle time, locks and sleeps, and when it asks
// for the desktop's idle time, with a clock the test moves.

#include "model/away_watch.h"
#include "support/test_clock.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

void PrintTo(const AwaySpan& s, std::ostream* os) {
    *os << "{ms " << s.fromMs << ".." << s.toMs << ", utc " << s.fromUtc << ".." << s.toUtc << ", slept "
        << s.sleptMs << "}";
}

namespace {

constexpr std::int64_t second = 1000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t threshold = 15 * minute;

// A desk with a clock and a watch; times are given as milliseconds into the session. The test clock's
// wall clock starts on a whole second, so while only advance() moves the clocks, the wall clock's second
// of a moment is the session start's second plus the moment's whole seconds.
struct Desk {
    test::TestClock clock;
    AwayWatch watch{clock, threshold};
    std::int64_t startMs = 0;
    std::int64_t startUtc = 0;

    void startSession() {
        startMs = clock.monotonicMs();
        startUtc = clock.utcNow();
        watch.sessionStarted();
    }
    std::int64_t at(std::int64_t ms) const { return startMs + ms; }
    std::int64_t utcAt(std::int64_t ms) const { return startUtc + ms / second; }
    std::int64_t now() const { return clock.monotonicMs() - startMs; }
    // Moves both clocks on to `ms` into the session.
    void moveTo(std::int64_t ms) {
        ASSERT_GE(at(ms), clock.monotonicMs()) << "the clock only moves on";
        clock.advance(at(ms) - clock.monotonicMs());
    }
    // A reading now, of a user whose last input was at `inputMs` into the session.
    std::optional<AwaySpan> inputAt(std::int64_t inputMs) { return watch.reading(now() - inputMs); }
    // A span as the wall clock saw it, when it moved only with the monotonic clock.
    AwaySpan span(std::int64_t fromMs, std::int64_t toMs) const {
        return {at(fromMs), at(toMs), utcAt(fromMs), utcAt(toMs), 0};
    }
};

struct AwayTest : ::testing::Test, Desk {};

// The user as the desktop sees them: when they last touched the keyboard or the mouse.
struct User {
    std::int64_t idleAtStart = 0; // since the last input before the session began
    std::vector<std::int64_t> inputs;

    // At work from `from` to `to` (ms into the session): an input every 10 seconds, and at both ends.
    User& works(std::int64_t from, std::int64_t to) {
        for (std::int64_t t = from; t < to; t += 10 * second) inputs.push_back(t);
        inputs.push_back(to);
        return *this;
    }
    static User idleAtStartOf(std::int64_t ms) {
        User user;
        user.idleAtStart = ms;
        return user;
    }
    std::int64_t lastInput(std::int64_t ms) const {
        std::int64_t last = -idleAtStart;
        for (const std::int64_t t : inputs)
            if (t <= ms) last = t;
        return last;
    }
};

// Plays the shell up to the user's last input: whenever the watch asks, the desktop's idle time is read
// and handed in. The spans to ask about, in order.
std::vector<AwaySpan> follow(Desk& desk, const User& user) {
    const std::int64_t endMs = user.inputs.back();
    std::vector<AwaySpan> spans;
    for (int readings = 0; readings < 100000; ++readings) {
        const std::optional<std::int64_t> next = desk.watch.nextReadingMs();
        if (!next) return spans;
        const std::int64_t due = desk.now() + *next;
        if (due > endMs) return spans;
        desk.moveTo(due);
        if (const auto span = desk.inputAt(user.lastInput(due))) spans.push_back(*span);
    }
    ADD_FAILURE() << "the watch asks for readings without end";
    return spans;
}

TEST(AwayWatch, IdleTimeMakesSpansAsTheUserLeavesAndComesBack) {
    struct Case {
        const char* what;
        User user;
        std::vector<std::pair<std::int64_t, std::int64_t>> spans; // from, to (ms into the session)
    };
    const Case cases[] = {
        {"away 20 minutes",
         User{}.works(0, 5 * minute).works(25 * minute, 40 * minute),
         {{5 * minute, 25 * minute}}},
        {"back a second after the threshold was reached",
         User{}.works(0, 5 * minute).works(20 * minute + second, 40 * minute),
         {{5 * minute, 20 * minute + second}}},
        {"back a second before the threshold was reached",
         User{}.works(0, 5 * minute).works(20 * minute - second, 40 * minute),
         {}},
        {"two absences, two questions",
         User{}.works(0, 5 * minute).works(25 * minute, 30 * minute).works(50 * minute, 60 * minute),
         {{5 * minute, 25 * minute}, {30 * minute, 50 * minute}}},
        {"one long absence, one question",
         User{}.works(0, 5 * minute).works(125 * minute, 130 * minute),
         {{5 * minute, 125 * minute}}},
        {"absences under the threshold",
         User{}.works(0, 5 * minute).works(19 * minute, 20 * minute).works(34 * minute, 40 * minute),
         {}},
        {"at work throughout", User{}.works(0, 120 * minute), {}},
        // A span begins no earlier than the session.
        {"idle past the threshold at the start, back within it",
         User::idleAtStartOf(20 * minute).works(7 * minute, 30 * minute),
         {}},
        {"idle past the threshold at the start, back after it",
         User::idleAtStartOf(20 * minute).works(16 * minute, 30 * minute),
         {{0, 16 * minute}}},
        {"idle under the threshold at the start, back after it",
         User::idleAtStartOf(10 * minute).works(16 * minute, 30 * minute),
         {{0, 16 * minute}}},
        {"idle under the threshold at the start, back within it",
         User::idleAtStartOf(10 * minute).works(12 * minute, 30 * minute),
         {}},
    };
    for (const Case& c : cases) {
        Desk desk;
        desk.startSession();
        std::vector<AwaySpan> expected;
        for (const auto& [from, to] : c.spans) expected.push_back(desk.span(from, to));
        EXPECT_EQ(follow(desk, c.user), expected) << c.what;
        EXPECT_FALSE(desk.watch.away()) << c.what;
    }
}

// Each kind of absence, for a span of `length` in all: the span the watch returns at the return.
using Absence = std::function<std::optional<AwaySpan>(Desk&, std::int64_t length)>;

TEST(AwayWatch, ASpanOfTheThresholdIsAskedAboutAndOneMillisecondLessIsNot) {
    struct Case {
        const char* what;
        Absence absence;
        std::int64_t fromMs; // into the session
        std::int64_t sleptMs;
    };
    const Case cases[] = {
        {"idle since before the session began",
         [](Desk& d, std::int64_t length) {
             d.startSession();
             d.inputAt(-10 * minute); // under the threshold: not yet away
             d.moveTo(5 * minute);
             d.inputAt(-10 * minute); // reached: away from the start
             d.moveTo(length + second);
             return d.inputAt(length);
         },
         0, 0},
        {"a locked screen",
         [](Desk& d, std::int64_t length) {
             d.startSession();
             d.moveTo(minute);
             d.inputAt(minute);
             d.watch.locked(std::nullopt);
             d.moveTo(minute + length);
             return d.watch.unlocked();
         },
         minute, 0},
        {"a screen locked a while after the last input",
         [](Desk& d, std::int64_t length) {
             d.startSession();
             d.moveTo(5 * minute);
             d.watch.locked(4 * minute);
             d.moveTo(minute + length);
             return d.watch.unlocked();
         },
         minute, 0},
        {"a screen locked before the session began",
         [](Desk& d, std::int64_t length) {
             d.watch.locked(std::nullopt);
             d.startSession();
             d.moveTo(length);
             return d.watch.unlocked();
         },
         0, 0},
        {"idle, then a sleep",
         [](Desk& d, std::int64_t length) {
             d.startSession();
             d.moveTo(5 * minute);
             d.watch.sleeping(4 * minute);
             d.clock.moveWallClock(6 * minute);
             d.watch.resumed();
             // The session counted 4 minutes before the sleep; the rest after it.
             const std::int64_t back = minute + length - 6 * minute;
             d.moveTo(back + second);
             return d.inputAt(back);
         },
         minute, 6 * minute},
    };
    for (const Case& c : cases) {
        for (const std::int64_t length : {threshold, threshold - 1}) {
            Desk desk;
            const std::optional<AwaySpan> span = c.absence(desk, length);
            EXPECT_FALSE(desk.watch.away()) << c.what << ", " << length;
            if (length < threshold) {
                EXPECT_EQ(span, std::nullopt) << c.what << ", " << length;
                continue;
            }
            ASSERT_TRUE(span) << c.what << ", " << length;
            EXPECT_EQ(span->fromMs, desk.at(c.fromMs)) << c.what;
            EXPECT_EQ(span->sleptMs, c.sleptMs) << c.what;
            EXPECT_EQ(span->lengthMs(), threshold) << c.what;
            EXPECT_EQ(span->countedMs(), threshold - c.sleptMs) << c.what;
            EXPECT_EQ(span->toUtc - span->fromUtc, threshold / second) << c.what;
        }
    }
}

// Away from before the session began: the span begins with the session, also on the wall clock, where
// the idle time rounded up to whole seconds would reach into the second before it.
TEST(AwaySpanStart, NeverBeforeTheSession) {
    for (const std::int64_t part : {0, 1, 300, 999}) {
        SCOPED_TRACE(part);
        Desk d;
        d.startSession();
        d.moveTo(20 * minute + part);
        ASSERT_EQ(d.watch.reading(30 * minute), std::nullopt); // no input since long before the start
        d.moveTo(21 * minute);
        const std::optional<AwaySpan> span = d.watch.reading(0); // back
        ASSERT_TRUE(span);
        EXPECT_EQ(span->fromMs, d.startMs);
        EXPECT_EQ(span->fromUtc, d.startUtc);
    }
}

TEST_F(AwayTest, ReadingsAreAimedAtTheThresholdAndComeEverySecondWhileAway) {
    EXPECT_EQ(watch.nextReadingMs(), std::nullopt) << "no session";
    EXPECT_EQ(watch.reading(threshold), std::nullopt);
    watch.sleeping(0);
    clock.moveWallClock(30 * minute);
    watch.resumed();
    EXPECT_FALSE(watch.away());
    EXPECT_FALSE(watch.watching());

    startSession();
    EXPECT_TRUE(watch.watching());
    EXPECT_EQ(watch.nextReadingMs(), 0);
    inputAt(0);
    EXPECT_EQ(watch.nextReadingMs(), threshold);
    moveTo(4 * minute);
    inputAt(2 * minute);
    EXPECT_EQ(watch.nextReadingMs(), 13 * minute) << "when the idle time would reach the threshold";
    EXPECT_EQ(watch.reading(threshold - 1001), std::nullopt);
    EXPECT_EQ(watch.nextReadingMs(), 1001);
    EXPECT_EQ(watch.reading(threshold - 1000), std::nullopt);
    EXPECT_EQ(watch.nextReadingMs(), 1000);
    EXPECT_EQ(watch.reading(threshold - 1), std::nullopt);
    EXPECT_FALSE(watch.away()) << "1 ms short of the threshold";
    EXPECT_EQ(watch.nextReadingMs(), AwayWatch::awayReadingMs) << "never sooner than a second";

    EXPECT_EQ(watch.reading(threshold), std::nullopt);
    EXPECT_TRUE(watch.away()) << "the threshold reached";
    EXPECT_EQ(watch.nextReadingMs(), AwayWatch::awayReadingMs);
    for (int i = 0; i < 3; ++i) {
        clock.advance(AwayWatch::awayReadingMs);
        EXPECT_EQ(watch.reading(threshold + (i + 1) * second), std::nullopt) << "no input yet";
        EXPECT_EQ(watch.nextReadingMs(), AwayWatch::awayReadingMs);
    }

    // Back with an input 300 ms ago: the next absence can be seen in time.
    moveTo(40 * minute);
    ASSERT_TRUE(watch.reading(300));
    EXPECT_FALSE(watch.away());
    ASSERT_TRUE(watch.nextReadingMs());
    EXPECT_LE(*watch.nextReadingMs(), threshold - 300);
    watch.reading(0);

    watch.setThreshold(5 * minute);
    EXPECT_EQ(watch.nextReadingMs(), 0) << "a new threshold is read against at once";
    watch.reading(0);
    EXPECT_EQ(watch.nextReadingMs(), 5 * minute);

    watch.locked(std::nullopt);
    EXPECT_EQ(watch.nextReadingMs(), std::nullopt) << "none while locked";
    watch.unlocked();
    ASSERT_TRUE(watch.nextReadingMs());
    EXPECT_LE(*watch.nextReadingMs(), 5 * minute);

    watch.sleeping(std::nullopt);
    EXPECT_EQ(watch.nextReadingMs(), std::nullopt) << "none while asleep";
    clock.moveWallClock(minute);
    watch.resumed();
    EXPECT_EQ(watch.nextReadingMs(), AwayWatch::awayReadingMs) << "away until the next input";

    watch.sessionEnded();
    EXPECT_EQ(watch.nextReadingMs(), std::nullopt);
    EXPECT_FALSE(watch.watching());
}

TEST_F(AwayTest, ANewThresholdCountsForTheNextReturn) {
    startSession();
    inputAt(0);
    moveTo(2 * minute);
    watch.setThreshold(5 * minute);
    EXPECT_EQ(watch.threshold(), 5 * minute);
    inputAt(2 * minute);
    moveTo(7 * minute);
    inputAt(2 * minute);
    EXPECT_TRUE(watch.away()) << "5 minutes idle";
    moveTo(8 * minute);
    EXPECT_EQ(inputAt(8 * minute), span(2 * minute, 8 * minute));

    moveTo(9 * minute);
    inputAt(9 * minute);
    moveTo(14 * minute);
    inputAt(9 * minute);
    EXPECT_TRUE(watch.away());
    watch.setThreshold(threshold); // raised while away: 8 minutes are too short now
    moveTo(17 * minute);
    EXPECT_EQ(inputAt(17 * minute), std::nullopt);
    EXPECT_FALSE(watch.away());
}

TEST(AwayWatch, LockedScreen) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> idleAtLock;
        std::int64_t fromMs; // into the session
    };
    for (const Case c : {Case{"from the lock", std::nullopt, 10 * minute},
                         Case{"from the last input the reading at the lock shows", 3 * minute, 7 * minute},
                         Case{"not before the session began", 60 * minute, 0}}) {
        Desk d;
        d.startSession();
        d.inputAt(0);
        d.moveTo(10 * minute);
        d.watch.locked(c.idleAtLock);
        EXPECT_TRUE(d.watch.away()) << c.what;
        EXPECT_EQ(d.watch.nextReadingMs(), std::nullopt) << c.what;
        d.moveTo(12 * minute);
        EXPECT_EQ(d.inputAt(12 * minute), std::nullopt) << c.what << ": readings while locked are ignored";
        EXPECT_TRUE(d.watch.away()) << c.what;
        d.moveTo(40 * minute);
        EXPECT_EQ(d.watch.unlocked(), d.span(c.fromMs, 40 * minute)) << c.what;
        EXPECT_FALSE(d.watch.away()) << c.what;
        EXPECT_EQ(d.watch.unlocked(), std::nullopt) << c.what << ": one unlock, one return";
    }
}

TEST_F(AwayTest, LockAfterTheThresholdKeepsTheSpansStart) {
    startSession();
    moveTo(5 * minute);
    inputAt(5 * minute);
    moveTo(20 * minute);
    inputAt(5 * minute);
    ASSERT_TRUE(watch.away());
    moveTo(22 * minute);
    watch.locked(std::nullopt); // the screen saver locks the screen
    moveTo(60 * minute);
    EXPECT_EQ(watch.unlocked(), span(5 * minute, 60 * minute)) << "one absence, one question";
}

TEST_F(AwayTest, TheEndOfTheSessionForgetsTheSpanAndTheLock) {
    startSession();
    moveTo(5 * minute);
    inputAt(5 * minute);
    moveTo(20 * minute);
    inputAt(5 * minute);
    ASSERT_TRUE(watch.away());
    watch.sessionEnded();
    EXPECT_FALSE(watch.away());
    EXPECT_FALSE(watch.watching());
    moveTo(25 * minute);
    EXPECT_EQ(inputAt(25 * minute), std::nullopt) << "no session: no question";

    // A new session while the user is still away: its span begins with it, and is too short.
    moveTo(30 * minute);
    startSession();
    EXPECT_EQ(watch.nextReadingMs(), 0);
    inputAt(-25 * minute);
    EXPECT_TRUE(watch.away());
    moveTo(10 * minute);
    EXPECT_EQ(inputAt(10 * minute), std::nullopt);

    // A lock is forgotten too: the next session does not begin away.
    moveTo(20 * minute);
    watch.locked(std::nullopt);
    watch.sessionEnded();
    EXPECT_EQ(watch.unlocked(), std::nullopt);
    watch.locked(std::nullopt);
    watch.sessionEnded();
    startSession();
    EXPECT_FALSE(watch.away());
    EXPECT_EQ(watch.nextReadingMs(), 0);

    // So is a sleep.
    watch.sleeping(std::nullopt);
    watch.sessionEnded();
    clock.moveWallClock(30 * minute);
    watch.resumed();
    startSession();
    EXPECT_FALSE(watch.away());
    EXPECT_EQ(watch.nextReadingMs(), 0);
}

TEST(AwayWatch, Sleeps) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> idleAtSleep;
        std::int64_t wallMs;                 // how far the wall clock moved meanwhile
        std::int64_t monotonicMs;            // how far the monotonic clock moved meanwhile
        std::int64_t backMs;                 // after the resume, the next input
        std::optional<std::int64_t> sleptMs; // none: forgotten
    };
    const Case cases[] = {
        {"idle before it, and the sleep, pass the threshold", 10 * minute, 8 * minute, 0, minute, 8 * minute},
        {"a short nap", 2 * minute, 5 * minute, 0, minute, std::nullopt},
        {"a sleep alone past the threshold", std::nullopt, 20 * minute, 0, 30 * second, 20 * minute},
        {"a sleep that never came: the session counted the time away", 2 * minute, 20 * minute, 20 * minute,
         minute, 0},
        {"a short sleep that never came", std::nullopt, 3 * second, 3 * second, second, std::nullopt},
        {"the wall clock set back meanwhile: nothing slept", 10 * minute, -60 * minute, 0, 10 * minute, 0},
        {"the wall clock set back, a short absence", 10 * minute, -60 * minute, 0, minute, std::nullopt},
    };
    for (const Case& c : cases) {
        Desk d;
        d.startSession();
        d.inputAt(0);
        d.moveTo(30 * minute);
        d.inputAt(30 * minute - c.idleAtSleep.value_or(0));
        d.watch.sleeping(c.idleAtSleep);
        EXPECT_TRUE(d.watch.away()) << c.what;
        EXPECT_EQ(d.watch.nextReadingMs(), std::nullopt) << c.what;
        d.clock.advance(c.monotonicMs);
        d.clock.moveWallClock(c.wallMs - c.monotonicMs);
        d.watch.resumed();
        EXPECT_TRUE(d.watch.away()) << c.what << ": back at the next input";
        EXPECT_EQ(d.watch.nextReadingMs(), AwayWatch::awayReadingMs) << c.what;
        const std::int64_t resumedAt = d.now();
        const std::int64_t fromMs = 30 * minute - c.idleAtSleep.value_or(0);
        EXPECT_EQ(d.watch.reading(resumedAt - fromMs), std::nullopt) << c.what << ": no input since";
        d.moveTo(resumedAt + c.backMs + second);
        const std::optional<AwaySpan> span = d.inputAt(resumedAt + c.backMs);
        EXPECT_FALSE(d.watch.away()) << c.what;
        if (!c.sleptMs) {
            EXPECT_EQ(span, std::nullopt) << c.what;
            continue;
        }
        ASSERT_TRUE(span) << c.what;
        EXPECT_EQ(span->fromMs, d.at(fromMs)) << c.what;
        EXPECT_EQ(span->toMs, d.at(resumedAt + c.backMs)) << c.what;
        EXPECT_EQ(span->sleptMs, *c.sleptMs) << c.what;
        EXPECT_EQ(span->fromUtc, d.utcAt(fromMs)) << c.what;
        if (c.wallMs >= c.monotonicMs)
            EXPECT_EQ(span->toUtc - span->fromUtc, span->lengthMs() / second) << c.what;
        else
            EXPECT_LE(span->fromUtc, span->toUtc) << c.what;
    }
}

TEST_F(AwayTest, ReadingsDuringASleepAreIgnored) {
    startSession();
    moveTo(5 * minute);
    watch.sleeping(2 * minute);
    EXPECT_EQ(watch.reading(0), std::nullopt) << "an input now: the machine is going to sleep";
    EXPECT_TRUE(watch.away());
    watch.sleeping(0); // heard twice: the first counts
    clock.moveWallClock(20 * minute);
    watch.resumed();
    watch.resumed(); // a resume without a sleep adds nothing
    moveTo(5 * minute + second);
    const auto span = inputAt(5 * minute + second);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->fromMs, at(3 * minute));
    EXPECT_EQ(span->sleptMs, 20 * minute);
    EXPECT_EQ(span->countedMs(), 2 * minute + second);
}

TEST_F(AwayTest, SleepsInOneAbsenceAddUp) {
    startSession();
    moveTo(5 * minute);
    watch.sleeping(2 * minute);
    clock.moveWallClock(4 * minute);
    watch.resumed();
    moveTo(6 * minute);
    EXPECT_EQ(inputAt(3 * minute), std::nullopt) << "no input since the span began";
    watch.sleeping(3 * minute);
    clock.moveWallClock(8 * minute);
    watch.resumed();
    moveTo(7 * minute);
    const auto span = inputAt(7 * minute);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->fromMs, at(3 * minute)) << "the second sleep began no span of its own";
    EXPECT_EQ(span->sleptMs, 12 * minute);
    EXPECT_EQ(span->lengthMs(), 16 * minute);
    EXPECT_EQ(span->toUtc - span->fromUtc, 16 * minute / second);
}

TEST_F(AwayTest, LockAndSleep) {
    startSession();
    moveTo(5 * minute);
    watch.locked(std::nullopt);
    watch.sleeping(std::nullopt);
    clock.moveWallClock(30 * minute);
    watch.resumed();
    EXPECT_EQ(watch.nextReadingMs(), std::nullopt) << "still locked";
    moveTo(5 * minute + 10 * second);
    const auto span = watch.unlocked();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->fromMs, at(5 * minute));
    EXPECT_EQ(span->toMs, at(5 * minute + 10 * second));
    EXPECT_EQ(span->sleptMs, 30 * minute);

    // Unlocked before the resume is heard of: back at the next input after it.
    moveTo(10 * minute);
    watch.locked(std::nullopt);
    watch.sleeping(std::nullopt);
    clock.moveWallClock(30 * minute);
    EXPECT_EQ(watch.unlocked(), std::nullopt);
    watch.resumed();
    EXPECT_TRUE(watch.away());
    moveTo(10 * minute + 2 * second);
    const auto later = inputAt(10 * minute + second);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->fromMs, at(10 * minute));
    EXPECT_EQ(later->sleptMs, 30 * minute);
}

TEST_F(AwayTest, WallClockMovedWhileAway) {
    startSession();
    moveTo(5 * minute);
    inputAt(5 * minute);
    moveTo(20 * minute);
    inputAt(5 * minute);
    ASSERT_TRUE(watch.away());
    clock.moveWallClock(-60 * minute); // set back: no sleep, nothing slept
    moveTo(25 * minute);
    auto span = inputAt(25 * minute);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->fromMs, at(5 * minute));
    EXPECT_EQ(span->toMs, at(25 * minute));
    EXPECT_EQ(span->sleptMs, 0);
    EXPECT_EQ(span->lengthMs(), 20 * minute);
    EXPECT_LE(span->fromUtc, span->toUtc);

    inputAt(25 * minute);
    moveTo(45 * minute);
    inputAt(30 * minute);
    ASSERT_TRUE(watch.away());
    clock.moveWallClock(60 * minute); // set on: still no sleep
    moveTo(50 * minute);
    span = inputAt(50 * minute);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->sleptMs, 0);
    EXPECT_EQ(span->lengthMs(), 20 * minute);
}

// The desktop's clock and ours round apart: while the user stays away, a reading may place their last
// input a millisecond or so later than the one before. That is not a return.
TEST_F(AwayTest, ReadingsThatPlaceTheLastInputAMomentLaterAreNoReturn) {
    startSession();
    moveTo(threshold + second);
    ASSERT_FALSE(inputAt(second)); // idle for the threshold: away from 1 s in
    ASSERT_TRUE(watch.away());
    moveTo(threshold + 2 * second);
    EXPECT_FALSE(inputAt(second + 1)); // the same input, a millisecond later by this reading
    EXPECT_FALSE(inputAt(second + AwayWatch::readingSlackMs));
    EXPECT_TRUE(watch.away());
    moveTo(threshold + 3 * second);
    EXPECT_EQ(inputAt(threshold + 2 * second + 500), span(second, threshold + 2 * second + 500)); // back
}

} // namespace
} // namespace orvanta
