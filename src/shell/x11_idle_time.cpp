/*
 * Reads how long the user has given no input from the X server's screen-saver extension. A source
 * is handed out only after one query has succeeded; each later query fetches the connection again
 * and yields no value when the connection or the reply is absent.
 */
#include "shell/x11_idle_time.h"

#include "shell/x11_connection.h"

#include <cstdlib>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace orvanta {

std::unique_ptr<X11IdleTime> X11IdleTime::open() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present) return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return nullptr;
    std::unique_ptr<X11IdleTime> source(new X11IdleTime(screen->root));
    // Tests the optional, not the number: 0 ms idle passes, a failed query does not.
    if (!source->idleMs()) return nullptr;
    return source;
}

std::optional<std::int64_t> X11IdleTime::idleMs() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return std::nullopt;
    xcb_screensaver_query_info_reply_t* reply =
        xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, root_), nullptr);
    if (!reply) return std::nullopt;
    const std::int64_t idle = reply->ms_since_user_input;
    std::free(reply);
    return idle;
}

} // namespace orvanta
