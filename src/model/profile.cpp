/*
 * Splits the text into lines held as body and end, so that joining them again gives back the bytes
 * of every line not written to. Reads and writes parse the bodies afresh on each call: first the
 * section's header is found, then the key between it and the next header. Both searches report a
 * miss as the line count, so callers compare with lines_.size() before they use an index.
 */
#include "model/profile.h"

namespace orvanta {

namespace {

// A line feed is not listed because lines are split at it; a carriage return can still stand
// inside a body.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only A to Z are folded, whatever the locale; other bytes, such as those of UTF-8 letters, must
// be equal.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name of a section header line, or none.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    // Without a "]" find gives npos and the rest of the line is the name; text after the first "]"
    // is ignored.
    return trimBlanks(line.substr(0, line.find(']')));
}

// Both views point into the parsed line and last only while its body is unchanged.
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

// The name and value of a key line, or none for headers, comments, blank lines and lines without "=".
std::optional<KeyLine> keyLine(std::string_view line) {
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    // The first "=" splits, so "a = b=c" gives "a" and "b=c"; "a=" gives an empty value, which is
    // not a missing one.
    return KeyLine{trimBlanks(trimmed.substr(0, equals)), trimBlanks(trimmed.substr(equals + 1))};
}

constexpr std::string_view crlf = "\r\n";

} // namespace

Profile::Profile(std::string_view text) {
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines_.push_back({std::string(text), ""});
            break;
        }
        const std::size_t endStart = newline > 0 && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines_.push_back({std::string(text.substr(0, endStart)),
                          std::string(text.substr(endStart, newline + 1 - endStart))});
        text.remove_prefix(newline + 1);
    }
}

std::size_t Profile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].body);
        if (name && sameName(*name, section)) return i;
    }
    return lines_.size();
}

std::size_t Profile::findKey(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i].body); ++i) {
        const auto entry = keyLine(lines_[i].body);
        if (entry && sameName(entry->name, key)) return i;
    }
    return lines_.size();
}

std::optional<std::string> Profile::readString(std::string_view section, std::string_view key) const {
    const std::size_t header = findSection(section);
    if (header == lines_.size()) return std::nullopt;
    const std::size_t at = findKey(header, key);
    if (at == lines_.size()) return std::nullopt;
    std::string_view value = keyLine(lines_[at].body)->value;
    // The length check keeps a lone quote from matching itself as a pair. Blanks inside the quotes
    // stay, since trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void Profile::insertLine(std::size_t at, std::string body) {
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = crlf; // it was the last line
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(body), std::string(crlf)});
}

void Profile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::size_t header = findSection(section);
    if (header == lines_.size()) {
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        insertLine(lines_.size(), std::string(key) + "=" + std::string(value));
        return;
    }
    const std::size_t at = findKey(header, key);
    // The new Line is complete before the assignment, so the name's view into the old body is
    // still valid when it is copied.
    if (at != lines_.size()) {
        // The key keeps its spelling in the file; its line now holds the new value.
        lines_[at] =
            Line{std::string(keyLine(lines_[at].body)->name) + "=" + std::string(value), std::string(crlf)};
        return;
    }
    // After the section's last line that is not blank, so that blank lines before the next section stay
    // there.
    std::size_t last = header;
    // Comment lines count as not blank; in an empty section `last` stays at the header.
    for (std::size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i].body); ++i)
        if (!trimBlanks(lines_[i].body).empty()) last = i;
    insertLine(last + 1, std::string(key) + "=" + std::string(value));
}

std::string Profile::text() const {
    std::string text;
    for (const Line& line : lines_) text += line.body + line.end;
    return text;
}

} // namespace orvanta
