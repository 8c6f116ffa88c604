#pragma once
// The window system on Wayland. The compositor tells Qt which window has the focus, and gives a client no
// way to move a window between workspaces: it shows an activated window where the user is.

#include "shell/window_system.h"

namespace orvanta {

class WaylandWindowSystem : public WindowSystem {
public:
    bool isActive(QWidget& window) const override;
    void moveToCurrentWorkspace(QWidget&) override {}
    bool placesWindows() const override { return false; }
};

} // namespace orvanta
