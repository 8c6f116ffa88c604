/*
 * Answers whether a window is active and brings it to the user's desktop by reading window manager
 * properties from the root window. Both methods look up atoms by name, then read single 32-bit
 * values; anything absent comes back as an empty optional, which leads to the focus check or to no
 * move.
 */
#include "shell/x11_window_system.h"

#include "shell/x11_connection.h"

#include <QWidget>

#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace orvanta {

namespace {

xcb_window_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name, std::size_t length) {
    xcb_atom_t result = XCB_ATOM_NONE;
    // The 1 means only if it exists: an unknown name gives XCB_ATOM_NONE instead of a new atom,
    // and property32 then stops early.
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(length), name), nullptr)) {
        result = reply->atom;
        std::free(reply);
    }
    return result;
}

// N counts the closing NUL, which must not be sent: "_NET_WM_DESKTOP" has N = 16 and goes out with
// length 15.
template <std::size_t N> xcb_atom_t atom(xcb_connection_t* c, const char (&name)[N]) {
    return atom(c, name, N - 1);
}

// The one 32-bit value of a property, when the window has it.
std::optional<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    std::optional<std::uint32_t> value;
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr)) {
        // An absent property has format 0 and one of another type brings no bytes, so both leave
        // the value empty.
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    return value;
}

} // namespace

bool X11WindowSystem::isActive(QWidget& window) const {
    xcb_connection_t* c = qtX11Connection();
    if (!c) return window.isActiveWindow();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto active = property32(c, rootOf(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active && *active == id) return true;
    bool focused = false;
    if (xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
        focused = focus->focus == id;
        std::free(focus);
    }
    return focused;
}

void X11WindowSystem::moveToCurrentWorkspace(QWidget& window) {
    xcb_connection_t* c = qtX11Connection();
    // Tested before winId(), which would otherwise create a native window for a widget that has
    // none.
    if (!c || !window.testAttribute(Qt::WA_WState_Created)) return;
    const xcb_window_t root = rootOf(c);
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t desktopOfWindow = atom(c, "_NET_WM_DESKTOP");
    const auto current = property32(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto own = property32(c, id, desktopOfWindow, XCB_ATOM_CARDINAL);
    // No workspaces, a window the window manager does not keep (hidden: it comes back where the user
    // is), one on every workspace (0xFFFFFFFF), or one already here.
    constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
    if (!current || !own || *own == everyDesktop || *own == *current) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = desktopOfWindow;
    // With the window on desktop 0 and the user on 2, this carries 2.
    message.data.data32[0] = *current;
    message.data.data32[1] = 1; // asked by an ordinary program
    // Sent to the root with the substructure masks, where a window manager listens for such
    // requests; it does the moving itself.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, and no reply is awaited here that would push this one out.
    xcb_flush(c);
}

} // namespace orvanta
