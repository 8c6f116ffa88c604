/*
 * Reads and writes the journal's lines and rebuilds sessions from them. formatRecord and
 * parseRecord convert between a JournalRecord and one TAB-separated line, with the calendar
 * arithmetic done here as well. SessionReplay takes records one at a time through add or addLine,
 * which both lead to apply, and keeps each session's latest state in vectors that share an index.
 * Drop records wait until take, which applies them, sorts the sessions by start and leaves the
 * replay empty for new use. secondsWithin gives the part of a session's seconds that falls in a
 * period.
 */
#include "model/journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace orvanta {

namespace {

// The position of a word is the numeric value of its RecordKind: formatRecord indexes with the
// kind and parseFields casts the position back. Reordering one without the other changes the
// meaning of written lines.
constexpr std::array<std::string_view, 8> kindNames = {"start",  "end",    "cut",  "add",
                                                       "change", "delete", "base", "drop"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // (153 * m + 2) / 5 gives the days before month m counted from March as 0: 31 for April, 61
    // for May.
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 this is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    std::int64_t year;
    int month, day, hour, minute, second;
};

Civil civilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 need a borrow: -1 second becomes day
    // -1 with 86399 seconds left, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Taking out the leap days passed so far lets a plain division by 365 find the year, also on
    // the last day of a leap year.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year that counting from March took from them.
    return {yearOfEra + era * 400 + (month <= 2),
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

std::string isoDateTime(std::int64_t seconds) {
    const Civil c = civilFromSeconds(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute, c.second);
    return text;
}

// `month` must be 1 to 12, as it indexes the table directly.
int daysInMonth(std::int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// `count` decimal digits at `at`; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, int count) {
    // The caller must make sure that `text` reaches to `at + count`, as no length is checked here.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DDTHH:MM:SS" at the start of `text` (at least 19 bytes) as seconds since 1970 of that
// calendar time; none when it is not one.
std::optional<std::int64_t> parseDateTime(std::string_view text) {
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return {};
    // The month is tested before the day's upper bound, so daysInMonth is not called with a month
    // outside its table. A second of 60 is refused.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || day > daysInMonth(year, month))
        return {};
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> parseUtc(std::string_view text) {
    if (text.size() != 20 || text[19] != 'Z') return {};
    return parseDateTime(text);
}

std::optional<Instant> parseLocal(std::string_view text) {
    if (text.size() != 25 || (text[19] != '+' && text[19] != '-') || text[22] != ':') return {};
    const std::optional<std::int64_t> local = parseDateTime(text);
    const int hours = digits(text, 20, 2), minutes = digits(text, 23, 2);
    if (!local || hours < 0 || hours > 18 || minutes < 0 || minutes > 59) return {};
    // The sign covers hours and minutes alike: "-05:30" is -19800 seconds. UTC is local time less
    // the offset, so 10:10:00+01:00 is 09:10:00 UTC.
    const std::int32_t offset = (text[19] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return Instant{*local - offset, offset};
}

template <typename Int> std::optional<Int> parseInteger(std::string_view text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: trailing characters, an empty text, a leading "+" and a
    // value out of range for Int all give none.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

} // namespace

std::string escapedTitle(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    // TAB separates fields and LF ends a record, so neither may appear raw in a title. The
    // backslash is escaped too, or a title holding a backslash and a "t" would read back as a TAB.
    for (const char c : title) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A title field as written: every backslash begins one of the four escapes.
bool isEscapedTitle(std::string_view text) {
    // Stepping by two passes over the escaped character, so the second backslash of a pair is not
    // taken for the start of another escape.
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 2)) {
        if (at + 1 == text.size()) return false;
        const char c = text[at + 1];
        if (c != '\\' && c != 't' && c != 'r' && c != 'n') return false;
    }
    return true;
}

void unescapeTitle(std::string_view text, std::string& out) {
    // `text` must not be a view of `out`, which is cleared before anything is read. The capacity
    // of `out` is kept for reuse.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            out += text[i];
        }
    }
}

namespace {

// The 16 hexadecimal digits of a session's name as a number; none when they are not.
std::optional<std::uint64_t> sessionKey(std::string_view text) {
    if (text.size() != 16) return {};
    // Built at compile time. Only lower case digits are in it, the form newSessionName writes, so
    // upper case names are refused.
    static constexpr std::array<std::int8_t, 256> digit = [] {
        std::array<std::int8_t, 256> table{};
        table.fill(-1);
        for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::int8_t>(i);
        for (int i = 0; i < 6; ++i) table['a' + i] = static_cast<std::int8_t>(10 + i);
        return table;
    }();
    std::uint64_t key = 0;
    int bad = 0;
    for (const char c : text) {
        const std::int8_t d = digit[static_cast<unsigned char>(c)];
        // A bad character contributes -1, whose sign bit stays set through every later OR. One
        // test after the loop then covers all 16 characters.
        bad |= d;
        key = key << 4 | static_cast<std::uint64_t>(d & 15);
    }
    if (bad < 0) return {};
    return key;
}

} // namespace

std::string isoLocal(const Instant& moment) {
    // The text has room for whole minutes only, so the offset is rounded. The same rounded offset
    // goes into the printed local time, so reading it back gives the exact UTC second: an offset
    // of 3629 is written as +01:00 and utc + 3600.
    const std::int32_t minutes = (std::abs(moment.offset) + 30) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", moment.offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return isoDateTime(moment.utc + (moment.offset < 0 ? -minutes : minutes) * 60) + zone;
}

std::string isoUtc(std::int64_t utcSeconds) {
    return isoDateTime(utcSeconds) + "Z";
}

std::string formatRecord(const JournalRecord& record) {
    std::string line = isoUtc(record.written);
    line += '\t';
    line += kindNames[static_cast<std::size_t>(record.kind)];
    line += '\t';
    line += record.session;
    line += '\t';
    line += isoLocal(record.start);
    line += '\t';
    if (record.end) line += isoLocal(*record.end);
    line += '\t';
    line += std::to_string(record.seconds);
    line += '\t';
    if (record.before) line += std::to_string(*record.before);
    line += '\t';
    line += escapedTitle(record.title);
    // Place 1 is left out, giving a line of eight fields; parseFields then keeps its default of 1.
    if (record.place != 1) {
        line += '\t';
        line += std::to_string(record.place);
    }
    line += '\n';
    return line;
}

// One record as parsed, with `session` and `title` as views into the line or record it came from,
// so it must not outlive that text. `key` is the number the replay looks the session up by, and
// `titleEscaped` says whether the title still has its escapes.
struct JournalFields {
    std::int64_t written = 0;
    RecordKind kind = RecordKind::Start;
    std::string_view session;
    std::uint64_t key = 0;
    Instant start;
    std::optional<Instant> end;
    std::int32_t seconds = 0;
    std::optional<std::int32_t> before;
    std::string_view title;
    bool titleEscaped = true;
    std::int32_t place = 1;
};

namespace {

std::optional<JournalFields> parseFields(std::string_view line) {
    // Eight fields, or nine with the place: seven TABs or eight, none in the title.
    std::array<std::string_view, 9> fields;
    std::size_t field = 0, from = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] != '\t') continue;
        // `field` counts the TABs seen so far, so this is a ninth one. The line is expected
        // without its LF, which would otherwise become part of the last field.
        if (field == 8) return {};
        fields[field++] = line.substr(from, at - from);
        from = at + 1;
    }
    if (field < 7) return {};
    fields[field] = line.substr(from);
    if (!isEscapedTitle(fields[7])) return {};

    JournalFields record;
    const auto written = parseUtc(fields[0]);
    const auto kind = std::find(kindNames.begin(), kindNames.end(), fields[1]);
    const auto key = sessionKey(fields[2]);
    const auto start = parseLocal(fields[3]);
    const auto seconds = parseInteger<std::int32_t>(fields[5]);
    if (!written || kind == kindNames.end() || !key || !start || !seconds || *seconds < 0) return {};
    record.written = *written;
    record.kind = static_cast<RecordKind>(kind - kindNames.begin());
    record.session = fields[2];
    record.key = *key;
    record.start = *start;
    record.seconds = *seconds;
    record.title = fields[7];
    if (!fields[4].empty()) {
        record.end = parseLocal(fields[4]);
        // An end equal to the start is accepted, so a session may have no length.
        if (!record.end || record.end->utc < record.start.utc) return {};
    }
    if (!fields[6].empty()) {
        record.before = parseInteger<std::int32_t>(fields[6]);
        if (!record.before) return {};
    }
    if (field == 8) {
        const auto place = parseInteger<std::int32_t>(fields[8]);
        if (!place || *place < 1) return {};
        record.place = *place;
    }
    // A session that ended has an end; its start and a new base of it have none, and say what its project
    // had before.
    const bool ended =
        record.kind == RecordKind::End || record.kind == RecordKind::Cut || record.kind == RecordKind::Add;
    const bool opening = record.kind == RecordKind::Start || record.kind == RecordKind::Base;
    // Change, Delete and Drop are neither ended nor opening, so their end and `before` may be
    // present or empty.
    if ((ended && !record.end) || (opening && (record.end || !record.before))) return {};
    return record;
}

} // namespace

std::optional<JournalRecord> parseRecord(std::string_view line) {
    const std::optional<JournalFields> fields = parseFields(line);
    if (!fields) return {};
    JournalRecord record{fields->written, fields->kind, std::string(fields->session),
                         fields->start,   fields->end,  fields->seconds,
                         fields->before,  {},           fields->place};
    // Unescaped straight into the record, which then owns its title and no longer needs the line.
    unescapeTitle(fields->title, record.title);
    return record;
}

std::string newSessionName() {
    // Each thread has its own generator, seeded once from two draws of the random device, so no
    // lock is needed.
    static thread_local std::mt19937_64 generator{[] {
        std::random_device source;
        return (std::uint64_t{source()} << 32) ^ source();
    }()};
    char name[17];
    // Padded with zeros to 16 lower case digits, the one form sessionKey accepts.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(generator()));
    return name;
}

void SessionReplay::grow(std::size_t slots) {
    // The size is a power of two, which slotOf's mask relies on, and at least twice the sessions,
    // so the table stays at most half full: 8 sessions fit in 16 slots, 9 need 32.
    std::size_t size = 16;
    while (size < slots * 2) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<std::pair<std::uint64_t, std::size_t>> old(size);
    // After the swap slots_ is the new empty table and `old` holds the entries, which must be
    // placed again because their slots depend on the size.
    old.swap(slots_);
    for (const auto& [key, index] : old)
        if (index) slotOf(key) = index;
}

std::size_t& SessionReplay::indexOf(std::uint64_t key) {
    // A session's end is most often the record after its start.
    if (!sessions_.empty() && lastKey_ == key) return lastIndex_;
    // Growing comes before the lookup, since it would invalidate the reference returned. The
    // result is the session's position plus one, or 0 for a key not seen yet, which the caller
    // must then fill in.
    if (slots_.size() < (sessions_.size() + 1) * 2) grow(sessions_.size() + 1);
    return slotOf(key);
}

std::size_t& SessionReplay::slotOf(std::uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    // The multiplication spreads the key over the higher bits, which the shift brings down to the
    // mask. Probing goes on to the next slot and wraps round; it ends because the table always has
    // an empty slot.
    for (std::size_t at = (key * 0x9e3779b97f4a7c15u) >> 20 & mask;; at = (at + 1) & mask)
        if (slots_[at].second == 0 || slots_[at].first == key) {
            slots_[at].first = key;
            return slots_[at].second;
        }
}

void SessionReplay::apply(const JournalFields& record) {
    // The reading order breaks ties between records written in the same second.
    const std::size_t order = read_++;
    if (record.kind == RecordKind::Drop) {
        // A drop may concern sessions whose records are still to be read, so it is only stored
        // here.
        Drop& drop = drops_.emplace_back(Drop{record.written, order, {}, record.place});
        if (record.titleEscaped)
            unescapeTitle(record.title, drop.title);
        else
            drop.title.assign(record.title);
        return;
    }
    std::size_t& index = indexOf(record.key);
    const bool isNew = index == 0;
    if (isNew) {
        sessions_.emplace_back().name = record.session;
        written_.push_back(record.written);
        order_.push_back(order);
        deleted_.push_back(false);
        index = sessions_.size();
    }
    const std::size_t at = index - 1;
    lastKey_ = record.key;
    lastIndex_ = index;
    Session& session = sessions_[at];
    // These two marks are gathered before the check for age below, so an older record read late
    // still sets them.
    session.cut = session.cut || record.kind == RecordKind::Cut;
    session.mended = session.mended || record.kind == RecordKind::Add || record.kind == RecordKind::Change;
    // With equal times the record read later wins. Files can therefore be read in any order, as
    // long as the times differ.
    if (record.written < written_[at]) return; // a later record of it was read already
    written_[at] = record.written;
    order_[at] = order;
    deleted_[at] = record.kind == RecordKind::Delete;
    // The other fields stay as they were. A newer record of another kind clears the mark again and
    // brings the session back.
    if (deleted_[at]) return;
    if (record.titleEscaped)
        unescapeTitle(record.title, session.title);
    else
        session.title.assign(record.title);
    session.start = record.start;
    session.end = record.end;
    session.seconds = record.seconds;
    session.before = record.before;
    session.place = record.place;
}

void SessionReplay::applyDrops() {
    if (drops_.empty()) return;
    const auto earlier = [](std::int64_t writtenA, std::size_t orderA, std::int64_t writtenB,
                            std::size_t orderB) {
        return std::pair(writtenA, orderA) < std::pair(writtenB, orderB);
    };
    // Drops must run in the order they were written, as each place refers to the numbering left by
    // the drops before it. A session at place 3 goes to 2 after a drop of place 1, and a drop of
    // place 2 then sets it to 0.
    std::sort(drops_.begin(), drops_.end(),
              [&](const Drop& a, const Drop& b) { return earlier(a.written, a.order, b.written, b.order); });
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        Session& session = sessions_[i];
        for (const Drop& drop : drops_) {
            if (session.place == 0) break;
            // Only drops after the session's latest record count, since that record already states
            // the place valid when it was written.
            if (drop.title != session.title || !earlier(written_[i], order_[i], drop.written, drop.order))
                continue;
            if (drop.place < session.place)
                --session.place; // an earlier project of its title went: it moves up
            else if (drop.place == session.place)
                session.place = 0; // its own project went
        }
    }
}

void SessionReplay::reserve(std::size_t records) {
    // Most sessions have two records, a start and an end.
    const std::size_t sessions = sessions_.size() + records / 2 + 1;
    sessions_.reserve(sessions);
    written_.reserve(sessions);
    order_.reserve(sessions);
    deleted_.reserve(sessions);
    // For 1000 records on an empty replay this is 501 sessions and 1024 slots. More sessions than
    // expected only cost further growth.
    grow(sessions);
}

void SessionReplay::add(const JournalRecord& record) {
    JournalFields fields;
    fields.written = record.written;
    fields.kind = record.kind;
    fields.session = record.session;
    // A name that is not 16 hexadecimal digits gets a hash as its key here, while addLine refuses
    // such a line.
    fields.key = sessionKey(record.session).value_or(std::hash<std::string>{}(record.session));
    fields.start = record.start;
    fields.end = record.end;
    fields.seconds = record.seconds;
    fields.before = record.before;
    fields.title = record.title;
    fields.titleEscaped = false;
    fields.place = record.place;
    apply(fields);
}

bool SessionReplay::addLine(std::string_view line) {
    const std::optional<JournalFields> fields = parseFields(line);
    // A refused line leaves the replay untouched, the reading order included.
    if (fields) apply(*fields);
    return fields.has_value();
}

std::vector<Session> SessionReplay::take() {
    // Must come before the sessions are moved out, as it compares titles and uses the same index
    // as written_ and order_.
    applyDrops();
    // By start; sessions read from one file come in that order already, those of several files are
    // merged. Sorted as (start, index) pairs, and each session moved once.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(sessions_.size());
    for (std::size_t i = 0; i < sessions_.size(); ++i)
        if (!deleted_[i]) order.emplace_back(sessions_[i].start.utc, i);
    // Equal starts fall back on the index, so those sessions stay in the order they were first
    // read.
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    std::vector<Session> sessions;
    sessions.reserve(order.size());
    for (const auto& [start, i] : order) {
        sessions.push_back(std::move(sessions_[i]));
        sessions.back().written = written_[i];
    }
    *this = SessionReplay();
    return sessions;
}

std::vector<Session> replay(const std::vector<JournalRecord>& records) {
    SessionReplay sessions;
    for (const JournalRecord& record : records) sessions.add(record);
    return sessions.take();
}

std::int64_t secondsWithin(const Session& session, const Period& period, std::int64_t now) {
    const std::int64_t from = session.start.utc;
    // When `now` lies before the start of a running session, the span is taken as empty instead of
    // negative.
    const std::int64_t to = std::max(from, session.end ? session.end->utc : now);
    // A session without length has no share to compute, and the division below would be by zero.
    // All its seconds go to the period that holds its start.
    if (to == from) return from >= period.from && from < period.to ? session.seconds : 0;
    const std::int64_t overlap = std::min(to, period.to) - std::max(from, period.from);
    if (overlap <= 0) return 0;
    // Wholly inside: the stored seconds are returned as they are, without rounding. Otherwise they
    // are shared in proportion, so 3600 seconds over a span of 7200 with 1800 of it in the period
    // give 900.
    if (overlap >= to - from) return session.seconds;
    // The share, without the product of two spans of centuries overflowing.
    return static_cast<std::int64_t>(static_cast<long double>(session.seconds) *
                                     static_cast<long double>(overlap) / static_cast<long double>(to - from));
}

} // namespace orvanta
