/*
 * Steers Qt's choice of platform through the environment before the application exists, then reads
 * back the platform Qt really took and builds the matching hotkey and window parts.
 */
#include "shell/desktop_parts.h"

#include "shell/portal_hotkey.h"
#include "shell/wayland_window_system.h"
#include "shell/x11_hotkey.h"
#include "shell/x11_window_system.h"

#include <QGuiApplication>

#include <cstring>

namespace orvanta {

PlatformChoice::PlatformChoice(int argc, char** argv) {
    // An empty variable counts as unset here.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return;
    // Only a successful change sets the flag, so release() never removes a value the user gave.
    set_ = qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

void PlatformChoice::release() {
    if (set_) qunsetenv("QT_QPA_PLATFORM");
    // Makes the destructor's call harmless after an earlier release().
    set_ = false;
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

DesktopParts desktopParts() {
    DesktopParts parts;
    if (onWayland()) {
        parts.hotkey = std::make_unique<PortalHotkey>();
        parts.windows = std::make_unique<WaylandWindowSystem>();
    } else {
        parts.hotkey = std::make_unique<X11Hotkey>();
        parts.windows = std::make_unique<X11WindowSystem>();
    }
    return parts;
}

} // namespace orvanta
