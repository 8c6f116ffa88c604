#pragma once
// The text of a file in the Windows initialization-file format, read and changed key by key:
//  - "[name]" opens a section; "name=value" gives a key's value in it; ";" starts a comment line;
//  - section and key names match without regard to case; blanks around names and values are dropped;
//    one pair of surrounding quotes (" or ') is stripped from a value;
//  - the first of duplicate sections, and the first of duplicate keys in it, wins;
//  - a write replaces the key's line in place, or adds the key at the end of its section, or adds the
//    section at the end of the text; every other line (comments, blank lines, other keys) stays byte for
//    byte. The lines it writes end in CR LF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

class Profile {
public:
    Profile() = default;
    explicit Profile(std::string_view text);

    // The key's value, or none when the section or the key is missing.
    std::optional<std::string> readString(std::string_view section, std::string_view key) const;
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;

private:
    struct Line {
        std::string body;
        std::string end; // "\r\n", "\n", or empty for a last line without a line end
    };
    // The index of the first header of `section`, or lines_.size().
    std::size_t findSection(std::string_view section) const;
    // The index of the first line of the key in the section starting at `header`, or lines_.size().
    std::size_t findKey(std::size_t header, std::string_view key) const;
    void insertLine(std::size_t at, std::string body);

    std::vector<Line> lines_;
};

} // namespace orvanta
