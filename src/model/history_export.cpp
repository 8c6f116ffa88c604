#include "model/history_export.h"

#include <chrono>
#include <cstdio>

namespace orvanta {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when none starts there: overlong forms, surrogates and
// code points past U+10FFFF are not UTF-8.
std::size_t sequenceLength(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t code, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool validUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t length = sequenceLength(s, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Windows-1252 at 0x80..0x9F; its five unassigned places stand for the C1 controls of the same number.
constexpr char16_t windows1252[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

// A code point below U+10000 as UTF-8.
void putUtf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string hoursAndParts(std::int64_t seconds, bool withSeconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    return text;
}

void putCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

} // namespace

std::string titleAsUtf8(std::string_view bytes) {
    if (validUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        putUtf8(out, c >= 0x80 && c < 0xA0 ? windows1252[c - 0x80] : static_cast<char16_t>(c));
    }
    return out;
}

std::string localTimeText(const Instant& moment) {
    using namespace std::chrono;
    const sys_seconds local{seconds{moment.utc + moment.offset}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string hoursMinutesSeconds(std::int64_t seconds) {
    return hoursAndParts(seconds, true);
}

std::string hoursMinutes(std::int64_t seconds) {
    return hoursAndParts(seconds, false);
}

std::int64_t hundredthsOfHours(std::int64_t seconds) {
    return seconds <= 0 ? 0 : (seconds * 100 + 1800) / 3600;
}

std::string decimalHours(std::int64_t seconds) {
    const std::int64_t hundredths = hundredthsOfHours(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

bool sessionInPeriod(const Session& session, const Period& period, std::int64_t now) {
    const std::int64_t start = session.start.utc;
    const std::int64_t end = session.end ? session.end->utc : now;
    if (start >= period.from) return start < period.to;
    return end > period.from;
}

std::string csvField(std::string_view text) {
    if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string sessionsCsv(const std::vector<Session>& sessions, const Period& period, std::int64_t now) {
    std::string out;
    putCsvRecord(out,
                 {"Project", "Start (UTC)", "End (UTC)", "Start (local)", "End (local)", "Seconds", "Hours"});
    for (const Session& s : sessions) {
        if (!sessionInPeriod(s, period, now)) continue;
        const std::int64_t seconds = secondsWithin(s, period, now);
        putCsvRecord(out, {titleAsUtf8(s.title), isoUtc(s.start.utc), s.end ? isoUtc(s.end->utc) : "",
                           localTimeText(s.start), s.end ? localTimeText(*s.end) : "",
                           std::to_string(seconds), decimalHours(seconds)});
    }
    return out;
}

std::string tabSeparated(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += '\t';
            for (const char c : row[i]) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
        out += '\n';
    }
    return out;
}

} // namespace orvanta
