#pragma once
// The system-wide key combination that shows and hides the main window.

#include <cstdint>
#include <functional>

namespace orvanta {

class GlobalHotkey {
public:
    virtual ~GlobalHotkey() = default;
    // Claims the combination: `shifts` holds 1 Alt, 2 Ctrl, 4 Shift; `key` is a virtual-key code.
    // False when it cannot be had (another program holds it, or it has no key on this system).
    virtual bool registerKey(std::int32_t shifts, std::int32_t key) = 0;
    virtual void unregisterKey() = 0;
    // Called on each press of the claimed combination.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

protected:
    void pressed() {
        if (handler_) handler_();
    }

private:
    std::function<void()> handler_;
};

} // namespace orvanta
