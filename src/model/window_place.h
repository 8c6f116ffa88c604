#pragma once
// Where the main window opens: the place stored in the settings, unless the window would be on no screen.

#include <cstdint>
#include <vector>

namespace orvanta {

// A screen's area on the desktop, in pixels.
struct ScreenArea {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct WindowPlace {
    std::int32_t left = 0, top = 0;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The stored place (`left`, `top`) of a window frame of `width` x `height`, unless that frame would meet
// none of `screens` (the primary one first); then 20 pixels right of and below the primary screen's
// corner. Without any screen the stored place stands. Reckoned in 64 bits, so that a place at the ends
// of the int range cannot wrap round onto a screen.
WindowPlace placeOnScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                          const std::vector<ScreenArea>& screens);

} // namespace orvanta
