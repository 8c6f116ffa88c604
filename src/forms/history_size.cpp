#include "forms/history_size.h"

#include "model/file_kit.h"
#include "model/int_conversion.h"
#include "model/profile.h"
#include "model/safe_save.h"

#include <exception>

namespace orvanta {

namespace {

constexpr int screenMargin = 40; // around a window of the default size, on every side

std::string profileText(const std::string& path) {
    std::string text;
    const FileDescriptor file = openForReading(path);
    if (file.get() >= 0) readToEnd(file.get(), [&](std::string_view piece) { text += piece; });
    return text;
}

// A length kept in the [History] section; 0 when it is missing or no integer.
int storedLength(const Profile& stored, const char* key) {
    const std::optional<std::string> text = stored.readString("History", key);
    return text ? parseInt(*text).value_or(0) : 0;
}

} // namespace

QSize firstHistorySize(const std::optional<QSize>& kept, const QSize& available) {
    if (kept) return kept->boundedTo(available);
    const QSize room = available.shrunkBy({screenMargin, screenMargin, screenMargin, screenMargin});
    return defaultHistorySize.boundedTo(room.expandedTo({1, 1}));
}

std::optional<QSize> keptHistorySize(const std::string& sizeFile) {
    try {
        const Profile stored(profileText(sizeFile));
        const int width = storedLength(stored, "Width"), height = storedLength(stored, "Height");
        if (width > 0 && height > 0) return QSize(width, height);
    } catch (const std::exception&) {
        // A file that cannot be read is as good as none.
    }
    return std::nullopt;
}

void keepHistorySize(const std::string& sizeFile, const QSize& size) {
    try {
        Profile profile(profileText(sizeFile));
        profile.writeString("History", "Width", std::to_string(size.width()));
        profile.writeString("History", "Height", std::to_string(size.height()));
        saveFileSafely(sizeFile, [&profile](TextWriter& out) { out.put(profile.text()); });
    } catch (const std::exception&) {
        // The size is a convenience: when it cannot be kept, the window opens at the size kept before.
    }
}

} // namespace orvanta
