#pragma once
// A second start's handover: it asks the copy that runs on the data folder to show its window, and ends.

#include <functional>
#include <string>

namespace orvanta {

enum class HandOver {
    Shown,       // the first copy answered: its window is shown
    Unreachable, // no answer in time
    Interrupted, // `interruptFd` became readable first
    Claimed,     // nobody listened, and `claim` took the folder over: the first copy had ended
};

// For a second start: asks the copy that listens on `socketPath` to show its window and waits for its
// answer, `timeoutMs` at most for everything (connecting, sending and reading). Only a peer of the same
// user is asked. Ends at once with Interrupted when `interruptFd` (when not -1) becomes readable. While
// nobody listens (or there is no socket to ask), `claim` (when given) is tried between attempts.
HandOver askFirstCopyToShow(const std::string& socketPath, int timeoutMs, int interruptFd = -1,
                            const std::function<bool()>& claim = {});

} // namespace orvanta
