#pragma once
// The user's idle time on X11: the screen-saver extension's time since the last input, on Qt's own
// connection to the X server.

#include "shell/idle_desktop.h"

namespace orvanta {

class X11IdleTime : public IdleSource {
public:
    // None without an X11 connection or without the extension.
    static std::unique_ptr<X11IdleTime> open();
    std::optional<std::int64_t> idleMs() override;

private:
    explicit X11IdleTime(std::uint32_t root) : root_(root) {}
    std::uint32_t root_;
};

} // namespace orvanta
