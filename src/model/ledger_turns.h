#pragma once
// The project table and the logging session change in turns: one change at a time, and each whole. A
// change may wait for the user in its middle (a question in a box, whose event loop runs other work);
// whatever change arrives meanwhile waits its turn and is carried out afterwards, in the order it came.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>

namespace orvanta {

class LedgerTurns {
public:
    using Change = std::function<void()>;

    // `loopLevel` is how deeply event loops are nested where the change arrives: a change that arrives
    // deeper than the one under way came through a box that change opened.
    //   No change under way: `change` runs at once, and after it every change that arrived meanwhile.
    //   A change under way, at the same level: `change` is a step of it, and runs at once.
    //   A change under way that waits for the user, deeper: `change` waits its turn; false.
    // An exception of `change` reaches the caller once the changes that waited have had their turn; one
    // of a change that waited goes to the failure handler, and the next changes still run.
    bool run(Change change, int loopLevel);
    // A change is under way.
    bool busy() const { return busy_; }
    // A change waits for the user in its middle: something that runs now runs inside its box.
    bool waitsForUser(int loopLevel) const { return busy_ && loopLevel > level_; }
    // The changes waiting for their turn.
    std::size_t waiting() const { return waiting_.size(); }
    // The waiting changes are dropped: the program ends, and nothing new is begun.
    void dropWaiting() { waiting_.clear(); }

    // What becomes of an exception of a change that waited: nobody waits for its answer any more.
    void setFailureHandler(std::function<void(const std::exception&)> handler) {
        failed_ = std::move(handler);
    }
    // Called each time a turn has ended and no change waits any more.
    void setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

private:
    bool busy_ = false;
    int level_ = 0; // where the change under way runs
    std::deque<Change> waiting_;
    std::function<void(const std::exception&)> failed_;
    std::function<void()> idle_;
};

} // namespace orvanta
