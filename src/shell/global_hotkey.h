#pragma once
// The system-wide key combination that shows and hides the main window.

#include <QString>

#include <cstdint>
#include <functional>

namespace orvanta {

class GlobalHotkey {
public:
    virtual ~GlobalHotkey() = default;
    // Claims the combination: `shifts` holds 1 Alt, 2 Ctrl, 4 Shift; `key` is a virtual-key code.
    // False when it cannot be had (another program holds it, or it has no key on this system), and where
    // no combination can be claimed at all (then unavailable() says so).
    virtual bool registerKey(std::int32_t shifts, std::int32_t key) = 0;
    virtual void unregisterKey() = 0;
    // The keys the desktop assigned, in the desktop's own words, where the desktop chooses them; empty
    // when it has not told any.
    virtual QString assigned() const { return {}; }
    // Where this desktop offers the program no way to claim a combination (which is no refusal of this
    // one): one line that tells how to get the same from the desktop's own settings; empty otherwise.
    virtual QString unavailable() const { return {}; }
    // Called on each press of the claimed combination.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // Called when an answer arrives after registerKey has returned: what assigned() or unavailable() say
    // may have changed, and `refused` when the desktop refused the combination asked for.
    void setChangeHandler(std::function<void(bool refused)> handler) { changeHandler_ = std::move(handler); }

protected:
    void pressed() {
        if (handler_) handler_();
    }
    void changed(bool refused) {
        if (changeHandler_) changeHandler_(refused);
    }

private:
    std::function<void()> handler_;
    std::function<void(bool)> changeHandler_;
};

} // namespace orvanta
