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
// nobody listens (or there is no socket to ask), `claim` (when given) is tried between attempts. The
// caller's `activationToken` (when it can be one) goes with the request, for the window to come forward
// with the focus on Wayland; a copy that closes on it unanswered (one of a version before tokens) is
// asked again without.
HandOver askFirstCopyToShow(const std::string& socketPath, int timeoutMs, int interruptFd = -1,
                            const std::function<bool()>& claim = {}, const std::string& activationToken = {});

} // namespace orvanta
