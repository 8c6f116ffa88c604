#pragma once
// Qt's own connection to the X server, shared by the parts that speak to it directly.

#include <QGuiApplication>

typedef struct xcb_connection_t xcb_connection_t;

namespace orvanta {

// Null on any other platform (offscreen, Wayland) and before the application exists.
inline xcb_connection_t* qtX11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace orvanta
