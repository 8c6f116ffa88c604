#pragma once
// Qt's own connection to the X server, shared by the parts that speak to it directly.

#include <QGuiApplication>

typedef struct xcb_connection_t xcb_connection_t;

namespace orvanta {

// Null on any other platform (offscreen, Wayland), before the application exists and without a GUI one.
inline xcb_connection_t* qtX11Connection() {
    // A program (or a test) with only the core application has no X connection of Qt's either.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace orvanta
