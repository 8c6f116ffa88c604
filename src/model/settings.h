#pragma once
// The settings and the settings file "ovconf": the hotkey, whether the main window shows at start,
// whether to ask about idle time and after how long, the main window's position and the selected row.

#include "model/profile.h"
#include "model/safe_save.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvanta {

// The settings variables; 0 and false until the file is loaded.
struct Settings {
    std::int32_t hotkeyKey = 0;    // virtual-key code: 0x30-0x39 digits, 0x41-0x5A letters, 0x70-0x7B F1-F12
    std::int32_t hotkeyShifts = 0; // 1 Alt, 2 Ctrl, 4 Shift; other bits kept as read
    bool hotkeyEnable = false;
    bool displayFormOnLoad = false;
    bool idleEnable = false;      // ask about time away from the desk during a session
    std::int32_t idleMinutes = 0; // after this many minutes away, idleMinutesMin to idleMinutesMax

    friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr std::int32_t idleMinutesMin = 1;
inline constexpr std::int32_t idleMinutesMax = 240;

// Everything the settings file holds, with the defaults of a missing file.
struct StoredSettings {
    Settings settings{84, 5, true, true, true, 15};
    std::int32_t top = 20;
    std::int32_t left = 20;
    std::int32_t selected = -1; // the project list's selected row; -1 for none

    friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

// Reads the keys; a missing or unreadable value gives the key's default, and minutes beyond their range
// the nearest end of it.
StoredSettings readSettings(const Profile& profile);
// The writes, in the order that gives a new file "[Hotkey]" before "[Main]" before "[Idle]". The two keys
// of "[Idle]" are written once the file has either or either differs from its default, so a file of a
// user who never changed them stays as it was.
void writeSettings(Profile& profile, const StoredSettings& values);

// The values to write when this run began with `loaded` and has `current`, and the file holds `disk` now
// (another machine's copy of the program wrote it through a shared folder): the keys this run changed
// take its values, the others stay as the file has them.
StoredSettings mergeSettings(const StoredSettings& disk, const StoredSettings& loaded,
                             const StoredSettings& current);

// The settings file's values; a missing or unreadable file gives the defaults. Never fails.
StoredSettings loadSettingsFile(const std::string& path);

// Raised when the settings file cannot be written: "Unable to write to <path>".
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the file as it is on disk now, applies the writes, and replaces the file whole, unless that
// changes no byte of it. On failure the old file stays as it was and SettingsWriteError is raised.
void saveSettingsFile(const std::string& path, const StoredSettings& values, const WriteFn& write = {});

// The settings dialog's key list: 48 keys, "0"-"9", "A"-"Z", "F1"-"F12".
std::int32_t keyToIndex(std::int32_t code);  // -1 for any other code
std::int32_t indexToKey(std::int32_t index); // 0 for any other index

} // namespace orvanta
