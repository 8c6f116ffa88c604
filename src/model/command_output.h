#pragma once
// What the command line prints: the status of the running session, the project list, the report of
// hours and the log of sessions, as plain text for people and as JSON (and CSV) for other programs.
// Titles come out as UTF-8 by the title rule; every text ends in LF (CSV in CR LF). The text forms are for
// people and keep one record a line: a title's control characters are shown escaped there (titleAsText).

#include "model/journal.h"
#include "model/project.h"
#include "model/report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The state a status line shows.
struct ProgramStatus {
    bool running = false;
    std::string project;       // the running project's title (bytes); empty when nothing runs
    std::int32_t seconds = 0;  // the running session's seconds so far
    std::int32_t used = 0;     // the project's time used, the session so far included
    std::int32_t estimate = 0; // the project's estimate; below 1: none

    friend bool operator==(const ProgramStatus&, const ProgramStatus&) = default;
};

// The share of the estimate used, in whole percent rounded down; none without an estimate or a session.
std::optional<std::int64_t> estimateShare(const ProgramStatus& status);

// A title as the text forms show it: UTF-8 by the title rule, with its control characters escaped, so
// that it stays on its line and sends the terminal no command: LF, TAB and CR as \n, \t and \r, every
// other of U+0000-U+001F, U+007F (DEL) and U+0080-U+009F (C1) as \x and the two lowercase hexadecimal
// digits of its code ("\x1b" for ESC). A backslash stays as it is, so the text form cannot tell a title
// "a\n" from one with a line end; the JSON and CSV forms keep every title exactly.
std::string titleAsText(std::string_view bytes);

// A JSON string literal of UTF-8 text: quoted, with `"`, `\` and control characters escaped.
std::string jsonString(std::string_view utf8);

// Whether a copy of Orvanta runs. A status read from the files at rest, or heard after the copy ended,
// is of none (Stopped): nothing runs then either, and only the waybar form tells the two apart.
enum class CopyState { Running, Stopped };

// One line:
//   text    "Client support 0:12:34 (45% of 10:00:00)", without an estimate "Client support 0:12:34";
//           "Nothing is running" when nothing runs.
//   json    {"running":true,"project":"Client support","seconds":754,"used":16200,"estimate":36000,
//           "percentage":45}; "project" and "percentage" are null when there is none.
//   waybar  {"text":"Client support 0:12","alt":"running","tooltip":"Client support: 0:12:34 this session,
//           4:30:00 used of 10:00:00 (45%)","class":"running","percentage":45}; nothing running:
//           {"text":"Idle","alt":"idle","tooltip":"Nothing is running","class":"idle","percentage":0};
//           no copy running: {"text":"Off","alt":"stopped","tooltip":"Orvanta is not running",
//           "class":"stopped","percentage":0}. `alt` and `class` are the same word, for the panel's icons
//           and its style sheet.
std::string statusText(const ProgramStatus& status);
std::string statusJson(const ProgramStatus& status);
std::string statusWaybar(const ProgramStatus& status, CopyState copy = CopyState::Running);

// The project table, `runningRow` the running session's row (-1: none), its `used` with the session so
// far. text: one line per project, "Client support: used 4:30:00 of 10:00:00 (45%) in 12 sessions", the
// running one after "(Active) "; json: an array of {"title","estimate","used","sessions","percentage",
// "running"}.
std::string projectsText(const Projects& projects, int runningRow);
std::string projectsJson(const Projects& projects, int runningRow);

// The report's rows (see report.h) over the days `from` to `to` ("2026-12-01", both included), `by` what
// each row's label names.
//   text  one line per row: the label (not for ReportBy::Project), the hours as h:mm:ss, the decimal hours
//         and the title, in aligned columns. By project, a line "Total" with the sums follows. By day, week
//         or month, each period's rows are followed by a line "Subtotal" with their sums and a blank line,
//         and the last period by a line "Total";
//   csv   a header "Project,Seconds,Hours" ("Day,Project,Seconds,Hours", "Week,...", "Month,...") and one
//         record per row, each line ending in CR LF;
//   json  {"from":"2026-12-01","to":"2026-12-15","by":"day","rows":[{"day":"2026-12-14","project":"Client
//         support","seconds":16200,"hours":4.50}],"total":16200,"periods":[{"day":"2026-12-14",
//         "seconds":16200,"hours":4.50}]}; rows by project have no label member, and the report by
//         project no "periods" (its one period is the total).
std::string reportText(const std::vector<ReportRow>& rows, ReportBy by);
std::string reportCsv(const std::vector<ReportRow>& rows, ReportBy by);
std::string reportJson(const std::vector<ReportRow>& rows, ReportBy by, std::string_view from,
                       std::string_view to);

// The sessions of `period` in the order given (sessions outside it are left out), `names` their short
// names (session_names.h) in the same order, seconds counted within the period, a running session's up
// to `now`.
//   text  "5f0c2a9e  2026-12-16 10:10:00  2026-12-16 11:20:00   1:10:00  Client support": the short name
//         (padded to the longest shown), the local times by each session's own offset, "running" for a
//         running session's end, the seconds within the period as h:mm:ss, and the title with
//         " (cut off)" or " (mended)" after it;
//   json  an array of {"session","name","project","start","end","seconds","running","cut","mended"}:
//         "session" the short name, "name" the whole name the journal keeps, the start and end as
//         "2026-12-16T10:10:00+01:00" (end null while running).
// The CSV form is sessionsCsv (history_export.h).
std::string logText(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                    const Period& period, std::int64_t now);
std::string logJson(const std::vector<Session>& sessions, const std::vector<std::string>& names,
                    const Period& period, std::int64_t now);

} // namespace orvanta
