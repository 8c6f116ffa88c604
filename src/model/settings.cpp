/*
 * Translates the settings to and from the keys of a profile text, and loads and saves that text.
 * Loading falls back to the default of each key by itself. Saving reads the file again and applies
 * the keys to what it holds now, instead of writing the text that was loaded earlier.
 * mergeSettings works on values alone and lets a caller combine this run's changes with those on
 * disk before saving. The last two functions convert between key codes and positions in a list of
 * 48.
 */
#include "model/settings.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/int_conversion.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace orvanta {

namespace {

constexpr const char* hotkeySection = "Hotkey";
constexpr const char* mainSection = "Main";
constexpr const char* idleSection = "Idle";

// Two cases lead to the fallback: the key is absent, or parseInt gets no number from its text.
std::int32_t readInteger(const Profile& profile, const char* section, const char* key,
                         std::int32_t fallback) {
    const auto text = profile.readString(section, key);
    if (!text) return fallback;
    return parseInt(*text).value_or(fallback);
}

bool readBool(const Profile& profile, const char* section, const char* key, bool fallback) {
    // Every nonzero number counts as true, so 2 and -1 do as well; the fallback passes through as
    // 1 or 0.
    return readInteger(profile, section, key, fallback ? 1 : 0) != 0;
}

void writeInteger(Profile& profile, const char* section, const char* key, std::int32_t value) {
    profile.writeString(section, key, std::to_string(value));
}

// Writes the form that readBool understands. A flag stored as 2 is read as true and so becomes 1
// at the next save.
void writeBool(Profile& profile, const char* section, const char* key, bool value) {
    profile.writeString(section, key, value ? "1" : "0");
}

} // namespace

StoredSettings readSettings(const Profile& profile) {
    const StoredSettings defaults;
    StoredSettings v;
    v.settings.hotkeyKey = readInteger(profile, hotkeySection, "Key", defaults.settings.hotkeyKey);
    v.settings.hotkeyShifts = readInteger(profile, hotkeySection, "Shifts", defaults.settings.hotkeyShifts);
    v.settings.hotkeyEnable = readBool(profile, hotkeySection, "Enable", defaults.settings.hotkeyEnable);
    v.settings.displayFormOnLoad =
        readBool(profile, mainSection, "DisplayFormOnLoad", defaults.settings.displayFormOnLoad);
    v.settings.idleEnable = readBool(profile, idleSection, "Enable", defaults.settings.idleEnable);
    // The clamp comes after the fallback: a stored 0 becomes 1, 1000 becomes 240, and a missing
    // key gives 15.
    v.settings.idleMinutes =
        std::clamp(readInteger(profile, idleSection, "Minutes", defaults.settings.idleMinutes),
                   idleMinutesMin, idleMinutesMax);
    v.top = readInteger(profile, mainSection, "Top", defaults.top);
    v.left = readInteger(profile, mainSection, "Left", defaults.left);
    v.selected = readInteger(profile, mainSection, "selected", defaults.selected);
    return v;
}

void writeSettings(Profile& profile, const StoredSettings& v) {
    writeInteger(profile, hotkeySection, "Key", v.settings.hotkeyKey);
    writeInteger(profile, hotkeySection, "Shifts", v.settings.hotkeyShifts);
    writeBool(profile, hotkeySection, "Enable", v.settings.hotkeyEnable);
    writeBool(profile, mainSection, "DisplayFormOnLoad", v.settings.displayFormOnLoad);
    writeInteger(profile, mainSection, "Top", v.top);
    writeInteger(profile, mainSection, "Left", v.left);
    writeInteger(profile, mainSection, "selected", v.selected);
    const Settings defaults = StoredSettings{}.settings;
    // Keys already in the file are written even when the values are the defaults. With 30 minutes
    // stored and the user back at 15, leaving out the write would keep the 30.
    if (profile.readString(idleSection, "Enable") || profile.readString(idleSection, "Minutes") ||
        v.settings.idleEnable != defaults.idleEnable || v.settings.idleMinutes != defaults.idleMinutes) {
        writeBool(profile, idleSection, "Enable", v.settings.idleEnable);
        writeInteger(profile, idleSection, "Minutes", v.settings.idleMinutes);
    }
}

StoredSettings mergeSettings(const StoredSettings& disk, const StoredSettings& loaded,
                             const StoredSettings& current) {
    StoredSettings merged = disk;
    // Compares this run's start with its present, never with the disk. With top loaded as 20 and
    // still 20, a 50 on disk stays; if it is 35 now, the result is 35 whatever the disk holds. A
    // key changed on both sides therefore takes this run's value.
    const auto take = [](auto& out, const auto& was, const auto& now) {
        if (now != was) out = now;
    };
    take(merged.settings.hotkeyKey, loaded.settings.hotkeyKey, current.settings.hotkeyKey);
    take(merged.settings.hotkeyShifts, loaded.settings.hotkeyShifts, current.settings.hotkeyShifts);
    take(merged.settings.hotkeyEnable, loaded.settings.hotkeyEnable, current.settings.hotkeyEnable);
    take(merged.settings.displayFormOnLoad, loaded.settings.displayFormOnLoad,
         current.settings.displayFormOnLoad);
    take(merged.settings.idleEnable, loaded.settings.idleEnable, current.settings.idleEnable);
    take(merged.settings.idleMinutes, loaded.settings.idleMinutes, current.settings.idleMinutes);
    take(merged.top, loaded.top, current.top);
    take(merged.left, loaded.left, current.left);
    take(merged.selected, loaded.selected, current.selected);
    return merged;
}

StoredSettings loadSettingsFile(const std::string& path) {
    std::string content;
    // Any error gives the defaults here, not only a missing file; saveSettingsFile has to tell the
    // two apart.
    if (readRegularFile(path, content) != 0) return StoredSettings{};
    return readSettings(Profile(content));
}

void saveSettingsFile(const std::string& path, const StoredSettings& values, const WriteFn& write) {
    std::string content;
    const int err = readRegularFile(path, content);
    // A file that exists but cannot be read is not replaced by one that would lose its other lines.
    if (err != 0 && err != ENOENT) throw SettingsWriteError("Unable to write to " + path);
    // Built from the text just read, so that keys another program changed since loading are the
    // starting point; values still decides the keys that writeSettings writes.
    Profile profile(content);
    writeSettings(profile, values);
    if (err == 0 && profile.text() == content) return; // as it is: a file that is not touched syncs nothing
    SaveOptions options;
    options.write = write;
    try {
        saveFileSafely(
            path, [&](TextWriter& out) { out.put(profile.text()); }, options);
    } catch (const IOError&) {
        // Turns the save's IOError into the one error type that callers of this function are told
        // to expect; the system's code is dropped.
        throw SettingsWriteError("Unable to write to " + path);
    }
}

// Shifts each range so that the list has no gaps: 0x39 gives 9, 0x41 gives 10, 0x5A gives 35, 0x70
// gives 36 and 0x7B gives 47.
std::int32_t keyToIndex(std::int32_t code) {
    if (code >= 0x30 && code <= 0x39) return code - 0x30;
    if (code >= 0x41 && code <= 0x5A) return code - 0x37;
    if (code >= 0x70 && code <= 0x7B) return code - 0x4C;
    return -1;
}

// The inverse of keyToIndex, so the offsets of both must change together: 10 gives 0x41 and 47
// gives 0x7B. The -1 of an unlisted code comes back as 0, not as that code.
std::int32_t indexToKey(std::int32_t index) {
    if (index >= 0 && index <= 9) return index + 0x30;
    if (index >= 10 && index <= 35) return index + 0x37;
    if (index >= 36 && index <= 47) return index + 0x4C;
    return 0;
}

} // namespace orvanta
