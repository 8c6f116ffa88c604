#pragma once
// The parts of the desktop that differ between X11 and Wayland, chosen by the platform Qt runs on.

#include "shell/global_hotkey.h"
#include "shell/window_system.h"

#include <memory>

namespace orvanta {

// Before the application exists: where WAYLAND_DISPLAY is set and neither `-platform` nor
// QT_QPA_PLATFORM chose a platform, Qt is to try Wayland first and X11 after it. Undone by the returned
// object once the application has its platform, so that the programs Orvanta opens choose their own.
class PlatformChoice {
public:
    PlatformChoice(int argc, char** argv);
    ~PlatformChoice() { release(); }
    PlatformChoice(const PlatformChoice&) = delete;
    PlatformChoice& operator=(const PlatformChoice&) = delete;
    void release();

private:
    bool set_ = false;
};

// Whether the application runs as a Wayland client (not through XWayland).
bool onWayland();

struct DesktopParts {
    std::unique_ptr<GlobalHotkey> hotkey;
    std::unique_ptr<WindowSystem> windows;
};
// The parts for the platform the application runs on; the application must exist.
DesktopParts desktopParts();

} // namespace orvanta
