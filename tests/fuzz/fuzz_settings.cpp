// Fuzzing the settings file's reader. Every key yields its default or a value that stands in the text
// under its name; writing the values back into the same text and reading again gives the same values;
// and writing them twice changes nothing more.

#include "model/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool mentions(const std::string& text, const char* key) {
    std::string lower(text), name(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(name) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvanta::Profile profile(text);
    const orvanta::StoredSettings read = orvanta::readSettings(profile);
    const orvanta::StoredSettings defaults;
    struct Key {
        bool isDefault;
        const char* name;
    };
    for (const Key k :
         {Key{read.settings.hotkeyKey == defaults.settings.hotkeyKey, "key"},
          Key{read.settings.hotkeyShifts == defaults.settings.hotkeyShifts, "shifts"},
          Key{read.settings.hotkeyEnable == defaults.settings.hotkeyEnable, "enable"},
          Key{read.settings.displayFormOnLoad == defaults.settings.displayFormOnLoad, "displayformonload"},
          Key{read.top == defaults.top, "top"}, Key{read.left == defaults.left, "left"},
          Key{read.selected == defaults.selected, "selected"}})
        if (!k.isDefault && !mentions(text, k.name)) std::abort();
    if (profile.text() != text) std::abort(); // reading changes nothing

    orvanta::writeSettings(profile, read);
    const std::string once = profile.text();
    if (!(orvanta::readSettings(orvanta::Profile(once)) == read)) std::abort();
    orvanta::Profile again(once);
    orvanta::writeSettings(again, read);
    if (again.text() != once) std::abort();
    return 0;
}
