#pragma once
// The global hotkey on X11: a passive key grab on the root window, on Qt's own connection to the X
// server, for every combination of Caps Lock and Num Lock.

#include "shell/global_hotkey.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

typedef struct xcb_connection_t xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace orvanta {

class X11Hotkey : public GlobalHotkey, public QAbstractNativeEventFilter {
public:
    X11Hotkey();
    ~X11Hotkey() override;

    // Fails, besides when another client holds the combination, in a Wayland session (a grab there
    // would never fire), without an X11 connection, for modifier bits other than 1, 2, 4 and 8, and
    // for a key with no X key symbol or no key on this keyboard.
    bool registerKey(std::int32_t shifts, std::int32_t key) override;
    void unregisterKey() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool grab();   // all variants of the current combination, or none
    void ungrab(); // every grab that is held
    std::uint16_t numLockMask();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
    bool registered_ = false;
    std::uint32_t keysym_ = 0;
    std::uint16_t modifiers_ = 0;
    std::uint16_t numLock_ = 0;
    std::vector<std::uint8_t> keycodes_;                       // the keys of the combination
    std::vector<std::pair<std::uint8_t, std::uint16_t>> held_; // grabs held: key and modifiers
};

// True in a Wayland session, where an X11 grab (through XWayland) never fires.
bool waylandSession();

// The X key symbol of a Windows virtual-key code, or 0 when there is none.
std::uint32_t keysymOfVirtualKey(std::int32_t key);

// The X modifier mask of Alt 1, Ctrl 2, Shift 4 and Super 8; false for any other bit.
bool x11Modifiers(std::int32_t shifts, std::uint16_t& mask);

} // namespace orvanta
