/*
 * Answers the focus question from Qt's own record, without asking the compositor.
 */
#include "shell/wayland_window_system.h"

#include <QWidget>

namespace orvanta {

bool WaylandWindowSystem::isActive(QWidget& window) const {
    return window.isActiveWindow();
}

} // namespace orvanta
