// What the command line prints: the status line, the project list, the report and the log, as text and
// as JSON (and CSV), with every title as UTF-8.

#include "model/command_output.h"
#include "model/time_texts.h"
#include "model/title_text.h"

#include <cctype>
#include <gtest/gtest.h>
#include <limits>

namespace orvanta {
namespace {

// Fixed instants in Unix seconds, so the expected dates can be written out by hand. The log's
// sessions are placed by adding hours to 09:00 UTC: with their usual offset of 3600 seconds, dec16
// + 5 * hour is 14:00 UTC and prints as 15:00:00.
constexpr std::int64_t dec16 = 1797411600; // 2026-12-16T09:00:00Z
constexpr std::int64_t hour = 3600;
// Nine hours back from 09:00 is midnight and fifteen hours on is the next one. The exact bounds
// matter to the log: a session that ends at the first or starts at the second is left out.
const Period dec16Utc{dec16 - 9 * hour, dec16 + 15 * hour}; // the UTC day 2026-12-16

// A strict reader of compact JSON (RFC 8259 without blanks between tokens), to tell that a text is one
// well-formed value.
class JsonReader {
public:
    // Only a view is kept, so the text must outlive the reader. isOneLine() moves at_ and never
    // sets it back, so one reader serves one check.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // True when the text is one value and a final LF, and valid UTF-8.
    bool isOneLine() { return titleAsUtf8(text_) == text_ && value() && eat('\n') && at_ == text_.size(); }

private:
    // Takes the next byte only if it is the one asked for and otherwise leaves at_ alone, so
    // callers can try one token after another without stepping back. The end of the text counts as
    // a mismatch.
    bool eat(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // substr() throws when its start lies past the end. at_ never goes beyond the size, so at the
    // end of the text this compares an empty view, which matches none of the literals.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    // True only if at least one digit was taken; that is what makes a lone minus sign, or a point
    // with nothing after it, fail in number().
    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        return at_ > start;
    }
    // A leading zero stands alone: in 01 the zero is taken and the 1 is left over, so the caller
    // finds no comma, bracket or line feed where it needs one. 4.50 passes, as the report's hours
    // need. Exponents are not read, so 1e5 fails like 01. A failure may leave the minus sign
    // taken, which does no harm, since the false goes straight up to isOneLine().
    bool number() {
        eat('-');
        if (!eat('0') && !digits()) return false;
        return !eat('.') || digits();
    }
    // Walks from the opening quote to the first unescaped closing one; running out of text first
    // is a failure. A raw DEL (0x7f) passes here, so that it is written as an escape is held only
    // by the exact comparison in JsonStrings. The bytes of longer characters pass unchecked,
    // because isOneLine() has already tested the whole text for UTF-8.
    bool string() {
        if (!eat('"')) return false;
        while (at_ < text_.size()) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast
            // and be refused below as a control character.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            // After a backslash comes either u with exactly four hex digits or one of the eight
            // short escapes. Both branches test the bound before at_++, so a text that ends inside
            // an escape fails rather than being read past its end.
            if (eat('u')) {
                for (int i = 0; i < 4; ++i)
                    if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_++])))
                        return false;
            } else if (at_ >= text_.size() ||
                       std::string_view("\"\\/bfnrt").find(text_[at_++]) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    // Recursive descent: the next byte picks the form, and objects and arrays call back into
    // value() for what they hold. The empty forms are handled before the loops, because each loop
    // wants an element first and another after each comma; so [] passes while [1,] fails at the
    // bracket. Blanks match nothing, so a space between tokens fails too.
    bool value() {
        if (eat('{')) {
            if (eat('}')) return true;
            do
                if (!string() || !eat(':') || !value()) return false;
            while (eat(','));
            return eat('}');
        }
        if (eat('[')) {
            if (eat(']')) return true;
            do
                if (!value()) return false;
            while (eat(','));
            return eat(']');
        }
        if (at_ < text_.size() && text_[at_] == '"') return string();
        return word("true") || word("false") || word("null") || number();
    }

    std::string_view text_;
    // Index of the next unread byte, from 0 up to and including the size. Each step forward is
    // taken only after a check that the bytes are there.
    std::size_t at_ = 0;
};

// Starts a new reader at the first byte for each call. The final LF is part of what is checked, so
// a bare value such as jsonString() returns needs one appended.
bool isJsonLine(std::string_view text) {
    return JsonReader(text).isOneLine();
}

// Shortens the cases for a running session. The three numbers share one type and are easily
// swapped: first this session's seconds, then the project's used time, then its estimate, where 0
// stands for no estimate.
ProgramStatus running(std::string project, std::int32_t seconds, std::int32_t used, std::int32_t estimate) {
    return {true, std::move(project), seconds, used, estimate};
}

// The share is used * 100 / estimate, rounded down: 2 of 3 gives 66, and -1 of 3 gives -34, where
// plain integer division would give -33. An estimate of zero or less gives no share, and neither
// does a status that is not running, even with 600 of 3600 filled in.
TEST(CommandOutput, EstimateShareIsThePercentUsed) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const struct {
        ProgramStatus status;
        std::optional<std::int64_t> share;
    } cases[] = {
        {running("a", 754, 16200, 36000), 45},
        {running("a", 0, 2, 3), 66}, // rounded down, not to the nearest
        {running("a", 0, 45000, 36000), 125},
        {running("a", 0, most, 1), std::int64_t{most} * 100}, // past 32 bits
        {running("a", 0, most, most), 100},
        {running("a", 0, -1, 3), -34}, // rounded toward minus infinity
        {running("a", 0, 600, 0), std::nullopt},
        {running("a", 0, 600, -60), std::nullopt},
        {ProgramStatus{false, "", 0, 600, 3600}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(estimateShare(c.status), c.share) << c.status.used << " of " << c.status.estimate;
        // The number and the percent text are worked out by two functions, and both must round the
        // same way. Without a share there is no number to compare.
        if (c.share) {
            EXPECT_EQ(std::to_string(*c.share), percentUsed(c.status.used, c.status.estimate));
        }
    }
}

// Expected values are complete JSON strings, quotes included. DEL is escaped although JSON would
// allow it raw, a slash is not, and U+0085 stays as its two UTF-8 bytes, unlike in the text forms.
// The string with the NUL is given its length of 4, since otherwise it would end at its first
// byte.
TEST(CommandOutput, JsonStrings) {
    const struct {
        std::string utf8;
        const char* json;
    } cases[] = {
        {"", R"("")"},
        {"Client support", R"("Client support")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\work\\", R"("C:\\work\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {" /~", R"(" /~")"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\x85",
         "\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\x85\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.utf8), c.json) << c.json;
        EXPECT_TRUE(isJsonLine(jsonString(c.utf8) + "\n")) << c.json;
    }
}

// The text forms show a title's control characters escaped, and everything else as the title rule has it.
TEST(CommandOutput, TitlesAsText) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL, which a plain literal turned into a std::string
    // would lose. Line feed, carriage return and tab get their short escapes, other controls a
    // backslash, x and two hex digits. As a backslash is not doubled, the shown form cannot be
    // turned back into the title for certain.
    const struct {
        std::string title; // bytes
        std::string shown;
    } cases[] = {
        {"Client support", "Client support"},
        {"", ""},
        {"two\nlines", "two\\nlines"},
        {"a\tb\r\n", "a\\tb\\r\\n"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"nul\0and\x01\x1f"s, "nul\\x00and\\x01\\x1f"},
        {"del\x7f", "del\\x7f"},
        // U+0085 (NEL) and U+009B (CSI) in UTF-8: the C1 controls, shown by their code.
        {"\xC2\x85\xC2\x9B\xC2\x80\xC2\x9F", "\\x85\\x9b\\x80\\x9f"},
        // Printable UTF-8 around them stays, U+00A0 and U+00E9 included.
        {"\xC2\xA0"
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xC2\xA0"
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Not UTF-8: read as Windows-1252, whose five unused bytes are the C1 controls of that number.
        {"caf\xE9 \x80 \x9B", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xBA"},
        {"\x81\x9D\xE9\n", "\\x81\\x9d\xC3\xA9\\n"},
        // A backslash stays as it is.
        {"C:\\share\\", "C:\\share\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(titleAsText(c.title), c.shown) << c.shown;
}

// Every text form shows its titles so: one record a line, and no control character reaches the terminal.
TEST(CommandOutput, TextFormsShowTitlesEscaped) {
    // A line feed, an escape sequence and a bell in one title: the first would split a record in
    // two, the others would act on the terminal. Each text form below must show the same escaped
    // title.
    const std::string title = "a\nb\x1b[31m\x07";
    const std::string shown = "a\\nb\\x1b[31m\\x07";
    EXPECT_EQ(statusText(running(title, 5, 5, 0)), shown + " 0:00:05\n");
    EXPECT_EQ(projectsText({{title, 0, 60, 1}}, 0), "(Active) " + shown + ": used 0:01:00 in 1 session\n");
    EXPECT_EQ(reportText({{"", title, 60}}, ReportBy::Project),
              "0:01:00  0.02  " + shown + "\n0:01:00  0.02  Total\n");
    // One minute at offset 0, so the log's times read as UTC. The cut mark puts a suffix behind
    // the title, which shows that the escaping stops at the title and leaves the rest of the line
    // alone.
    Session s;
    s.name = "0000000000000001";
    s.title = title;
    s.start = {dec16, 0};
    s.end = Instant{dec16 + 60, 0};
    s.seconds = 60;
    s.cut = true;
    // A name in a journal written by hand may hold any bytes as well.
    EXPECT_EQ(logText({s}, {"0000\x1b[2J"}, dec16Utc, dec16 + hour),
              "0000\\x1b[2J  2026-12-16 09:00:00  2026-12-16 09:01:00   0:01:00  " + shown + " (cut off)\n");
    // JSON keeps the title whole.
    EXPECT_NE(statusJson(running(title, 5, 5, 0)).find(R"("a\nb\u001b[31m\u0007")"), std::string::npos);
}

// Each status goes through the three forms. Without an estimate the JSON has a null percentage but
// the waybar form has 0. The bar's text drops the seconds without rounding: 754 seconds are
// 0:12:34 in the tooltip and 0:12 in the bar, and 5 seconds are 0:00.
TEST(CommandOutput, StatusForms) {
    const struct {
        const char* name;
        ProgramStatus status;
        const char* text;
        const char* json;
        // Some pieces use the raw string delimiter j because the tooltip can end in a percent in
        // brackets: the closing bracket and quote after 45% would end a plain raw string early.
        const char* waybar;
        // Stands last and has a default, so only the stopped case names it. statusText() and
        // statusJson() take no copy state, which is why idle and stopped expect the same from
        // them.
        CopyState copy = CopyState::Running;
    } cases[] = {
        {"running with an estimate", running("Client support", 754, 16200, 36000),
         "Client support 0:12:34 (45% of 10:00:00)\n",
         R"({"running":true,"project":"Client support","seconds":754,"used":16200,"estimate":36000,)"
         R"("percentage":45})"
         "\n",
         R"({"text":"Client support 0:12","alt":"running","tooltip":"Client support: 0:12:34 this session, 4:30:00 used of )"
         R"j(10:00:00 (45%)","class":"running","percentage":45})j"
         "\n"},
        {"running past its estimate", running("Writing", 3600, 4500, 3600),
         "Writing 1:00:00 (125% of 1:00:00)\n",
         R"({"running":true,"project":"Writing","seconds":3600,"used":4500,"estimate":3600,"percentage":125})"
         "\n",
         R"j({"text":"Writing 1:00","alt":"running","tooltip":"Writing: 1:00:00 this session, 1:15:00 used of 1:00:00 (125%)",)j"
         R"("class":"running","percentage":125})"
         "\n"},
        {"running without an estimate", running("Client support", 754, 16200, 0), "Client support 0:12:34\n",
         R"({"running":true,"project":"Client support","seconds":754,"used":16200,"estimate":0,)"
         R"("percentage":null})"
         "\n",
         R"({"text":"Client support 0:12","alt":"running","tooltip":"Client support: 0:12:34 this session, 4:30:00 used",)"
         R"("class":"running","percentage":0})"
         "\n"},
        {"a title to escape, in Windows-1252", running("say \"hi\" \\ a\tb\x01 caf\xE9", 5, 5, 0),
         "say \"hi\" \\ a\\tb\\x01 caf\xC3\xA9 0:00:05\n",
         R"({"running":true,"project":"say \"hi\" \\ a\tb\u0001 caf)"
         "\xC3\xA9"
         R"(","seconds":5,"used":5,"estimate":0,"percentage":null})"
         "\n",
         R"({"text":"say \"hi\" \\ a\tb\u0001 caf)"
         "\xC3\xA9"
         R"( 0:00","alt":"running","tooltip":"say \"hi\" \\ a\tb\u0001 caf)"
         "\xC3\xA9"
         R"(: 0:00:05 this session, 0:00:05 used","class":"running","percentage":0})"
         "\n"},
        // A status left over from the last session shows nothing of it.
        {"idle", ProgramStatus{false, "Client support", 754, 16200, 36000}, "Nothing is running\n",
         R"({"running":false,"project":null,"seconds":0,"used":0,"estimate":0,"percentage":null})"
         "\n",
         R"({"text":"Idle","alt":"idle","tooltip":"Nothing is running","class":"idle","percentage":0})"
         "\n"},
        // No copy runs: only the waybar form tells it from a copy that runs no session.
        {"stopped", ProgramStatus{}, "Nothing is running\n",
         R"({"running":false,"project":null,"seconds":0,"used":0,"estimate":0,"percentage":null})"
         "\n",
         R"({"text":"Off","alt":"stopped","tooltip":"Orvanta is not running","class":"stopped",)"
         R"("percentage":0})"
         "\n",
         CopyState::Stopped},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusText(c.status), c.text) << c.name;
        EXPECT_EQ(statusJson(c.status), c.json) << c.name;
        EXPECT_EQ(statusWaybar(c.status, c.copy), c.waybar) << c.name;
        EXPECT_TRUE(isJsonLine(statusJson(c.status))) << c.name;
        EXPECT_TRUE(isJsonLine(statusWaybar(c.status, c.copy))) << c.name;
    }
}

// The bar's text holds at most 40 characters of the title (characters, not bytes); the tooltip all of it.
TEST(CommandOutput, WaybarTextCutsLongTitles) {
    // Repeats a whole piece, which may be several bytes long: 40 times a two-byte character is 80
    // bytes, yet must count as 40 characters.
    const auto repeat = [](std::string_view piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += piece;
        return s;
    };
    const std::string x40 = repeat("x", 40);
    // The limit is tried from both sides. At 40 characters the title stays whole; at 41 the first
    // 40 stay and U+2026 is put behind them, so the shown title is then 41 characters long. The
    // Windows-1252 case has 45 bytes that become 90 in UTF-8, so the count has to be made in
    // characters of the converted title.
    const struct {
        const char* name;
        std::string title;
        std::string whole; // as UTF-8
        std::string shown;
    } cases[] = {
        {"40 characters", x40, x40, x40},
        {"41 characters", x40 + "y", x40 + "y", x40 + "\xE2\x80\xA6"},
        {"41 two-byte characters", repeat("\xC3\xA9", 41), repeat("\xC3\xA9", 41),
         repeat("\xC3\xA9", 40) + "\xE2\x80\xA6"},
        {"40 two-byte characters", repeat("\xC3\xA9", 40), repeat("\xC3\xA9", 40), repeat("\xC3\xA9", 40)},
        {"a four-byte character past 40", x40 + "\xF0\x9F\x98\x80", x40 + "\xF0\x9F\x98\x80",
         x40 + "\xE2\x80\xA6"},
        {"Windows-1252", repeat("\xE9", 45), repeat("\xC3\xA9", 45), repeat("\xC3\xA9", 40) + "\xE2\x80\xA6"},
    };
    // The copy state is left to its default here and must give the running form.
    for (const auto& c : cases) {
        EXPECT_EQ(statusWaybar(running(c.title, 5, 5, 0)),
                  R"({"text":")" + c.shown + R"( 0:00","alt":"running","tooltip":")" + c.whole +
                      R"(: 0:00:05 this session, 0:00:05 used","class":"running","percentage":0})"
                      "\n")
            << c.name;
    }
}

// Three rows cover an estimate, none, and one that is exceeded: 5400 of 3600 seconds is 150%. The
// word session is singular for 1 only, so 0 takes the plural. Without an estimate the text drops
// both the "of" and the percent, and the JSON has null.
TEST(CommandOutput, ProjectList) {
    const Projects projects = {
        {"Client support", 36000, 16200, 12},
        {"Writing", 0, 4500, 1},
        {"Caf\xE9 \"A\"", 3600, 5400, 0},
    };
    const std::string lines[] = {
        "Client support: used 4:30:00 of 10:00:00 (45%) in 12 sessions\n",
        "Writing: used 1:15:00 in 1 session\n",
        "Caf\xC3\xA9 \"A\": used 1:30:00 of 1:00:00 (150%) in 0 sessions\n",
    };
    // Each object stops after the running key on purpose. The loop below adds the value and the
    // closing brace, so the same strings serve for whichever row is running.
    const std::string objects[] = {
        R"({"title":"Client support","estimate":36000,"used":16200,"sessions":12,"percentage":45,"running":)",
        R"({"title":"Writing","estimate":0,"used":4500,"sessions":1,"percentage":null,"running":)",
        R"({"title":"Caf)"
        "\xC3\xA9"
        R"( \"A\"","estimate":3600,"used":5400,"sessions":0,"percentage":150,"running":)",
    };
    // Rows beyond the table are no running row.
    for (const int runningRow : {-1, 0, 2, 3}) {
        // Builds the expected output for this running row. -1 and 3 match none of the indexes 0 to
        // 2, so no line gets the active mark and each object ends in false.
        std::string text, json = "[";
        for (int i = 0; i < 3; ++i) {
            text += (i == runningRow ? "(Active) " : "") + lines[i];
            json += (i > 0 ? "," : "") + objects[i] + (i == runningRow ? "true}" : "false}");
        }
        json += "]\n";
        EXPECT_EQ(projectsText(projects, runningRow), text) << runningRow;
        EXPECT_EQ(projectsJson(projects, runningRow), json) << runningRow;
        EXPECT_TRUE(isJsonLine(projectsJson(projects, runningRow))) << runningRow;
    }
    // An empty list prints nothing at all as text, unlike the report and the log, which print a
    // sentence.
    EXPECT_EQ(projectsText({}, -1), "");
    EXPECT_EQ(projectsJson({}, -1), "[]\n");
}

// Hours are seconds / 3600 to two places, rounded to the nearest: 300 seconds are 0.08 and 60 are
// 0.02. The day total is 36000 + 300 + 4500 = 40800 seconds, shown as 11:20:00 and 11.33. Column
// widths come from the widest entry, subtotals and total included. By project there are no
// periods, so no label column and no subtotals.
TEST(CommandOutput, ReportText) {
    const struct {
        const char* name;
        std::vector<ReportRow> rows;
        ReportBy by;
        std::string text;
    } cases[] = {
        {"by day",
         {{"2026-12-14", "Client support", 36000},
          {"2026-12-14", "Writing", 300},
          {"2026-12-15", "Caf\xE9", 4500}},
         ReportBy::Day,
         "2026-12-14  10:00:00  10.00  Client support\n"
         "2026-12-14   0:05:00   0.08  Writing\n"
         "Subtotal    10:05:00  10.08\n"
         "\n"
         "2026-12-15   1:15:00   1.25  Caf\xC3\xA9\n"
         "Subtotal     1:15:00   1.25\n"
         "\n"
         "Total       11:20:00  11.33\n"},
        // "Subtotal" is wider than a month's label: the labels line up with it.
        {"by month",
         {{"2026-11", "A", 60}, {"2026-12", "A", 3600}, {"2026-12", "B", 1800}},
         ReportBy::Month,
         "2026-11   0:01:00  0.02  A\n"
         "Subtotal  0:01:00  0.02\n"
         "\n"
         "2026-12   1:00:00  1.00  A\n"
         "2026-12   0:30:00  0.50  B\n"
         "Subtotal  1:30:00  1.50\n"
         "\n"
         "Total     1:31:00  1.52\n"},
        // A project titled "Subtotal" stays a row: the subtotal's word is in the label's column.
        {"by week, a project titled Subtotal",
         {{"2026-W51", "Subtotal", 60}},
         ReportBy::Week,
         "2026-W51  0:01:00  0.02  Subtotal\n"
         "Subtotal  0:01:00  0.02\n"
         "\n"
         "Total     0:01:00  0.02\n"},
        // The total is wider than any row: the rows line up with it.
        {"by project",
         {{"", "A", 32400}, {"", "B", 7200}},
         ReportBy::Project,
         " 9:00:00   9.00  A\n"
         " 2:00:00   2.00  B\n"
         "11:00:00  11.00  Total\n"},
        {"by week, nothing", {}, ReportBy::Week, "No time was logged in this period.\n"},
        {"by project, nothing", {}, ReportBy::Project, "No time was logged in this period.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(reportText(c.rows, c.by), c.text) << c.name;
}

// Lines end in CRLF, and a title with a comma or quote is quoted with its quotes doubled. Two
// cases share the same rows, so only the grouping differs: by project the period labels are
// dropped although the rows carry them. An empty report is still its header line, and there is no
// total row.
TEST(CommandOutput, ReportCsv) {
    const std::vector<ReportRow> rows = {{"2026-W51", "Caf\xE9, \"Bar\"", 4500}, {"2026-W52", "A", 18}};
    const struct {
        ReportBy by;
        std::vector<ReportRow> rows;
        const char* csv;
    } cases[] = {
        {ReportBy::Project, rows,
         "Project,Seconds,Hours\r\n\"Caf\xC3\xA9, \"\"Bar\"\"\",4500,1.25\r\nA,18,0.01\r\n"},
        {ReportBy::Week, rows,
         "Week,Project,Seconds,Hours\r\n2026-W51,\"Caf\xC3\xA9, "
         "\"\"Bar\"\"\",4500,1.25\r\n2026-W52,A,18,0.01\r\n"},
        {ReportBy::Day, {}, "Day,Project,Seconds,Hours\r\n"},
        {ReportBy::Month, {}, "Month,Project,Seconds,Hours\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(reportCsv(c.rows, c.by), c.csv) << c.csv;
}

// Hours are JSON numbers with two places kept, such as 4.50. 18 seconds are 0.005 hours and round
// up to 0.01. The second case's periods are 1800 + 2700 = 4500 and 18, in all 4518. Its last row
// lies after the given end date and is still printed: the dates are only passed through, not used
// to filter. By project the periods key is absent, while an empty month report has it as an empty
// array.
TEST(CommandOutput, ReportJson) {
    const struct {
        ReportBy by;
        std::vector<ReportRow> rows;
        std::string json;
    } cases[] = {
        {ReportBy::Day,
         {{"2026-12-14", "Client support", 16200}},
         R"({"from":"2026-12-01","to":"2026-12-15","by":"day","rows":[{"day":"2026-12-14","project":"Client )"
         R"(support","seconds":16200,"hours":4.50}],"total":16200,"periods":[{"day":"2026-12-14",)"
         R"("seconds":16200,"hours":4.50}]})"
         "\n"},
        // Each period's total is the sum of its rows; a period without time has none.
        {ReportBy::Day,
         {{"2026-12-14", "A", 1800}, {"2026-12-14", "B", 2700}, {"2026-12-16", "A", 18}},
         R"({"from":"2026-12-01","to":"2026-12-15","by":"day","rows":[{"day":"2026-12-14","project":"A",)"
         R"("seconds":1800,"hours":0.50},{"day":"2026-12-14","project":"B","seconds":2700,"hours":0.75},)"
         R"({"day":"2026-12-16","project":"A","seconds":18,"hours":0.01}],"total":4518,"periods":[)"
         R"({"day":"2026-12-14","seconds":4500,"hours":1.25},{"day":"2026-12-16","seconds":18,"hours":0.01}]})"
         "\n"},
        {ReportBy::Project,
         {{"", "A", 60}, {"", "Caf\xE9 \"x\"", 3600}},
         R"({"from":"2026-12-01","to":"2026-12-15","by":"project","rows":[{"project":"A","seconds":60,)"
         R"("hours":0.02},{"project":"Caf)"
         "\xC3\xA9"
         R"( \"x\"","seconds":3600,"hours":1.00}],"total":3660})"
         "\n"},
        {ReportBy::Week,
         {{"2026-W51", "A", 36000}},
         R"({"from":"2026-12-01","to":"2026-12-15","by":"week","rows":[{"week":"2026-W51","project":"A",)"
         R"("seconds":36000,"hours":10.00}],"total":36000,"periods":[{"week":"2026-W51","seconds":36000,)"
         R"("hours":10.00}]})"
         "\n"},
        {ReportBy::Month,
         {},
         R"({"from":"2026-12-01","to":"2026-12-15","by":"month","rows":[],"total":0,"periods":[]})"
         "\n"},
    };
    for (const auto& c : cases) {
        const std::string json = reportJson(c.rows, c.by, "2026-12-01", "2026-12-15");
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(isJsonLine(json)) << json;
    }
}

// Without an end the session is still running. The offset applies to both ends. The seconds are
// given apart from the two instants and need not match them; the cut and mended marks are left for
// the caller to set.
Session session(std::string name, std::string title, std::int64_t start, std::optional<std::int64_t> end,
                std::int32_t seconds, std::int32_t offset = 3600) {
    Session s;
    s.name = std::move(name);
    s.title = std::move(title);
    s.start = {start, offset};
    if (end) s.end = Instant{*end, offset};
    s.seconds = seconds;
    return s;
}

// The sessions of the UTC day 2026-12-16, as the log shows them.
std::vector<Session> logSessions() {
    // The instants are 1800 seconds apart but only 600 are counted. The log must show 0:10:00, so
    // its time comes from the counted seconds and not from the distance between start and end.
    Session cut = session("000000000000000c", "Support", dec16 + 2 * hour, dec16 + 2 * hour + 1800, 600);
    cut.cut = true;
    Session mended = session("000000000000000d", "Caf\xE9", dec16 + 3 * hour, dec16 + 3 * hour + 360, 360);
    mended.mended = true;
    // Carries both marks, to fix the order of the suffixes in the text: cut off first, then
    // mended.
    Session both = session("000000000000000e", "Both", dec16 + 4 * hour, dec16 + 4 * hour + 60, 60);
    both.cut = both.mended = true;
    // The order must match logNames, which is paired with this list by index: adding, removing or
    // moving a session here needs the same change there.
    return {
        session("000000000000000a", "Before", dec16 - 10 * hour, dec16 - 9 * hour, 3600), // ends at its start
        // Crosses the day's start, five hours behind UTC: half of it falls into the day.
        session("000000000000000b", "Night shift", dec16 - 11 * hour, dec16 - 7 * hour, 14400, -5 * 3600),
        session("0000000000000001", "Client support", dec16 + 600, dec16 + 4800, 4200), cut, mended, both,
        session("000000000000000f", "Writing", dec16 + 5 * hour, std::nullopt, 1800),
        session("0000000000000010", "After", dec16 + 15 * hour, dec16 + 16 * hour, 3600), // starts at its end
    };
}

// Their short names; the longest is one left out, so the column is as wide as the longest shown.
const std::vector<std::string> logNames = {"0a0a0a0a0a", "0b0b0b0b", "01010101", "0c0c0c0c",
                                           "0d0d0d0d1",  "0e0e0e0e", "0f0f0f0f", "10101010"};

// Night shift runs from 22:00 to 02:00 UTC, so 7200 of its 14400 seconds count, while its start
// and end are printed whole and in its own offset. The name column is nine wide for 0d0d0d0d1, not
// ten, because the ten-character name belongs to a session left out.
TEST(CommandOutput, LogText) {
    EXPECT_EQ(logText(logSessions(), logNames, dec16Utc, dec16 + 5 * hour + 1800),
              "0b0b0b0b   2026-12-15 17:00:00  2026-12-15 21:00:00   2:00:00  Night shift\n"
              "01010101   2026-12-16 10:10:00  2026-12-16 11:20:00   1:10:00  Client support\n"
              "0c0c0c0c   2026-12-16 12:00:00  2026-12-16 12:30:00   0:10:00  Support (cut off)\n"
              "0d0d0d0d1  2026-12-16 13:00:00  2026-12-16 13:06:00   0:06:00  Caf\xC3\xA9 (mended)\n"
              "0e0e0e0e   2026-12-16 14:00:00  2026-12-16 14:01:00   0:01:00  Both (cut off) (mended)\n"
              "0f0f0f0f   2026-12-16 15:00:00  running               0:30:00  Writing\n");
    EXPECT_EQ(logText({}, {}, dec16Utc, dec16), "No sessions in this period.\n");
    // The period starts after the last session has ended. Writing has no end, but it reaches only
    // as far as the given now, half an hour after its start, so it is left out as well.
    EXPECT_EQ(
        logText(logSessions(), logNames, {dec16 + 20 * hour, dec16 + 21 * hour}, dec16 + 5 * hour + 1800),
        "No sessions in this period.\n");
}

// Here session is the short name and name the full one. The marks are separate booleans, so the
// project keeps its bare title. The running session has a null end, and Night shift again counts
// 7200 seconds between its whole start and end.
TEST(CommandOutput, LogJson) {
    const std::string json = logJson(logSessions(), logNames, dec16Utc, dec16 + 5 * hour + 1800);
    EXPECT_EQ(
        json,
        R"([{"session":"0b0b0b0b","name":"000000000000000b","project":"Night shift","start":"2026-12-15T17:00:00-05:00",)"
        R"("end":"2026-12-15T21:00:00-05:00","seconds":7200,"running":false,"cut":false,"mended":false},)"
        R"({"session":"01010101","name":"0000000000000001","project":"Client support","start":"2026-12-16T10:10:00+01:00",)"
        R"("end":"2026-12-16T11:20:00+01:00","seconds":4200,"running":false,"cut":false,"mended":false},)"
        R"({"session":"0c0c0c0c","name":"000000000000000c","project":"Support","start":"2026-12-16T12:00:00+01:00",)"
        R"("end":"2026-12-16T12:30:00+01:00","seconds":600,"running":false,"cut":true,"mended":false},)"
        R"({"session":"0d0d0d0d1","name":"000000000000000d","project":"Caf)"
        "\xC3\xA9"
        R"(","start":"2026-12-16T13:00:00+01:00",)"
        R"("end":"2026-12-16T13:06:00+01:00","seconds":360,"running":false,"cut":false,"mended":true},)"
        R"({"session":"0e0e0e0e","name":"000000000000000e","project":"Both","start":"2026-12-16T14:00:00+01:00",)"
        R"("end":"2026-12-16T14:01:00+01:00","seconds":60,"running":false,"cut":true,"mended":true},)"
        R"({"session":"0f0f0f0f","name":"000000000000000f","project":"Writing","start":"2026-12-16T15:00:00+01:00",)"
        R"("end":null,"seconds":1800,"running":true,"cut":false,"mended":false}])"
        "\n");
    EXPECT_TRUE(isJsonLine(json));
    EXPECT_EQ(logJson({}, {}, dec16Utc, dec16), "[]\n");
    // With sessions given but none inside the period, the result is the same empty array as for no
    // sessions, so a reader of the JSON has one form to handle.
    EXPECT_EQ(logJson(logSessions(), logNames, {dec16 + 20 * hour, dec16 + 21 * hour}, dec16), "[]\n");
}

} // namespace
} // namespace orvanta
