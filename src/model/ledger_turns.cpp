#include "model/ledger_turns.h"

#include <utility>

namespace orvanta {

namespace {
// Holds the turn for as long as it lives.
class Turn {
public:
    explicit Turn(bool& busy) : busy_(busy) { busy_ = true; }
    ~Turn() { busy_ = false; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    bool& busy_;
};
} // namespace

bool LedgerTurns::run(Change change, int loopLevel) {
    if (busy_ && loopLevel <= level_) {
        change(); // a step of the change under way
        return true;
    }
    if (busy_) {
        waiting_.push_back(std::move(change));
        return false;
    }
    level_ = loopLevel;
    std::exception_ptr failure; // the caller's, once the changes that came meanwhile had their turn
    {
        const Turn turn(busy_);
        try {
            change();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    while (!waiting_.empty()) {
        Change next = std::move(waiting_.front());
        waiting_.pop_front();
        const Turn turn(busy_);
        try {
            next();
        } catch (const std::exception& e) {
            if (failed_) failed_(e);
        }
    }
    if (idle_) idle_();
    if (failure) std::rethrow_exception(failure);
    return true;
}

} // namespace orvanta
