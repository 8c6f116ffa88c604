// A small X client for the desktop tests.
//   x11_probe tray-owner           exit 0 when a system tray (XEmbed) has an owner
//   x11_probe grab all|numlock     grabs Alt+Shift+T (every lock variant, or only the one with Num Lock
//                                  on), prints "grabbed" or "taken", and holds it until killed
//   x11_probe wm-state WINDOW      prints the window's WM_STATE: 0 withdrawn, 1 normal, 3 iconic
//   x11_probe keyboard-grabbed     exit 0 when another client holds the keyboard (an open menu does),
//                                  without ever taking the keyboard itself
//   x11_probe ping WINDOW          sends _NET_WM_PING to the window; exit 0 once its client answers
//                                  (within 10 s), that is once it has read every event sent before
//   x11_probe pixel WINDOW X Y     prints the colour of one pixel of the window as RRGGBB
//   x11_probe num-lock             exit 0 when Num Lock is on

#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (reply) a = reply->atom;
    std::free(reply);
    return a;
}

std::uint16_t numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    xcb_keycode_t* keys = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
    std::uint16_t mask = 0;
    if (auto* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < map->keycodes_per_modifier; ++k)
                for (xcb_keycode_t* n = keys; n && *n; ++n)
                    if (codes[m * map->keycodes_per_modifier + k] == *n)
                        mask = static_cast<std::uint16_t>(1 << m);
        std::free(map);
    }
    std::free(keys);
    return mask;
}

int grab(xcb_connection_t* c, bool all) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_t);
    const xcb_keycode_t key = codes ? codes[0] : 0;
    const std::uint16_t numLock = numLockMask(c, symbols);
    std::vector<std::uint16_t> variants = {numLock};
    if (all)
        variants = {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    bool taken = false;
    for (const std::uint16_t extra : variants) {
        auto cookie = xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | extra, key,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    std::printf("%s\n", taken ? "taken" : "grabbed");
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    for (;;) ::pause();
}

// The server's time now: the stamp of a property change on a window of our own.
xcb_timestamp_t serverTime(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (property) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (property) break;
    }
    xcb_destroy_window(c, window);
    return time;
}

// Another client holds the keyboard. The request names a time after the server's own, so that the server
// refuses it as too late when the keyboard is free instead of giving it to us: asking takes nothing away
// from a menu that is about to take the keyboard.
bool keyboardGrabbed(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_timestamp_t later = serverTime(c) + 600000;
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, later, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const int status = reply ? int{reply->status} : -1;
    std::free(reply);
    if (status == XCB_GRAB_STATUS_SUCCESS) { // never expected; given back at once all the same
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// The client of the window answers a _NET_WM_PING (it sends the message back to the root window).
bool ping(xcb_connection_t* c, xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY; // the answer comes with this mask
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const std::uint32_t stamp = static_cast<std::uint32_t>(::getpid()) * 2654435761u;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "_NET_WM_PING");
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
            const bool ours = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->window == root &&
                              answer->data.data32[1] == stamp && answer->data.data32[2] == window;
            std::free(event);
            if (ours) return true;
        }
        if (xcb_connection_has_error(c)) return false;
        ::usleep(2000);
    }
    return false;
}

// The colour of one pixel of a window of the 24-bit true-colour visual of the test servers.
bool printPixel(xcb_connection_t* c, xcb_window_t window, int x, int y) {
    auto* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr);
    const bool read = image && xcb_get_image_data_length(image) >= 4;
    if (read) {
        std::uint32_t value;
        std::memcpy(&value, xcb_get_image_data(image), sizeof value);
        std::printf("%06x\n", value & 0xffffffu);
    }
    std::free(image);
    return read;
}

// Prints each startup-notification message sent to the root window (the text of a run of
// _NET_STARTUP_INFO_BEGIN and _NET_STARTUP_INFO messages up to its NUL), one a line, for `seconds`.
// "ready" on standard error once it listens.
void startupMessages(xcb_connection_t* c, int seconds) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    xcb_flush(c);
    std::fprintf(stderr, "ready\n");
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                if (message->type == begin) text.clear();
                for (const std::uint8_t byte : message->data.data8) {
                    if (byte == 0) {
                        std::printf("%s\n", text.c_str());
                        std::fflush(stdout);
                        text.clear();
                        break;
                    }
                    text += static_cast<char>(byte);
                }
            }
        }
        std::free(event);
    }
}

} // namespace

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) || argc < 2) {
        xcb_disconnect(c);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "tray-owner") {
        auto* reply = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, atom(c, "_NET_SYSTEM_TRAY_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        xcb_disconnect(c);
        return owned ? 0 : 1;
    }
    if (command == "grab" && argc == 3) return grab(c, std::string(argv[2]) == "all");
    if (command == "wm-state" && argc == 3) {
        const xcb_window_t window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
        const xcb_atom_t state = atom(c, "WM_STATE");
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, state, 0, 2), nullptr);
        if (reply && xcb_get_property_value_length(reply) >= 4)
            std::printf("%u\n", *static_cast<std::uint32_t*>(xcb_get_property_value(reply)));
        else
            std::printf("none\n");
        std::free(reply);
        xcb_disconnect(c);
        return 0;
    }
    if (command == "num-lock") {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        const std::uint16_t numLock = numLockMask(c, symbols);
        xcb_key_symbols_free(symbols);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const bool on = numLock && pointer && (pointer->mask & numLock);
        std::free(pointer);
        xcb_disconnect(c);
        return on ? 0 : 1;
    }
    if (command == "keyboard-grabbed") {
        const bool grabbed = keyboardGrabbed(c);
        xcb_disconnect(c);
        return grabbed ? 0 : 1;
    }
    if (command == "ping" && argc == 3) {
        const bool answered = ping(c, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
        xcb_disconnect(c);
        return answered ? 0 : 1;
    }
    if (command == "startup-messages" && argc == 3) {
        startupMessages(c, std::atoi(argv[2]));
        xcb_disconnect(c);
        return 0;
    }
    if (command == "pixel" && argc == 5) {
        const bool read = printPixel(c, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
                                     std::atoi(argv[3]), std::atoi(argv[4]));
        xcb_disconnect(c);
        return read ? 0 : 1;
    }
    xcb_disconnect(c);
    return 2;
}
