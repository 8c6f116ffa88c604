/*
 * Keeps a window's stored corner if its frame overlaps some screen, and otherwise moves it near
 * the first screen's corner.
 */
#include "model/window_place.h"

namespace orvanta {

WindowPlace placeOnScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                          const std::vector<ScreenArea>& screens) {
    const std::int64_t right = std::int64_t{left} + width, bottom = std::int64_t{top} + height;
    for (const ScreenArea& s : screens) {
        // The comparisons are strict: a frame that merely touches a screen's edge shows no pixel
        // there.
        if (left < std::int64_t{s.x} + s.width && s.x < right && top < std::int64_t{s.y} + s.height &&
            s.y < bottom)
            return {left, top};
    }
    if (screens.empty()) return {left, top};
    return {static_cast<std::int32_t>(std::int64_t{screens.front().x} + 20),
            static_cast<std::int32_t>(std::int64_t{screens.front().y} + 20)};
}

} // namespace orvanta
