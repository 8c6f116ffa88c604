/*
 * Turns the program's status, project totals, report rows and journal sessions into finished
 * output: text for reading, JSON, a waybar object and CSV. Each function builds its whole result
 * from its arguments and keeps nothing between calls. Titles arrive as bytes and are made UTF-8
 * first; after that, text output escapes control characters, while JSON and CSV apply their own
 * quoting. The aligned tables go over their rows twice, first to measure the columns in characters
 * and then to write them.
 */
#include "model/command_output.h"

#include "model/history_export.h"
#include "model/title_text.h"

#include <algorithm>
#include <cstdio>

namespace orvanta {

namespace {

// How many characters of the title the waybar text shows before it is cut with an ellipsis.
constexpr std::size_t waybarTitleLength = 40;
// Three bytes but one character, added after the kept ones: a cut title is 41 characters long.
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

bool isContinuationByte(char c) {
    // In UTF-8 the bytes after a character's first have 10 as their top bits, so counting the
    // others counts characters: the two bytes C3 A9 are one.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number of characters of UTF-8 text.
std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !isContinuationByte(c); }));
}

// The title cut to its first `length` characters and an ellipsis when it is longer.
std::string shortTitle(const std::string& utf8, std::size_t length) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (isContinuationByte(utf8[i])) continue;
        // The cut falls just before the first byte of the next character, so none is split. A
        // title of exactly `length` characters never gets here and is returned whole.
        if (characters == length) return utf8.substr(0, i) + std::string(ellipsis);
        ++characters;
    }
    return utf8;
}

// The width is in characters, as a title's bytes would overcount its accented letters and shift
// the columns after it. Longer text is returned uncut.
std::string padRight(std::string text, std::size_t width) {
    const std::size_t length = characterCount(text);
    if (length < width) text.append(width - length, ' ');
    return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t length = characterCount(text);
    return length < width ? std::string(width - length, ' ') + text : text;
}

// used × 100 / estimate rounded down, as percentUsed (time_texts.h) counts it.
std::int64_t share(std::int64_t used, std::int64_t estimate) {
    const std::int64_t product = used * 100;
    std::int64_t quotient = product / estimate;
    // Integer division drops the fraction toward zero: -5 of 1000 makes -500 / 1000 = 0 with a
    // remainder, which becomes -1 here. Testing only the product's sign relies on an estimate of
    // at least 1, which both callers check.
    if (product % estimate != 0 && product < 0) --quotient; // round toward minus infinity
    return quotient;
}

std::optional<std::int64_t> projectShare(const projectDef& project) {
    // Without an estimate there is no percentage, which is not the same as 0 percent: the text
    // leaves it out and the JSON says null. This also keeps zero from the division.
    if (project.allocated < 1) return std::nullopt;
    return share(project.used, project.allocated);
}

// "\x" and the two hexadecimal digits of a code below 256.
void appendHexEscape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    // The shift binds tighter than the mask, so this is the upper digit: 0x1B writes 1 and then b.
    out += hex[code >> 4 & 15];
    out += hex[code & 15];
}

std::string jsonTitle(std::string_view bytes) {
    // The conversion has to come first, since jsonString copies bytes from 0x80 up as they are.
    return jsonString(titleAsUtf8(bytes));
}

std::string jsonBool(bool value) {
    return value ? "true" : "false";
}

std::string jsonNumber(std::optional<std::int64_t> value) {
    return value ? std::to_string(*value) : "null";
}

// Used for the CSV's first column. Grouping by project has no such column, so it falls through to
// the empty text.
std::string_view labelHeader(ReportBy by) {
    switch (by) {
    case ReportBy::Day:
        return "Day";
    case ReportBy::Week:
        return "Week";
    case ReportBy::Month:
        return "Month";
    case ReportBy::Project:
        break;
    }
    return "";
}

// The line under each period's rows in the text report.
constexpr std::string_view subtotalLabel = "Subtotal";

// Session `i`'s short name; empty where `names` has none.
std::string_view nameOf(const std::vector<std::string>& names, std::size_t i) {
    // The view points into `names`, which must outlive it.
    return i < names.size() ? std::string_view(names[i]) : std::string_view();
}

// Row `i` is the running row; -1 or a row beyond the table is none.
bool isRunningRow(std::size_t i, int runningRow) {
    return runningRow >= 0 && static_cast<std::size_t>(runningRow) == i;
}

} // namespace

// Keeps a title on one line and free of control codes: an escape character, 0x1B, is written as
// \x1b. For U+0080 to U+009F the index steps over the second byte, so C2 85 becomes a single \x85.
std::string titleAsText(std::string_view bytes) {
    const std::string utf8 = titleAsUtf8(bytes);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            appendHexEscape(out, c);
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // U+0080 to U+009F, two bytes in UTF-8 (the text is valid UTF-8: the second is 0x80 or more).
            appendHexEscape(out, static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::int64_t> estimateShare(const ProgramStatus& status) {
    // The result can pass 100: 5400 seconds used of 3600 give 150.
    if (!status.running || status.estimate < 1) return std::nullopt;
    return share(status.used, status.estimate);
}

// Expects UTF-8 and adds the surrounding quotes itself, so callers must pass plain text, not text
// already escaped for JSON.
std::string jsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative there,
            // and parts of ordinary letters would be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                // Room for the six characters of the escape and the closing null.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string statusText(const ProgramStatus& status) {
    if (!status.running) return "Nothing is running\n";
    // The time is this session's, while the percentage counts all the time used on the project, so
    // the one can't be worked out from the other.
    std::string line = titleAsText(status.project) + " " + hoursMinutesSeconds(status.seconds);
    if (const auto percent = estimateShare(status))
        line += " (" + std::to_string(*percent) + "% of " + hoursMinutesSeconds(status.estimate) + ")";
    return line + "\n";
}

// The idle object has the same keys as the running one, so a reader need not test whether a key is
// there.
std::string statusJson(const ProgramStatus& status) {
    if (!status.running)
        return R"({"running":false,"project":null,"seconds":0,"used":0,"estimate":0,"percentage":null})"
               "\n";
    return R"({"running":true,"project":)" + jsonTitle(status.project) + R"(,"seconds":)" +
           std::to_string(status.seconds) + R"(,"used":)" + std::to_string(status.used) + R"(,"estimate":)" +
           std::to_string(status.estimate) + R"(,"percentage":)" + jsonNumber(estimateShare(status)) + "}\n";
}

std::string statusWaybar(const ProgramStatus& status, CopyState copy) {
    // Checked before the status, which is not looked at when the program is stopped.
    if (copy == CopyState::Stopped)
        return R"({"text":"Off","alt":"stopped","tooltip":"Orvanta is not running","class":"stopped",)"
               R"("percentage":0})"
               "\n";
    if (!status.running)
        return R"({"text":"Idle","alt":"idle","tooltip":"Nothing is running","class":"idle","percentage":0})"
               "\n";
    // Only made UTF-8 here, not escaped by titleAsText: the joined texts go through jsonString
    // once below, which takes care of control characters. The tooltip keeps the full title that
    // the bar's text may cut.
    const std::string title = titleAsUtf8(status.project);
    const auto percent = estimateShare(status);
    std::string tooltip = title + ": " + hoursMinutesSeconds(status.seconds) + " this session, " +
                          hoursMinutesSeconds(status.used) + " used";
    if (percent)
        tooltip += " of " + hoursMinutesSeconds(status.estimate) + " (" + std::to_string(*percent) + "%)";
    return R"({"text":)" +
           jsonString(shortTitle(title, waybarTitleLength) + " " + hoursMinutes(status.seconds)) +
           R"(,"alt":"running","tooltip":)" + jsonString(tooltip) + R"(,"class":"running","percentage":)" +
           std::to_string(percent.value_or(0)) + "}\n";
}

// Projects come in the order given, one a line, and no projects give an empty text.
std::string projectsText(const Projects& projects, int runningRow) {
    std::string out;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const projectDef& p = projects[i];
        if (isRunningRow(i, runningRow)) out += "(Active) ";
        out += titleAsText(p.title) + ": used " + hoursMinutesSeconds(p.used);
        if (const auto percent = projectShare(p))
            out += " of " + hoursMinutesSeconds(p.allocated) + " (" + std::to_string(*percent) + "%)";
        out += " in " + std::to_string(p.sessions) + (p.sessions == 1 ? " session\n" : " sessions\n");
    }
    return out;
}

// The estimate is written even when it is 0; the percentage is then null. No projects give an
// empty array.
std::string projectsJson(const Projects& projects, int runningRow) {
    std::string out = "[";
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const projectDef& p = projects[i];
        const bool running = isRunningRow(i, runningRow);
        if (i > 0) out += ',';
        out += R"({"title":)" + jsonTitle(p.title) + R"(,"estimate":)" + std::to_string(p.allocated) +
               R"(,"used":)" + std::to_string(p.used) + R"(,"sessions":)" + std::to_string(p.sessions) +
               R"(,"percentage":)" + jsonNumber(projectShare(p)) + R"(,"running":)" + jsonBool(running) + "}";
    }
    return out + "]\n";
}

std::string reportText(const std::vector<ReportRow>& rows, ReportBy by) {
    // Reports without rows end here, so the code below can count on at least one.
    if (rows.empty()) return "No time was logged in this period.\n";
    const bool labelled = by != ReportBy::Project;
    std::int64_t total = 0;
    for (const ReportRow& row : rows) total += row.seconds;

    // The widths start from the closing lines, which share the columns with the rows: the total
    // can have more digits than any single row, and "Subtotal" may be longer than the labels.
    std::size_t labelWidth = characterCount(labelled ? subtotalLabel : "Total");
    std::size_t durationWidth = hoursMinutesSeconds(total).size();
    std::size_t decimalWidth = decimalHours(total).size();
    for (const ReportRow& row : rows) {
        labelWidth = std::max(labelWidth, characterCount(row.label));
        durationWidth = std::max(durationWidth, hoursMinutesSeconds(row.seconds).size());
        decimalWidth = std::max(decimalWidth, decimalHours(row.seconds).size());
    }
    const auto sums = [&](std::int64_t seconds) {
        return padLeft(hoursMinutesSeconds(seconds), durationWidth) + "  " +
               padLeft(decimalHours(seconds), decimalWidth);
    };
    const auto labelledLine = [&](std::string_view label, std::int64_t seconds) {
        return padRight(std::string(label), labelWidth) + "  " + sums(seconds);
    };

    // Without periods there is one block and its total. The title stands last in the line, so it
    // needs no padding and has no part in the widths.
    if (!labelled) {
        std::string out;
        for (const ReportRow& row : rows) out += sums(row.seconds) + "  " + titleAsText(row.title) + "\n";
        return out + sums(total) + "  Total\n";
    }
    // Each period's rows, its subtotal under them and a blank line; the total after the last.
    std::string out;
    // Carries on from period to period and never goes back. Rows of one label must therefore stand
    // together, in the order periodTotals gives the labels; a row that doesn't match the current
    // period stops the inner loop.
    std::size_t next = 0;
    for (const PeriodTotal& period : periodTotals(rows)) {
        for (; next < rows.size() && rows[next].label == period.label; ++next)
            out += labelledLine(rows[next].label, rows[next].seconds) + "  " + titleAsText(rows[next].title) +
                   "\n";
        out += labelledLine(subtotalLabel, period.seconds) + "\n\n";
    }
    return out + labelledLine("Total", total) + "\n";
}

// Lines end in CR LF, the usual line end of CSV. The header is written even without rows, and
// there are no totals, so each line after it is one row.
std::string reportCsv(const std::vector<ReportRow>& rows, ReportBy by) {
    const bool labelled = by != ReportBy::Project;
    std::string out;
    if (labelled) out += std::string(labelHeader(by)) + ",";
    out += "Project,Seconds,Hours\r\n";
    for (const ReportRow& row : rows) {
        if (labelled) out += csvField(row.label) + ",";
        out += csvField(titleAsUtf8(row.title)) + "," + std::to_string(row.seconds) + "," +
               decimalHours(row.seconds) + "\r\n";
    }
    return out;
}

std::string reportJson(const std::vector<ReportRow>& rows, ReportBy by, std::string_view from,
                       std::string_view to) {
    const bool labelled = by != ReportBy::Project;
    // The grouping's name is both the value of "by" and the key under which each row and period
    // carries its label.
    const std::string labelKey = jsonString(reportByName(by));
    std::int64_t total = 0;
    std::string out = R"({"from":)" + jsonString(from) + R"(,"to":)" + jsonString(to) + R"(,"by":)" +
                      jsonString(reportByName(by)) + R"(,"rows":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        total += row.seconds;
        if (i > 0) out += ',';
        out += '{';
        if (labelled) out += labelKey + ":" + jsonString(row.label) + ",";
        // The hours are written without quotes, so decimalHours must return text that is a valid
        // JSON number whatever the user's locale.
        out += R"("project":)" + jsonTitle(row.title) + R"(,"seconds":)" + std::to_string(row.seconds) +
               R"(,"hours":)" + decimalHours(row.seconds) + "}";
    }
    out += R"(],"total":)" + std::to_string(total);
    // Grouped by project, the object has no "periods" key at all. Without rows the object is still
    // complete, with an empty array and a total of 0.
    if (labelled) {
        out += R"(,"periods":[)";
        const std::vector<PeriodTotal> periods = periodTotals(rows);
        for (std::size_t i = 0; i < periods.size(); ++i) {
            if (i > 0) out += ',';
            out += '{' + labelKey + ":" + jsonString(periods[i].label) + R"(,"seconds":)" +
                   std::to_string(periods[i].seconds) + R"(,"hours":)" + decimalHours(periods[i].seconds) +
                   "}";
        }
        out += ']';
    }
    return out + "}\n";
}

std::string logText(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                    const Period& period, std::int64_t now) {
    // Keeps positions, not sessions, because names are matched to sessions by index: the second
    // pass must look up both with the original `i`, not with the place among the shown ones.
    std::vector<std::size_t> shown;
    std::size_t nameWidth = 0;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!sessionInPeriod(sessions[i], period, now)) continue;
        shown.push_back(i);
        nameWidth = std::max(nameWidth, characterCount(titleAsText(nameOf(names, i))));
    }
    if (shown.empty()) return "No sessions in this period.\n";
    std::string out;
    for (const std::size_t i : shown) {
        const Session& s = sessions[i];
        // Start and end are the session's own, but the seconds are only those within the period,
        // so the duration can be less than the two times suggest. "running" is filled to 19
        // characters to keep the durations after it in line.
        out += padRight(titleAsText(nameOf(names, i)), nameWidth) + "  " + localTimeText(s.start) + "  " +
               padRight(s.end ? localTimeText(*s.end) : "running", 19) + "  " +
               padLeft(hoursMinutesSeconds(secondsWithin(s, period, now)), 8) + "  " + titleAsText(s.title);
        // The marks come after the title, where they don't disturb the columns; a session can
        // carry both.
        if (s.cut) out += " (cut off)";
        if (s.mended) out += " (mended)";
        out += '\n';
    }
    return out;
}

std::string logJson(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                    const Period& period, std::int64_t now) {
    std::string out = "[";
    // The index can't decide about the comma: when the first session lies outside the period, the
    // first one written has an index above 0.
    bool first = true;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const Session& s = sessions[i];
        // The same test as in logText, so both forms list the same sessions.
        if (!sessionInPeriod(s, period, now)) continue;
        if (!first) out += ',';
        first = false;
        // The names go through the title rule as well: a journal line written by hand may hold any bytes.
        out += R"({"session":)" + jsonTitle(nameOf(names, i)) + R"(,"name":)" + jsonTitle(s.name) +
               R"(,"project":)" + jsonTitle(s.title) + R"(,"start":)" + jsonString(isoLocal(s.start)) +
               R"(,"end":)" + (s.end ? jsonString(isoLocal(*s.end)) : "null") + R"(,"seconds":)" +
               std::to_string(secondsWithin(s, period, now)) + R"(,"running":)" + jsonBool(!s.end) +
               R"(,"cut":)" + jsonBool(s.cut) + R"(,"mended":)" + jsonBool(s.mended) + "}";
    }
    return out + "]\n";
}

} // namespace orvanta
