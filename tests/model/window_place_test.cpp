// Where the main window opens, and when the data file is saved without a change.

#include "model/minute_save.h"
#include "model/window_place.h"

#include <climits>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The window is 378 by 239 in each row. A left of -377 still covers column 0, as -377 + 378 = 1,
// and the place is kept. At -378 the window ends where the screen begins, so it moves to 20, 20
// from the corner of the first screen listed, which is 1044, 20 for the pair.
TEST(PlaceOnScreen, StoredPlaceUnlessTheWindowWouldMeetNoScreen) {
    const std::vector<ScreenArea> one{{0, 0, 1024, 768}};
    const std::vector<ScreenArea> two{{1024, 0, 1280, 1024}, {0, 0, 1024, 768}}; // the primary on the right
    struct Case {
        const char* name;
        std::int32_t left, top;
        const std::vector<ScreenArea>& screens;
        WindowPlace expected;
    };
    // Case refers to the lists instead of copying them, so they are declared ahead of the table
    // and outlive it.
    const std::vector<ScreenArea> none;
    // The rows near INT_MAX catch edges summed in 32 bits: INT_MAX - 147 + 378 does not fit. With
    // no screen to compare against, the stored place stays.
    const Case cases[] = {
        {"on the screen", 150, 100, one, {150, 100}},
        {"partly off the top left", -300, -100, one, {-300, -100}},
        {"one pixel on the screen", -377, -238, one, {-377, -238}},
        {"just off the left", -378, 100, one, {20, 20}},
        {"just off the bottom", 100, 768, one, {20, 20}},
        {"far above", 150, -2000, one, {20, 20}},
        {"on the second screen", 2000, 500, two, {2000, 500}},
        {"between screens, off both", 2400, 900, two, {1044, 20}},
        {"at the largest top", 20, INT_MAX, one, {20, 20}},
        {"near the largest left", INT_MAX - 147, 100, one, {20, 20}},
        {"at the smallest left", INT_MIN, 100, one, {20, 20}},
        {"at the smallest top and left", INT_MIN, INT_MIN, one, {20, 20}},
        {"no screen at all", 5000, 5000, none, {5000, 5000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOnScreen(c.left, c.top, 378, 239, c.screens), c.expected) << c.name;
}

// A running session sets the time: 10 s in, the wait is 60'000 - 10'000 + 500 = 50'500, whatever
// is owed or already aimed. Without a session an owed save keeps its pending time, or waits 60'000
// when none is aimed.
TEST(NextMinuteSave, HalfASecondAfterEachWholeMinuteOrAMinuteAfterAFailure) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> sessionMs;
        bool owed;
        std::optional<std::int64_t> pendingMs;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"nothing runs, nothing owed", std::nullopt, false, std::nullopt, std::nullopt},
        {"nothing runs, a save aimed before is dropped", std::nullopt, false, 30'000, std::nullopt},
        {"a session just started", 0, false, std::nullopt, 60'500},
        {"a session 30 s in", 30'000, false, std::nullopt, 30'500},
        {"a session at its whole minute", 60'000, false, std::nullopt, 60'500},
        {"a minute save that came 700 ms late", 60'700, false, 12, 59'800},
        {"a long session", 3'600'000 * 24LL, false, std::nullopt, 60'500},
        {"a failed save, nothing aimed", std::nullopt, true, std::nullopt, 60'000},
        {"a failed save keeps the retry aimed before", std::nullopt, true, 25'000, 25'000},
        {"a session takes the retry along", 10'000, true, 25'000, 50'500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextMinuteSave(c.sessionMs, c.owed, c.pendingMs), c.expected) << c.name;
}

} // namespace
} // namespace orvanta
