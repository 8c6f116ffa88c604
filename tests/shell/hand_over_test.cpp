// A second start's handover: every wait is bounded, and ends on a signal or once the folder is free.

#include "shell/hand_over.h"
#include "shell/instance_test_support.h"
#include "shell/user_socket.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvanta {
namespace {

using test::connectTo;
using test::PrivateRuntime;

// Runs a table of cases: each prepares the socket path, an optional pending signal and a claim
// callback, then compares the result of one call.
TEST(HandOver, EveryWaitIsBoundedAndEndsOnASignalOrAFreedFolder) {
    PrivateRuntime runtime;
    const std::string path = runtime.folder + "/orvanta.socket";
    const auto nobody = [] { return std::vector<int>{}; };
    // Nothing accepts or replies here; the returned descriptor keeps the listener open during the
    // call.
    const auto silentListener = [&] { return std::vector<int>{listenOn(path)}; };
    const auto fullQueue = [&] {
        std::vector<int> fds{listenOn(path)};
        // The size is checked before connecting, so at most 199 connections join the listener; the
        // loop ends earlier at the first refused one. All stay open to keep the queue occupied.
        for (int fd; fds.size() < 200 && (fd = connectTo(path, true)) >= 0;) fds.push_back(fd);
        return fds;
    };
    struct Case {
        const char* name;
        std::function<std::vector<int>()> setUp; // descriptors to close afterwards
        std::string socket;
        bool signalled; // an end signal is waiting
        int freedAfter; // the folder's guard becomes free at this try of the claim; 0 for never
        HandOver expected;
        // 300 where the limit itself must end the wait, 60000 where a signal or a successful claim
        // should end it long before.
        int timeoutMs;
    };
    const Case cases[] = {
        {"nobody listens", nobody, path, false, 0, HandOver::Unreachable, 300},
        {"a listener that never answers", silentListener, path, false, 0, HandOver::Unreachable, 300},
        {"a listener whose queue is full", fullQueue, path, false, 0, HandOver::Unreachable, 300},
        {"an end signal while waiting for the answer", silentListener, path, true, 0, HandOver::Interrupted,
         60000},
        {"an end signal while nobody listens", nobody, path, true, 0, HandOver::Interrupted, 60000},
        {"the first copy ended", nobody, path, false, 3, HandOver::Claimed, 60000},
        {"no socket to ask, and the first copy ended", nobody, "", false, 2, HandOver::Claimed, 60000},
        {"no socket to ask", nobody, "", false, 0, HandOver::Unreachable, 300},
    };
    for (const Case& c : cases) {
        const std::vector<int> fds = c.setUp();
        // Without a signal both stay -1: the call gets -1 as its descriptor and the cleanup skips
        // them.
        int ends[2] = {-1, -1};
        if (c.signalled) {
            ASSERT_EQ(::pipe(ends), 0);
            // Written before the call, so the read end is already readable when the wait begins.
            ASSERT_EQ(::write(ends[1], "x", 1), 1);
        }
        int tries = 0;
        // Counts from 1: with freedAfter 3 the answers are false, false, true, and 0 never
        // matches.
        const auto claim = [&] { return ++tries == c.freedAfter; };
        EXPECT_EQ(askFirstCopyToShow(c.socket, c.timeoutMs, ends[0], claim), c.expected) << c.name;
        for (const int fd : fds) ::close(fd);
        for (const int fd : ends)
            if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
}

} // namespace
} // namespace orvanta
