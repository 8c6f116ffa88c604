#pragma once
// The window system on X11, through the window manager's hints (EWMH) on Qt's own connection; where
// there is no X11 connection, Qt's own answers.

#include "shell/window_system.h"

namespace orvanta {

class X11WindowSystem : public WindowSystem {
public:
    // The window manager's active window or the X input focus.
    bool isActive(QWidget& window) const override;
    // Asks the window manager to move the window to the current desktop (_NET_WM_DESKTOP).
    void moveToCurrentWorkspace(QWidget& window) override;
};

} // namespace orvanta
