#pragma once
// The history window's size: the first one on a screen, and the one kept between runs in a small file,
// keys Width and Height of its [History] section.

#include <QSize>

#include <optional>
#include <string>

namespace orvanta {

// The window's size when none was kept, within a screen's bounds (see firstHistorySize).
inline constexpr QSize defaultHistorySize(720, 480);

// The history window's first size on a screen whose available geometry is `available` in size: the size
// kept from the last run, no larger than the screen, or without one the default size, which leaves a
// margin on every side for the window's frame and the desktop around it.
QSize firstHistorySize(const std::optional<QSize>& kept, const QSize& available);

// The size kept in `sizeFile`; none when the file is missing or unreadable, or a length is missing or
// not positive.
std::optional<QSize> keptHistorySize(const std::string& sizeFile);
// Keeps `size` in `sizeFile`, with what else the file holds. The size is a convenience: when it cannot be
// kept, the window opens at the size kept before.
void keepHistorySize(const std::string& sizeFile, const QSize& size);

} // namespace orvanta
