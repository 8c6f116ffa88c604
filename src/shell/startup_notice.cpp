#include "shell/startup_notice.h"

#include "shell/x11_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace orvanta {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_atom_t result = XCB_ATOM_NONE;
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)) {
        result = reply->atom;
        std::free(reply);
    }
    return result;
}

// The startup-notification protocol: the message with its closing NUL, 20 bytes a client message to the
// root window, the first of type _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, from a window
// of the sender's own.
void sendToRoot(xcb_connection_t* c, const QByteArray& message) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
    const xcb_window_t sender = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray whole = message + '\0';
    for (qsizetype at = 0; at < whole.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, whole.constData() + at, std::min<qsizetype>(20, whole.size() - at));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(c, sender);
    // Answered once the server has handled all of the above: a connection closed at once after may lose
    // what is still on its way.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

StartupNotice::StartupNotice() : x11Id_(qgetenv("DESKTOP_STARTUP_ID")) {}

QByteArray StartupNotice::removeMessage(const QByteArray& id) {
    const bool quoted = id.contains(' ') || id.contains('"') || id.contains('\\');
    QByteArray value;
    for (const char byte : id) {
        if (quoted && (byte == '"' || byte == '\\')) value += '\\';
        value += byte;
    }
    return "remove: ID=" + (quoted ? '"' + value + '"' : value);
}

void StartupNotice::startUpOver(bool windowShown) {
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    if (windowShown || x11Id_.isEmpty()) return;
    if (xcb_connection_t* c = qtX11Connection()) sendToRoot(c, removeMessage(x11Id_));
    x11Id_.clear();
}

void StartupNotice::endBeforeApplication() {
    if (x11Id_.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) sendToRoot(c, removeMessage(x11Id_));
    xcb_disconnect(c);
    x11Id_.clear();
}

} // namespace orvanta
