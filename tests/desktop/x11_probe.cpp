// A small X client for the desktop tests.
//   x11_probe tray-owner           exit 0 when a system tray (XEmbed) has an owner
//   x11_probe grab all|numlock     grabs Alt+Shift+T (every lock variant, or only the one with Num Lock
//                                  on), prints "grabbed" or "taken", and holds it until killed
//   x11_probe wm-state WINDOW      prints the window's WM_STATE: 0 withdrawn, 1 normal, 3 iconic

#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
    xcb_disconnect(c);
    return 2;
}
