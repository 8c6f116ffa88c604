// The journal's lines: what a record looks like on disk, which lines are refused, and the sessions that
// a file's records leave.

#include "model/journal.h"
#include "model/journal_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace orvanta {

namespace {

constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z

// Builds a record with both moments at +01:00. A written of 0 stands for not given: the record
// then counts as written at its end, or at its start if it has none. A session ending at dec16 +
// 90 is thus written at dec16 + 90.
JournalRecord record(RecordKind kind, std::string name, std::int64_t start, std::optional<std::int64_t> end,
                     std::int32_t seconds, std::string title, std::int64_t written = 0,
                     std::optional<std::int32_t> before = std::nullopt) {
    const Instant s{start, 3600};
    const std::optional<Instant> e = end ? std::optional<Instant>(Instant{*end, 3600}) : std::nullopt;
    return {written ? written : (end ? *end : start),
            kind,
            std::move(name),
            s,
            e,
            seconds,
            before,
            std::move(title)};
}

// Works on its own copy, so the record passed in keeps its place. Place 1, the first project of a
// title, adds no ninth field to the line.
JournalRecord placed(JournalRecord r, std::int32_t place) {
    r.place = place;
    return r;
}

TEST(JournalLine, IsoFormsOfAMoment) {
    EXPECT_EQ(isoUtc(dec16), "2026-12-16T09:00:00Z");
    EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00Z");
    // A leap day in a year divisible by 400, which a plain rule for centuries would get wrong.
    EXPECT_EQ(isoUtc(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(isoLocal({dec16, 3600}), "2026-12-16T10:00:00+01:00");
    // Nine and a half hours back from 09:00 crosses midnight, so the date has to change along with
    // the time.
    EXPECT_EQ(isoLocal({dec16, -(9 * 3600 + 30 * 60)}), "2026-12-15T23:30:00-09:30");
    EXPECT_EQ(isoLocal({dec16, 0}), "2026-12-16T09:00:00+00:00");
    // Offsets with seconds (local mean time before time zones) are written in whole minutes, and the
    // instant survives.
    EXPECT_EQ(isoLocal({dec16, 3208}), "2026-12-16T09:53:00+00:53");
    EXPECT_EQ(isoLocal({dec16, -3208}), "2026-12-16T08:07:00-00:53");
    // 53 minutes 59 seconds become 54, so the offset is rounded to the nearest minute and not cut
    // off.
    EXPECT_EQ(isoLocal({dec16, 3239}), "2026-12-16T09:54:00+00:54");
    JournalRecord r = record(RecordKind::Add, "00000000000000ab", dec16, dec16 + 60, 60, "A");
    r.start.offset = 3208;
    // parseRecord is given the line without its line feed. Only the instant is compared, since the
    // odd 28 seconds of the offset are not in the text.
    EXPECT_EQ(parseRecord(formatRecord(r).substr(0, formatRecord(r).size() - 1))->start.utc, dec16);
}

TEST(JournalLine, RecordsAsLines) {
    // Each pair is checked in both directions, from record to line and back. A field without a
    // value stays empty between its TABs, so a missing end or before differs from a written 0.
    const struct {
        JournalRecord record;
        std::string line;
    } cases[] = {
        {record(RecordKind::Start, "00000000000000ab", dec16, std::nullopt, 0, "Report", 0, 5400),
         "2026-12-16T09:00:00Z\tstart\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t0\t5400\tReport\n"},
        {record(RecordKind::End, "00000000000000ab", dec16, dec16 + 90, 90, "Report"),
         "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
         "00\t90\t\t"
         "Report\n"},
        // Any byte of a title survives: TAB, CR, LF and backslash escaped, the rest as it is.
        {record(RecordKind::Add, "0123456789abcdef", dec16, dec16 + 60, 60, "a\tb\\n\r\nc\xe9\x1a",
                dec16 + 61),
         "2026-12-16T09:01:01Z\tadd\t0123456789abcdef\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:00+01:"
         "00\t60\t\t"
         "a\\tb\\\\n\\r\\nc\xe9\x1a\n"},
        {record(RecordKind::Change, "0123456789abcdef", dec16 - 600, std::nullopt, 0, "", dec16, -3),
         "2026-12-16T09:00:00Z\tchange\t0123456789abcdef\t2026-12-16T09:50:00+01:00\t\t0\t-3\t\n"},
        // The second of two projects titled alike: its place after the title.
        {placed(record(RecordKind::End, "00000000000000ab", dec16, dec16 + 90, 90, "Report"), 2),
         "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
         "00\t90\t\tReport\t2\n"},
        {placed(record(RecordKind::Drop, "00000000000000cd", dec16, std::nullopt, 0, "Report", dec16), 1),
         "2026-12-16T09:00:00Z\tdrop\t00000000000000cd\t2026-12-16T10:00:00+01:00\t\t0\t\tReport\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatRecord(c.record), c.line);
        // The view points into c.line and leaves off the final line feed.
        const auto back = parseRecord(std::string_view(c.line).substr(0, c.line.size() - 1));
        ASSERT_TRUE(back);
        // Compares whole records, so a field that was formatted but read back wrongly shows up
        // here.
        EXPECT_EQ(*back, c.record);
    }
}

TEST(JournalLine, DamagedOrForeignLinesAreRefused) {
    const std::string good = "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-"
                             "12-16T10:01:30+01:00\t90\t\tR";
    // The unharmed line must be accepted first. Otherwise the variants of it below could be
    // refused for some reason they all share and would prove nothing.
    ASSERT_TRUE(parseRecord(good));
    // Besides wrong field counts and malformed values, some lines are refused because their fields
    // do not agree. An end at 09:01:30+01:00 is 08:01:30 UTC and so lies before the start at
    // 09:00:00 UTC, an end record lacks its end, and a start record lacks its before. The title's
    // escapes are strict as well: a lone backslash at the end or an unknown letter after one
    // refuses the line.
    const char* bad[] = {
        "",
        "written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\tx",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\t0",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\t-2",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\t",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\t2\t3",
        "2026-12-16T09:01:30Z\tstop\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000AB\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t0000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-02-30T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:00\t-"
        "1\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t9x\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t2147483648\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T09:01:30+01:"
        "00\t90\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t90\t\tR",
        "2026-12-16T09:01:30Z\tstart\t00000000000000ab\t2026-12-16T10:00:00+01:00\t\t0\t\tR",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\\",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+01:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR\\x",
        "2026-12-16T09:01:30Z\tend\t00000000000000ab\t2026-12-16T10:00:00+25:00\t2026-12-16T10:01:30+01:"
        "00\t90\t\tR",
    };
    for (const char* line : bad) EXPECT_FALSE(parseRecord(line)) << line;
}

// The records of every kind that carry `title`, each with the fields its kind allows, of the first
// project of that title and of later ones.
std::vector<JournalRecord> recordsTitled(const std::string& title) {
    const std::string name = "0123456789abcdef";
    // The values reach for the edges: 2147483647 is the largest place that 32 bits hold, a before
    // may be negative, and the cut session has 540 counted seconds in a span of 600.
    return {
        record(RecordKind::Start, name, dec16, std::nullopt, 0, title, 0, 5400),
        placed(record(RecordKind::End, name, dec16, dec16 + 90, 90, title), 2),
        record(RecordKind::Cut, name, dec16, dec16 + 600, 540, title, dec16 + 7200, 5400),
        placed(record(RecordKind::Add, name, dec16, dec16 + 60, 60, title, dec16 + 61), 2147483647),
        record(RecordKind::Change, name, dec16 - 600, std::nullopt, 0, title, dec16, -3),
        record(RecordKind::Delete, name, dec16, dec16 + 60, 60, title, dec16 + 120),
        placed(record(RecordKind::Base, name, dec16, std::nullopt, 0, title, dec16 + 30, 0), 3),
        placed(record(RecordKind::Drop, "00000000000000cd", dec16, std::nullopt, 0, title, dec16), 2),
    };
}

// A record written and read back, by each reader of a line, is the record it was.
void expectRoundTrip(const JournalRecord& r) {
    const std::string line = formatRecord(r);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n');
    // A view into line, which therefore has to stay unchanged until the last use of body.
    const std::string_view body = std::string_view(line).substr(0, line.size() - 1);
    // One line of eight fields (nine with a place), and no CR that a reader of CR LF ends would take away.
    EXPECT_EQ(body.find('\n'), std::string_view::npos);
    EXPECT_EQ(body.find('\r'), std::string_view::npos);
    // TABs inside the title are escaped, so each one counted here separates two fields: seven for
    // eight fields, eight when a place follows the title.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\t'), r.place == 1 ? 7 : 8);

    const std::optional<JournalRecord> parsed = parseRecord(body);
    ASSERT_TRUE(parsed) << "refused";
    EXPECT_EQ(*parsed, r);

    SessionReplay byLine;
    ASSERT_TRUE(byLine.addLine(body));
    // Compares the sessions that the line leaves with those of the record itself. For a delete or
    // a drop both are empty, so there the check above that the line is accepted carries the
    // weight.
    EXPECT_EQ(byLine.take(), replay({r}));

    // And as a file's line, behind the header.
    SessionReplay byFile;
    std::vector<std::string> skipped;
    // The file name serves to label skipped lines. None may be skipped, so the header must be
    // recognised and not counted as damaged.
    readJournalText(std::string(journalHeader) + line, "journal-desk.tsv", byFile, skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(byFile.take(), replay({r}));
}

// Bytes that the escaping of a title has rules for, many of them, and any other byte now and then.
std::string randomTitle(std::mt19937& random) {
    static constexpr char often[] = {'\\', '\\', '\\', '\t', '\r', '\n', 'n', 't', 'r', '\0', 'a', ' '};
    // Both bounds of a distribution are included. The list has 12 entries, so pick gives 0 to 12,
    // and the extra value 12 stands for a byte drawn from the full range. Length 0 allows the
    // empty title.
    std::uniform_int_distribution<int> length(0, 24), pick(0, sizeof often), anyByte(0, 255);
    std::string title(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : title) {
        const int i = pick(random);
        c = i < static_cast<int>(sizeof often) ? often[i] : static_cast<char>(anyByte(random));
    }
    return title;
}

TEST(JournalLine, AnyTitleComesBackByteForByte) {
    using namespace std::string_literals;
    // Many of these look like escapes already. A title of a backslash and the letter n must be
    // written with its backslash doubled, or it would read back as a line feed. The s suffix keeps
    // the titles with NUL bytes whole, where a plain literal would end at the first NUL.
    const std::string named[] = {
        "",           "a\\",         "\\",        "\\\\",         "C:\\\\share", "C:\\share\\",
        "\\n",        "\\\\n",       "\\\\\\",    "a\\tb",        "\\t\\r\\n",   "\t\r\n",
        "\\\t",       "\\\r\n",      "x\\\\",     "\\x",          "n\\",         "\r",
        "ends in\r",  "\0"s,         "a\0\\\0b"s, "\xff\xfe\x80", "\xe9t\xe9",   "Client support",
        "\\\\server", "t\\r\\\\n\\", "\x1b[31m",  "\x7f\x85\x9b"};
    for (const std::string& title : named)
        for (const JournalRecord& r : recordsTitled(title)) {
            SCOPED_TRACE(formatRecord(r));
            expectRoundTrip(r);
        }

    // A fixed seed makes the run repeatable, so a title that fails will fail again.
    std::mt19937 random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const std::string title = randomTitle(random);
        const std::vector<JournalRecord> records = recordsTitled(title);
        // Steps through the eight kinds of record in turn, so the 3000 titles give 375 to each
        // kind.
        const JournalRecord& r = records[static_cast<std::size_t>(i) % records.size()];
        SCOPED_TRACE(formatRecord(r));
        expectRoundTrip(r);
        // HasFailure looks at the whole test, so a failure among the named titles also ends this
        // loop after its first round.
        if (HasFailure()) break; // one title that fails says enough
    }
}

TEST(JournalLine, SessionNamesAreNewEachTime) {
    const std::string a = newSessionName(), b = newSessionName();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    // Parsing the line shows that a new name has the form a journal accepts. Names with capital
    // digits or only 15 characters are refused above.
    EXPECT_TRUE(parseRecord(formatRecord(record(RecordKind::Add, a, dec16, dec16 + 1, 1, "x"))).has_value());
}

TEST(JournalReplay, LastRecordOfASessionWinsAndDeletedOnesGo) {
    // Four sessions: a is started, ended and then changed, b is started and cut, d is added and
    // deleted one second later, and e is only started. Each kind of last record thus decides the
    // outcome once.
    const std::vector<JournalRecord> records = {
        record(RecordKind::Start, "000000000000000b", dec16 + 3600, std::nullopt, 0, "B", 0, 0),
        record(RecordKind::Start, "000000000000000a", dec16, std::nullopt, 0, "A", 0, 100),
        record(RecordKind::End, "000000000000000a", dec16, dec16 + 600, 600, "A"),
        // Mended later, but written in another machine's file that is read first.
        record(RecordKind::Change, "000000000000000a", dec16 - 60, dec16 + 600, 660, "C", dec16 + 7200),
        record(RecordKind::Cut, "000000000000000b", dec16 + 3600, dec16 + 3660, 60, "B", dec16 + 8000, 0),
        record(RecordKind::Add, "000000000000000d", dec16 + 4000, dec16 + 4100, 100, "D", dec16 + 5000),
        record(RecordKind::Delete, "000000000000000d", dec16 + 4000, dec16 + 4100, 100, "D", dec16 + 5001),
        record(RecordKind::Start, "000000000000000e", dec16 + 9000, std::nullopt, 0, "E", 0, 7),
    };
    // The change comes first in the list but was written last: order of writing decides.
    std::vector<JournalRecord> shuffled = {records[3], records[0], records[1], records[2],
                                           records[4], records[5], records[6], records[7]};
    // Three sessions remain, ordered by start. The changed one begins at dec16 - 60 and comes
    // first, then B at dec16 + 3600 and E at dec16 + 9000, while the deleted D is gone.
    const std::vector<Session> sessions = replay(shuffled);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].title, "C");
    EXPECT_EQ(sessions[0].start.utc, dec16 - 60);
    EXPECT_EQ(sessions[0].seconds, 660);
    // The mark comes from the change being the last record. The earlier end record alone would
    // have left title A and 600 seconds.
    EXPECT_TRUE(sessions[0].mended);
    EXPECT_FALSE(sessions[0].cut);
    EXPECT_EQ(sessions[1].title, "B");
    EXPECT_TRUE(sessions[1].cut);
    EXPECT_EQ(sessions[1].seconds, 60);
    EXPECT_EQ(sessions[2].title, "E");
    EXPECT_FALSE(sessions[2].end) << "still running";
    // The start record's before is kept for a session that has no end yet.
    EXPECT_EQ(sessions[2].before, 7);
}

// Two projects titled "R": a session belongs to the one it was booked to, also after a project of that
// title left the table (a drop), whichever way the records were read.
TEST(JournalReplay, DropsMoveTheSessionsOfLaterProjectsOfTheirTitleUp) {
    // The session lasts the 60 seconds up to at, and its record is written at that same moment, so
    // at is what decides whether a drop came before or after it.
    const auto end = [](const char* name, std::int64_t at, const char* title, std::int32_t place) {
        return placed(record(RecordKind::End, name, at - 60, at, 60, title, at), place);
    };
    // Every drop has the same name here. In the case of two drops both must count, so they may not
    // replace each other as the records of one session do.
    const auto drop = [](std::int64_t at, const char* title, std::int32_t place) {
        return placed(record(RecordKind::Drop, "00000000000000dd", at, std::nullopt, 0, title, at), place);
    };
    const struct {
        const char* what;
        std::vector<JournalRecord> records;
        // A drop lowers the later places by one, leaves the earlier ones alone and turns its own
        // place into 0, which marks a session whose project is gone. With two drops of place 1, a
        // session at place 3 moves to 2 and then to 1.
        std::vector<std::int32_t> places; // of the sessions, by start
    } cases[] = {
        {"no drop",
         {end("000000000000000a", dec16, "R", 1), end("000000000000000b", dec16 + 100, "R", 2)},
         {1, 2}},
        {"the first went: the second is the first now",
         {end("000000000000000a", dec16, "R", 1), end("000000000000000b", dec16 + 100, "R", 2),
          drop(dec16 + 200, "R", 1)},
         {0, 1}},
        {"the second went",
         {end("000000000000000a", dec16, "R", 1), end("000000000000000b", dec16 + 100, "R", 2),
          drop(dec16 + 200, "R", 2)},
         {1, 0}},
        {"a session booked after the drop keeps its place",
         {end("000000000000000a", dec16, "R", 2), drop(dec16 + 200, "R", 1),
          end("000000000000000b", dec16 + 300, "R", 1)},
         {1, 1}},
        {"a drop of another title moves nothing",
         {end("000000000000000a", dec16, "R", 2), drop(dec16 + 200, "S", 1)},
         {2}},
        {"two drops",
         {end("000000000000000a", dec16, "R", 3), drop(dec16 + 200, "R", 1), drop(dec16 + 300, "R", 1)},
         {1}},
        {"a drop written in the same second as a session's last record, after it",
         {end("000000000000000a", dec16, "R", 2), drop(dec16, "R", 1)},
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool reversed : {false, true}) {
            std::vector<JournalRecord> records = c.records;
            // Read in another order, as another machine's file read first: the moments decide (a tie
            // within one second keeps the order of the file, so it is not turned round).
            if (reversed && std::string(c.what).find("same second") == std::string::npos)
                std::reverse(records.begin(), records.end());
            std::vector<std::int32_t> places;
            // The sessions come back ordered by start whichever way the records were read, so the
            // same expected places serve both rounds.
            for (const Session& s : replay(records)) places.push_back(s.place);
            EXPECT_EQ(places, c.places);
        }
    }
}

TEST(JournalReplay, SecondsWithinAPeriod) {
    Session s;
    s.start = {dec16, 0};
    s.end = Instant{dec16 + 3600, 0};
    // The counted seconds are spread evenly over the span. A period that covers 1800 of the 3600
    // seconds gets half of the 1800 counted, which is 900, and one that covers the first 900 gets
    // 450.
    s.seconds = 1800; // half of the span was sleep
    const struct {
        Period period;
        std::int64_t seconds;
    } cases[] = {
        {{dec16 - 100, dec16 + 4000}, 1800}, // all of it
        {{dec16, dec16 + 3600}, 1800},       // exactly
        {{dec16 + 1800, dec16 + 9000}, 900}, // its second half
        {{dec16 - 9000, dec16 + 900}, 450},  // its first quarter
        {{dec16 + 3600, dec16 + 9000}, 0},   // just after
        {{dec16 - 9000, dec16}, 0},          // just before
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsWithin(s, c.period, dec16 + 99999), c.seconds) << c.period.from - dec16;

    // Without an end, the present moment closes the span. At dec16 + 600 the span is 600 seconds
    // long, and a period that begins 300 seconds in gets the remaining 300.
    Session running;
    running.start = {dec16, 0};
    running.seconds = 600;
    EXPECT_EQ(secondsWithin(running, {dec16, dec16 + 86400}, dec16 + 600), 600);
    EXPECT_EQ(secondsWithin(running, {dec16 + 300, dec16 + 86400}, dec16 + 600), 300);

    // Spans of centuries: the share is computed without overflow.
    Session long_;
    long_.start = {-62167219200, 0}; // year 0
    long_.end = Instant{253402300799, 0};
    long_.seconds = 2147483647;
    // The period covers 162000000000 seconds. Multiplied by 2147483647 that is about 3.5e20, far
    // more than the 9.2e18 a signed 64-bit integer holds, so multiplying first in 64 bits would
    // overflow. The bounds below only require a real part of the whole.
    const std::int64_t share = secondsWithin(long_, {-62000000000, 100000000000}, 0);
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 2147483647);

    // Start and end are the same moment, so the span is zero and cannot be divided by. The share
    // has to come out as 0 although the period includes that moment.
    Session empty;
    empty.start = {dec16, 0};
    empty.end = Instant{dec16, 0};
    EXPECT_EQ(secondsWithin(empty, {dec16, dec16 + 1}, dec16), 0);
}

} // namespace
} // namespace orvanta
