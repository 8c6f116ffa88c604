// Fuzzing the journal line's write-then-read round trip. The input makes a record: its first bytes
// choose the kind, the moments, the seconds, the session's name and the place, the rest is the title,
// any bytes. A field added to the record is set here too, from the next bytes of the input.
// Written as a line and read back, by the line's parse and by the replay of sessions, the record is what
// it was; the line is one line of eight fields.

#include "fuzz_require.h"
#include "model/journal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

using orvanta::fuzz::require;

namespace {

// What the journal's moments can hold: 0000-01-01T00:00:00 to 9999-12-31T23:59:59, as local times too,
// so the UTC moments keep 19 hours (more than any offset) from either end.
constexpr std::int64_t earliest = -62167219200 + 19 * 3600;
constexpr std::int64_t latest = 253402300799 - 19 * 3600;
constexpr std::int64_t largestOffsetMinutes = 18 * 60 + 59;

// The numbers at the front of the input, taken as they come; an input that ends early gives zeros.
class Header {
public:
    explicit Header(std::string_view& input) : input_(input) {}

    std::uint64_t bytes(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8;
            if (!input_.empty()) {
                value |= static_cast<unsigned char>(input_.front());
                input_.remove_prefix(1);
            }
        }
        return value;
    }
    std::int64_t within(std::int64_t from, std::int64_t to, int count) {
        return from + static_cast<std::int64_t>(bytes(count) % static_cast<std::uint64_t>(to - from + 1));
    }
    bool flag() { return bytes(1) & 1; }
    orvanta::Instant moment(std::int64_t from) {
        const std::int64_t utc = within(from, latest, 5);
        return {utc, static_cast<std::int32_t>(within(-largestOffsetMinutes, largestOffsetMinutes, 2) * 60)};
    }

private:
    std::string_view& input_;
};

orvanta::JournalRecord recordOf(std::string_view input) {
    using orvanta::RecordKind;
    Header header(input);
    orvanta::JournalRecord record;
    record.kind = static_cast<RecordKind>(header.bytes(1) % (static_cast<int>(RecordKind::Drop) + 1));
    record.written = header.within(earliest, latest, 5);
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(header.bytes(8)));
    record.session = name;
    record.start = header.moment(earliest);
    // A session that ended has an end; a start and a new base have none and carry what the project had.
    const bool ended =
        record.kind == RecordKind::End || record.kind == RecordKind::Cut || record.kind == RecordKind::Add;
    const bool opening = record.kind == RecordKind::Start || record.kind == RecordKind::Base;
    const orvanta::Instant end = header.moment(record.start.utc);
    if (ended || (!opening && header.flag())) record.end = end;
    record.seconds = static_cast<std::int32_t>(header.bytes(4) & 0x7fffffff);
    const auto before = static_cast<std::int32_t>(static_cast<std::uint32_t>(header.bytes(4)));
    if (opening || header.flag()) record.before = before;
    // Most projects have a title of their own (place 1); the others any place.
    const auto place = static_cast<std::int32_t>(header.bytes(4) & 0x7fffffff);
    if (header.flag()) record.place = std::max(place, 1);
    record.title.assign(input);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const orvanta::JournalRecord record =
        recordOf(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string line = orvanta::formatRecord(record);
    require(!line.empty() && line.back() == '\n', "the line ends in LF");
    const std::string_view body = std::string_view(line).substr(0, line.size() - 1);
    require(body.find('\n') == std::string_view::npos && body.find('\r') == std::string_view::npos,
            "the line holds no other line end");
    std::size_t tabs = 0;
    for (const char c : body) tabs += c == '\t';
    require(tabs == (record.place == 1 ? 7u : 8u), "the line has eight fields, nine with a place");

    const std::optional<orvanta::JournalRecord> parsed = orvanta::parseRecord(body);
    require(parsed.has_value(), "the line is read");
    require(*parsed == record, "the line is read as the record written");

    orvanta::SessionReplay byLine;
    require(byLine.addLine(body), "the replay reads the line");
    require(byLine.take() == orvanta::replay({record}), "the replay of the line is that of the record");
    return 0;
}
