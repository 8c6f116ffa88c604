// Changes of the table and the session in turns: at once when nothing is under way, a step of the change
// under way when called from it, and in order after it when they came through a box it opened.

#include "model/ledger_turns.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {
namespace {

TEST(LedgerTurns, WhatComesThroughABoxWaitsAndRunsInOrderAfterwards) {
    LedgerTurns turns;
    std::vector<std::string> done;
    int idle = 0;
    turns.setIdleHandler([&] { ++idle; });
    EXPECT_TRUE(turns.run(
        [&] {
            done.push_back("delete: asks");
            // A step of its own, called from it: at once.
            EXPECT_TRUE(turns.run([&] { done.push_back("delete: saves"); }, 0));
            // Inside the question's event loop, one level deeper: a start and a stop from outside.
            EXPECT_TRUE(turns.waitsForUser(1));
            EXPECT_FALSE(turns.run([&] { done.push_back("start"); }, 1));
            EXPECT_FALSE(turns.run([&] { done.push_back("stop"); }, 1));
            EXPECT_EQ(turns.waiting(), 2u);
            done.push_back("delete: answered");
        },
        0));
    EXPECT_EQ(done, (std::vector<std::string>{"delete: asks", "delete: saves", "delete: answered", "start",
                                              "stop"}));
    EXPECT_EQ(idle, 1);
    EXPECT_FALSE(turns.busy());
    EXPECT_FALSE(turns.waitsForUser(1));
}

TEST(LedgerTurns, AFailureReachesItsCallerOnlyOnceTheWaitingChangesRan) {
    LedgerTurns turns;
    std::vector<std::string> done, failures;
    turns.setFailureHandler([&](const std::exception& e) { failures.push_back(e.what()); });
    EXPECT_THROW(turns.run(
                     [&] {
                         turns.run([&] { throw std::runtime_error("the waiting one failed"); }, 2);
                         turns.run([&] { done.push_back("after it"); }, 2);
                         throw std::runtime_error("the first failed");
                     },
                     1),
                 std::runtime_error);
    EXPECT_EQ(done, std::vector<std::string>{"after it"});
    EXPECT_EQ(failures, std::vector<std::string>{"the waiting one failed"});
    EXPECT_TRUE(turns.run([&] { done.push_back("next"); }, 0)) << "the turn is free again";
}

TEST(LedgerTurns, DroppedChangesNeverRun) {
    LedgerTurns turns;
    bool ran = false;
    turns.run(
        [&] {
            turns.run([&] { ran = true; }, 1);
            turns.dropWaiting(); // the program ends while the box is open
        },
        0);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace orvanta
