/*
 * Holds a global key combination through passive grabs on the X root window and reports its
 * presses. registerKey translates the key and shift codes to X terms, then grab() takes the
 * combination once per lock state. Presses come back through the native event filter on Qt's
 * connection, which compares them with the same keycodes and modifiers. A keyboard mapping change
 * goes through that filter too and makes the grabs anew. The list of held grabs is what ungrab()
 * works from, so it has to match what the server granted.
 */
#include "shell/x11_hotkey.h"

#include "shell/x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace orvanta {

namespace {

// X matches a grab's modifiers exactly, so each lock state needs a grab of its own. Bit 0 of `i`
// adds Caps Lock and bit 1 Num Lock: with Num Lock on 0x10, 3 gives 0x02 | 0x10 = 0x12.
constexpr std::uint16_t lockVariants(std::uint16_t numLock, int i) {
    return static_cast<std::uint16_t>(((i & 1) ? XCB_MOD_MASK_LOCK : 0) | ((i & 2) ? numLock : 0));
}

} // namespace

// Either variable is enough, and an empty WAYLAND_DISPLAY counts as unset. Under XWayland there
// can be an X connection all the same, so registerKey asks this as well.
bool waylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display && *display) || (type && QByteArray(type) == "wayland");
}

// The ranges work by offset because both sides number these keys in a row: 0x74 is 4 past 0x70 and
// gives XK_F5. Letters map to the lower-case symbols. registerKey refuses a key that gives 0.
std::uint32_t keysymOfVirtualKey(std::int32_t key) {
    if (key >= 0x30 && key <= 0x39) return XK_0 + static_cast<std::uint32_t>(key - 0x30);
    if (key >= 0x41 && key <= 0x5A) return XK_a + static_cast<std::uint32_t>(key - 0x41);
    if (key >= 0x60 && key <= 0x69) return XK_KP_0 + static_cast<std::uint32_t>(key - 0x60);
    if (key >= 0x70 && key <= 0x87) return XK_F1 + static_cast<std::uint32_t>(key - 0x70);
    switch (key) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    default:
        return 0;
    }
}

// Leaves `mask` untouched when it refuses. Shifts 6 (2 and 4) give Control 0x04 | Shift 0x01 =
// 0x05.
bool x11Modifiers(std::int32_t shifts, std::uint16_t& mask) {
    if (shifts & ~0xF) return false;
    mask = static_cast<std::uint16_t>(
        ((shifts & 1) ? XCB_MOD_MASK_1 : 0) | ((shifts & 2) ? XCB_MOD_MASK_CONTROL : 0) |
        ((shifts & 4) ? XCB_MOD_MASK_SHIFT : 0) | ((shifts & 8) ? XCB_MOD_MASK_4 : 0));
    return true;
}

// Without an X connection no filter is installed and connection_ stays null, which the other
// public calls check. The grabs go on the first screen's root.
X11Hotkey::X11Hotkey() {
    connection_ = qtX11Connection();
    if (!connection_) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter goes first, so that no event reaches a half-ended object. The connection is Qt's and
// stays open.
X11Hotkey::~X11Hotkey() {
    if (!connection_) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrab();
    xcb_key_symbols_free(symbols_);
}

// Num Lock has no fixed modifier bit, so it is looked up in the server's map: eight rows of
// keycodes_per_modifier entries, the row being the bit. With 4 per row, a match at index 17 is in
// row 4 and gives 0x10. The result is 0 when no modifier carries Num Lock.
std::uint16_t X11Hotkey::numLockMask() {
    std::uint16_t mask = 0;
    xcb_keycode_t* numLockKeys = xcb_key_symbols_get_keycode(symbols_, XK_Num_Lock);
    auto cookie = xcb_get_modifier_mapping(connection_);
    if (xcb_get_modifier_mapping_reply_t* map =
            xcb_get_modifier_mapping_reply(connection_, cookie, nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && numLockKeys; ++modifier)
            for (int k = 0; k < perModifier; ++k)
                for (const xcb_keycode_t* n = numLockKeys; *n != XCB_NO_SYMBOL; ++n)
                    if (codes[modifier * perModifier + k] == *n && *n != 0)
                        mask = static_cast<std::uint16_t>(1u << modifier);
        std::free(map);
    }
    std::free(numLockKeys);
    return mask;
}

// The earlier combination is given up first, even if the new one is then refused.
bool X11Hotkey::registerKey(std::int32_t shifts, std::int32_t key) {
    unregisterKey();
    if (!connection_ || waylandSession()) return false;
    keysym_ = keysymOfVirtualKey(key);
    if (keysym_ == 0 || !x11Modifiers(shifts, modifiers_)) return false;
    registered_ = grab();
    return registered_;
}

void X11Hotkey::unregisterKey() {
    if (!connection_) return;
    ungrab();
    registered_ = false;
}

bool X11Hotkey::grab() {
    keycodes_.clear();
    // Every key that gives the symbol, in any group of the keyboard.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym_)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
            if (std::find(keycodes_.begin(), keycodes_.end(), *code) == keycodes_.end())
                keycodes_.push_back(*code);
        std::free(codes);
    }
    // The symbol is on no key of this keyboard, so there is nothing to grab.
    if (keycodes_.empty()) return false;
    numLock_ = numLockMask();
    for (const std::uint8_t code : keycodes_) {
        for (int variant = 0; variant < 4; ++variant) {
            const auto extra = lockVariants(numLock_, variant);
            // Without a Num Lock modifier, variants 2 and 3 would repeat 0 and 1; each key then
            // takes two grabs instead of four.
            if (variant >= 2 && numLock_ == 0) continue;
            const std::uint16_t mods = modifiers_ | extra;
            // The checked request lets the loop wait for the server's verdict on this very grab.
            // The asynchronous modes keep keyboard and pointer from freezing when it fires.
            auto cookie = xcb_grab_key_checked(connection_, 1, root_, mods, code, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                // Another client holds this one (BadAccess): take back the ones already made.
                std::free(error);
                ungrab();
                return false;
            }
            // Noted only once the server has agreed, so a rollback releases just what was granted.
            held_.emplace_back(code, mods);
        }
    }
    return true;
}

void X11Hotkey::ungrab() {
    for (const auto& [code, mods] : held_) xcb_ungrab_key(connection_, code, root_, mods);
    // The ungrab requests wait in the output buffer until they are flushed.
    if (!held_.empty()) xcb_flush(connection_);
    held_.clear();
}

// Returns false for its own key too, so Qt still handles each event seen here.
bool X11Hotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event made with SendEvent; the rest is the type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        // Must come before the new grab, which looks its keycodes up in this table.
        xcb_refresh_keyboard_mapping(symbols_, mapping);
        if (registered_ &&
            mapping->request != XCB_MAPPING_POINTER) { // the keys may have moved: grab them again
            // Released by the old keycodes in held_, before grab() fills the list with new ones.
            ungrab();
            registered_ = grab();
        }
    } else if (type == XCB_KEY_PRESS && registered_) {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // The locks are left out of the comparison, and 0xFF drops the button bits above the
        // modifiers. With Num Lock on 0x10, state 0x17 loses 0x12 and leaves 0x05, which matches
        // Control and Shift.
        const auto locks = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock_);
        const bool ours = std::find(keycodes_.begin(), keycodes_.end(), press->detail) != keycodes_.end();
        if (ours && press->event == root_ && (press->state & 0xFF & ~locks) == modifiers_)
            // After Qt has taken the event's time, which the window's raise needs.
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { pressed(); });
    }
    return false;
}

} // namespace orvanta
