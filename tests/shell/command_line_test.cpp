// The command line as typed: the command, its arguments and options, the help and the version, and
// what is left to Qt.

#include "shell/command_line.h"
#include "shell/command_values.h"
#include "shell/moments.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <random>

namespace orvanta {
namespace {

// The words as the entry makes them of the program's arguments.
QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    // argumentText is used instead of a plain UTF-8 conversion so that rows such as "P\xe9" keep
    // their bytes.
    for (const char* word : list) out.append(argumentText(word));
    return out;
}

// The defaults are what a command leaves untouched. Rows fill the fields by position, so a row
// that sets helpOf has to spell out all the fields before it, and a new field belongs at the end
// to keep the rows valid.
struct Accepted {
    // An initializer_list only refers to its words. They live as long as the table when a row is
    // written directly in it, but an Accepted returned from a helper function would point at words
    // that are gone.
    std::initializer_list<const char*> line;
    Verb verb;
    QStringList arguments = {};
    // The default also holds for commands without a --format option, such as start.
    const char* format = "text";
    bool follow = false;
    bool launch = false;
    const char* from = "";
    const char* to = "";
    const char* by = "project";
    Verb helpOf = Verb::None;
};

// Help wins over other trouble in the same line: "add --help" does not complain about the missing
// title, and "status --bogus --help" gives the help of status. A line that holds nothing but Qt's
// options stays Verb::None, and the value after "-platform" is not mistaken for an unknown
// command.
TEST(CommandLine, WhatIsAccepted) {
    // One dash works like two for long names, as "-format json" and "-follow" show. After "--"
    // each word is an argument, so "start -- --help" names a title "--help". A negative number and
    // a lone "-" count as arguments even without "--". A repeated --launch is harmless, unlike a
    // repeated option that takes a value.
    const Accepted cases[] = {
        {{}, Verb::None},
        {{"-platform", "offscreen"}, Verb::None}, // Qt's options
        {{"-session", "1234"}, Verb::None},
        {{"--style=fusion"}, Verb::None},
        {{"--help"}, Verb::Help},
        {{"-h"}, Verb::Help},
        {{"help"}, Verb::Help},
        {{"help", "status"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Status},
        {{"--help", "toggle-window"},
         Verb::Help,
         {},
         "text",
         false,
         false,
         "",
         "",
         "project",
         Verb::ToggleWindow},
        {{"status", "--help"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Status},
        {{"report", "-h"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Report},
        {{"add", "--help"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Add}, // no TITLE
                                                                                                 // needed
        {{"help", "--help"}, Verb::Help},
        {{"help", "-h"}, Verb::Help},
        {{"--help", "--help"}, Verb::Help},
        {{"help", "log", "--help"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Log},
        {{"status", "--bogus", "--help"},
         Verb::Help,
         {},
         "text",
         false,
         false,
         "",
         "",
         "project",
         Verb::Status},
        {{"status", "-help"}, Verb::Help, {}, "text", false, false, "", "", "project", Verb::Status},
        {{"--version"}, Verb::Version},
        {{"start"}, Verb::Start},
        {{"start", "Client support"}, Verb::Start, {"Client support"}},
        {{"start", "Caf\xc3\xa9", "--launch"},
         Verb::Start,
         {QString::fromUtf8("Caf\xc3\xa9")},
         "text",
         false,
         true},
        {{"start", "--", "-minus"}, Verb::Start, {"-minus"}},
        {{"start", "P\xe9"}, Verb::Start, {argumentText("P\xe9")}}, // not UTF-8: the bytes kept
        {{"add", "caf\xe9", "90"}, Verb::Add, {argumentText("caf\xe9"), "90"}},
        {{"start", "--launch", "--launch"}, Verb::Start, {}, "text", false, true},
        {{"stop"}, Verb::Stop},
        {{"stop", "--launch"}, Verb::Stop, {}, "text", false, true},
        {{"toggle"}, Verb::Toggle},
        {{"add", "New"}, Verb::Add, {"New"}},
        {{"add", "New", "1:30"}, Verb::Add, {"New", "1:30"}},
        {{"add", "--launch", "--", "-x", "90"}, Verb::Add, {"-x", "90"}, "text", false, true},
        // A negative number is no option: an estimate the new-project dialog takes as well, or a title.
        {{"add", "x", "-5"}, Verb::Add, {"x", "-5"}},
        {{"add", "x", "-1:30", "--launch"}, Verb::Add, {"x", "-1:30"}, "text", false, true},
        {{"start", "-5"}, Verb::Start, {"-5"}},
        {{"start", "-"}, Verb::Start, {"-"}},
        {{"start", "--", "--help"}, Verb::Start, {"--help"}},
        {{"show"}, Verb::Show},
        {{"hide"}, Verb::Hide},
        {{"toggle-window"}, Verb::ToggleWindow},
        {{"quit"}, Verb::Quit},
        {{"status"}, Verb::Status},
        {{"status", "--format", "waybar", "--follow"}, Verb::Status, {}, "waybar", true},
        {{"status", "--format=json"}, Verb::Status, {}, "json"},
        {{"status", "-format", "json", "-follow"}, Verb::Status, {}, "json", true},
        {{"projects", "--format", "json"}, Verb::Projects, {}, "json"},
        {{"report"}, Verb::Report},
        {{"report", "--from", "2026-12-01", "--to", "today", "--by", "week", "--format", "csv"},
         Verb::Report,
         {},
         "csv",
         false,
         false,
         "2026-12-01",
         "today",
         "week"},
        {{"report", "--by=month", "--format", "json"},
         Verb::Report,
         {},
         "json",
         false,
         false,
         "",
         "",
         "month"},
        {{"log", "--to", "yesterday"}, Verb::Log, {}, "text", false, false, "", "yesterday"},
        {{"log", "--from", "2026-12-01", "--format", "csv"},
         Verb::Log,
         {},
         "csv",
         false,
         false,
         "2026-12-01"},
    };
    for (const Accepted& c : cases) {
        const QStringList line = words(c.line);
        SCOPED_TRACE(line.join(' ').toStdString());
        CommandLine parsed;
        // Ends the whole test at the first line that is refused, because parsed would still hold
        // its defaults and the checks below would only report misleading differences.
        ASSERT_NO_THROW(parsed = parseCommandLine(line));
        EXPECT_EQ(parsed.verb, c.verb);
        // Checked for each row, so a command other than help must leave it at Verb::None.
        EXPECT_EQ(parsed.helpOf, c.helpOf);
        EXPECT_EQ(parsed.arguments, c.arguments);
        EXPECT_EQ(parsed.format, QString::fromLatin1(c.format));
        EXPECT_EQ(parsed.follow, c.follow);
        EXPECT_EQ(parsed.launch, c.launch);
        // The days stay as typed: "today" is checked as a word here, not as the date it stands
        // for.
        EXPECT_EQ(parsed.days.from, QString::fromLatin1(c.from));
        EXPECT_EQ(parsed.days.to, QString::fromLatin1(c.to));
        EXPECT_EQ(parsed.by, QString::fromLatin1(c.by));
    }
}

struct Refused {
    std::initializer_list<const char*> line;
    const char* message; // the whole message, or nullptr when only its beginning is checked
    // A row whose message is nullptr has to set this, because the empty default is the beginning
    // of any text and the check would then pass for each message.
    const char* begins = "";
};

// Every message is one line, "orvanta COMMAND: what is wrong", or "orvanta: ..." before a command is
// known; all of them end the command with exit code 2.
TEST(CommandLine, WhatIsAUsageError) {
    // The part before the colon shows how far reading got: "help frobnicate" fails inside the
    // command help, while "--help frobnicate" has no command yet. Commands and formats are
    // case-sensitive, as "Start" and "JSON" show. A value option given twice is refused even when
    // both values agree, as in "--to today --to=today", and an empty value counts as a missing
    // one. A missing title and an empty title get different messages. The year 2999 keeps the
    // future rows in the future.
    const Refused cases[] = {
        {{"frobnicate"}, "orvanta: unknown command 'frobnicate' (orvanta --help lists the commands)"},
        {{"Start"}, nullptr, "orvanta: unknown command 'Start'"},
        {{"help", "frobnicate"},
         "orvanta help: unknown command 'frobnicate' (orvanta --help lists the commands)"},
        {{"--help", "frobnicate"},
         "orvanta: unknown command 'frobnicate' (orvanta --help lists the commands)"},
        {{"help", "start", "stop"}, "orvanta help: unexpected argument 'stop'"},
        {{"--version", "status"}, "orvanta: --version takes nothing more"},
        {{"add"}, "orvanta add: TITLE is missing"},
        {{"add", "", "90"}, "orvanta add: a project needs a title"},
        {{"add", "a", "b", "c"}, "orvanta add: unexpected argument 'c'"},
        {{"add", "x", "-5", "-6"}, "orvanta add: unexpected argument '-6'"},
        {{"add", "a\nb"}, "orvanta add: a title cannot contain a CR, LF, NUL or byte 26"},
        {{"add", "a\r", "90"}, "orvanta add: a title cannot contain a CR, LF, NUL or byte 26"},
        {{"start", "\x1a"}, "orvanta start: a title cannot contain a CR, LF, NUL or byte 26"},
        {{"start", "a\n", "--launch"}, "orvanta start: a title cannot contain a CR, LF, NUL or byte 26"},
        {{"start", "a", "b"}, "orvanta start: unexpected argument 'b'"},
        {{"stop", "now"}, "orvanta stop: unexpected argument 'now'"},
        // A title that looks like an option goes after --.
        {{"start", "-minus"},
         "orvanta start: unknown option '-minus' (a title that begins with '-' goes after '--')"},
        {{"add", "x", "--bogus=1"},
         "orvanta add: unknown option '--bogus' (a title that begins with '-' goes after '--')"},
        {{"status", "--bogus"},
         "orvanta status: unknown option '--bogus' (orvanta status --help lists its options)"},
        {{"log", "--by", "day"}, "orvanta log: unknown option '--by' (orvanta log --help lists its options)"},
        {{"quit", "--launch"},
         "orvanta quit: unknown option '--launch' (orvanta quit --help lists its options)"},
        {{"status", "--launch"}, nullptr, "orvanta status: unknown option '--launch'"},
        {{"projects", "--follow"}, nullptr, "orvanta projects: unknown option '--follow'"},
        {{"start", "--format", "json"}, nullptr, "orvanta start: unknown option '--format'"},
        {{"report", "--follow"}, nullptr, "orvanta report: unknown option '--follow'"},
        {{"status", "--follow=yes"}, "orvanta status: --follow takes no value"},
        {{"status", "--format"}, "orvanta status: --format needs a format (text, json or waybar)"},
        {{"projects", "--format="}, "orvanta projects: --format needs a format (text or json)"},
        {{"status", "--format", "csv"}, "orvanta status: --format must be text, json or waybar, not 'csv'"},
        {{"projects", "--format", "waybar"}, "orvanta projects: --format must be text or json, not 'waybar'"},
        {{"report", "--format", "waybar"},
         "orvanta report: --format must be text, csv or json, not 'waybar'"},
        {{"log", "--format", "JSON"}, "orvanta log: --format must be text, csv or json, not 'JSON'"},
        {{"status", "--format", "json", "--format", "text"},
         "orvanta status: --format is given more than once"},
        {{"report", "--from", "today", "--from", "yesterday"},
         "orvanta report: --from is given more than once"},
        {{"log", "--to", "today", "--to=today"}, "orvanta log: --to is given more than once"},
        {{"report", "--from", ""}, "orvanta report: --from needs a date"},
        {{"log", "--from="}, "orvanta log: --from needs a date"},
        {{"log", "--to", ""}, "orvanta log: --to needs a date"},
        {{"report", "--from"}, "orvanta report: --from needs a date"},
        {{"report", "--by"}, "orvanta report: --by needs a period (project, day, week or month)"},
        {{"report", "--by", "year"}, "orvanta report: --by must be project, day, week or month, not 'year'"},
        // The days as the options name them (the running copy names them as a call's arguments).
        {{"log", "--from", "2026-02-30"},
         "orvanta log: --from '2026-02-30' is not a date: 2026-02 has days 01 to 28"},
        {{"report", "--to", "tomorrow"},
         "orvanta report: --to 'tomorrow' is not a date (YYYY-MM-DD, today, yesterday, a weekday, this-week, "
         "last-week, this-month, last-month, YYYY-Www or YYYY-MM)"},
        {{"report", "--from", "2026-12-10", "--to", "2026-12-01"},
         "orvanta report: --from 2026-12-10 comes after --to 2026-12-01"},
        {{"log", "--from", "1900-01-01", "--to", "2026-12-31"},
         "orvanta log: a range of more than 100 years is not reported"},
        // A moment: one still to come is no start or stop that happened.
        {{"stop", "--at", "2999-01-01 10:00"}, "orvanta stop: --at '2999-01-01 10:00' lies in the future"},
        {{"start", "A", "--at=2999-01-01T10:00:00+01:00"},
         "orvanta start: --at '2999-01-01T10:00:00+01:00' lies in the future"},
        {{"continue", "--at", "2999-01-01 10:00"},
         "orvanta continue: --at '2999-01-01 10:00' lies in the future"},
        {{"start", "--at"}, "orvanta start: --at needs a moment"},
        {{"stop", "--at="}, "orvanta stop: --at needs a moment"},
        {{"stop", "--at", "soon"}, nullptr, "orvanta stop: "},
        {{"start", "--at", "2020-12-01 10:00", "--at", "2020-12-01 11:00"},
         "orvanta start: --at is given more than once"},
        {{"toggle", "--at", "2020-12-01 10:00"}, nullptr, "orvanta toggle: unknown option '--at'"},
        {{"continue", "A"}, "orvanta continue: unexpected argument 'A'"},
        // The mends: their arguments, and their moments read before anything else is.
        {{"track", "Client", "2026-12-01 09:00"}, "orvanta track: TO is missing"},
        {{"track", "", "2026-12-01 09:00", "2026-12-01 10:00"}, "orvanta track: a project needs a title"},
        {{"track", "Client", "2026-12-01 10:00", "2026-12-01 09:00"},
         "orvanta track: The end of a session must come after its start."},
        {{"track", "Client", "2026-12-01 09:00", "2026-12-01 09:00"},
         "orvanta track: The end of a session must come after its start."},
        {{"track", "Client", "2999-12-01 09:00", "2999-12-01 10:00"},
         "orvanta track: A session cannot lie in the future."},
        {{"track", "Client", "soon", "2026-12-01 09:00"}, nullptr, "orvanta track: "},
        {{"edit"}, "orvanta edit: SESSION is missing"},
        {{"edit", "0123abcd"}, "orvanta edit: nothing to change (give --start, --end or --project)"},
        {{"edit", "0123abcd", "--start"}, "orvanta edit: --start needs a moment"},
        {{"edit", "0123abcd", "--project="}, "orvanta edit: --project needs a title"},
        {{"edit", "0123abcd", "--project", "a\nb"},
         "orvanta edit: a title cannot contain a CR, LF, NUL or byte 26"},
        {{"edit", "0123abcd", "--end", "2026-12-01 09:00", "--start", "2026-12-01 09:30"},
         "orvanta edit: The end of a session must come after its start."},
        {{"edit", "0123abcd", "--at", "2026-12-01 09:00"}, nullptr, "orvanta edit: unknown option '--at'"},
        {{"delete"}, "orvanta delete: SESSION is missing"},
        {{"delete", "0123abcd", "4567"}, "orvanta delete: unexpected argument '4567'"},
        {{"delete", "0123abcd", "--start", "2026-12-01 09:00"},
         nullptr,
         "orvanta delete: unknown option '--start'"},
    };
    for (const Refused& c : cases) {
        const QStringList line = words(c.line);
        SCOPED_TRACE(line.join(' ').toStdString());
        try {
            parseCommandLine(line);
            // Reached only when the line was parsed without an error, so a line accepted by
            // mistake fails here instead of passing silently.
            ADD_FAILURE() << "accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Usage);
            // Pins the number behind the enumerator as well, so reordering CommandFailure cannot
            // change it unnoticed.
            EXPECT_EQ(static_cast<int>(e.failure()), 2);
            // Messages that are long or repeat a wording checked in full elsewhere are compared by
            // their beginning: rfind with position 0 looks at the start only and gives 0 on a
            // match.
            if (c.message)
                EXPECT_STREQ(e.what(), c.message);
            else
                EXPECT_EQ(std::string(e.what()).rfind(c.begins, 0), 0u) << e.what();
            // Matters for input that holds a line feed itself, such as the title "a\nb", which the
            // message must not echo.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

// The command line reads the moment once and sends it in the exact form, so that the running copy takes
// the same second.
TEST(CommandLine, MomentIsSentAsTheSecondItNames) {
    // Taken once, so that the readings of a moment compared below start from the same current
    // time.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // start sends its title first, as an empty text when none was typed, so the moment keeps the
    // second place. stop and continue have no title and send the moment alone.
    const struct {
        std::initializer_list<const char*> line;
        const char* moment;
        QStringList before; // what is sent before the moment
    } cases[] = {
        {{"start", "--at", "2020-12-01 09:30"}, "2020-12-01 09:30", {""}},
        {{"start", "A", "--at=2020-12-01T09:30:00+01:00"}, "2020-12-01T09:30:00+01:00", {"A"}},
        {{"start", "--at", "2020-12-01 09:30", "--launch", "--", "-x"}, "2020-12-01 09:30", {"-x"}},
        {{"stop", "-at", "2020-12-01 09:30"}, "2020-12-01 09:30", {}},
        {{"continue", "--at", "2020-12-01 09:30"}, "2020-12-01 09:30", {}},
    };
    for (const auto& c : cases) {
        const QStringList line = words(c.line);
        SCOPED_TRACE(line.join(' ').toStdString());
        CommandLine parsed;
        ASSERT_NO_THROW(parsed = parseCommandLine(line));
        // The expected text is built with the same functions the program offers, so the rows need
        // not spell out the exact form.
        const QString sent = momentText(momentOf(QLatin1String(c.moment), now));
        EXPECT_EQ(parsed.at, sent);
        // The row is const and appending changes the list, so a copy takes the moment.
        EXPECT_EQ(callArguments(parsed), QStringList(c.before) << sent);
        // Closes the circle: reading the sent text again must give the same second as reading what
        // was typed.
        EXPECT_EQ(momentOf(sent, now), momentOf(QLatin1String(c.moment), now));
    }
}

// A mend's moments are read on the command line and sent in their exact form, which the running copy
// reads as the same second; what is not given is sent empty.
TEST(CommandLine, MendsSendTheirMomentsExactly) {
    // The date is written out in full, so the 0 passed as the current time is expected to make no
    // difference to the result.
    const QString nine = momentText(momentOf(QStringLiteral("2026-12-01 09:00"), 0));
    const QString ten = momentText(momentOf(QStringLiteral("2026-12-01 10:00"), 0));
    // A named object is needed because the row below stores only the pointer from constData, which
    // is valid as long as this array lives unchanged.
    const QByteArray nineExactly = nine.toUtf8(); // as typed: the form the command line sends
    // edit sends four places in a fixed order, session, start, end and project, whatever the order
    // of the options: "--project Design --start ..." still puts the start second and leaves the
    // third empty. delete sends the session alone; its --format does not travel with the call.
    const struct {
        std::initializer_list<const char*> line;
        QStringList sent;
    } cases[] = {
        {{"track", "Client", "2026-12-01 09:00", "2026-12-01 10:00"}, {"Client", nine, ten}},
        {{"track", "--", "-draft", "2026-12-01 09:00", "2026-12-01 10:00"}, {"-draft", nine, ten}},
        {{"edit", "0123abcd", "--end=2026-12-01 10:00"}, {"0123abcd", "", ten, ""}},
        {{"edit", "0123abcd", "--project", "Design", "--start", "2026-12-01 09:00"},
         {"0123abcd", nine, "", "Design"}},
        {{"edit", "0123", "--start", nineExactly.constData(), "--end", "2026-12-01 10:00"},
         {"0123", nine, ten, ""}},
        {{"delete", "0123abcd", "--format", "json"}, {"0123abcd"}},
    };
    for (const auto& c : cases) {
        const QStringList line = words(c.line);
        SCOPED_TRACE(line.join(' ').toStdString());
        EXPECT_EQ(callArguments(parseCommandLine(line)), c.sent);
    }
}

// Arguments are bytes to the system but QString to the program, so the conversion must give back
// exactly what came in, including text that is not UTF-8.
TEST(CommandLine, ArgumentsKeepTheirBytes) {
    struct Case {
        std::string bytes;
        bool text; // valid UTF-8
    };
    // Strict UTF-8 matters for the way back. A stray byte 0xE9 is kept as the surrogate U+DCE9,
    // whose own three-byte form is ED B3 A9. If those three bytes were read as that surrogate,
    // they would come back as the single byte 0xE9, so they have to be kept one by one.
    const Case cases[] = {
        {"", true},
        {"Client support", true},
        {"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"P\xe9", false},            // Windows-1252
        {"\xc3", false},             // cut short
        {"\xe2\x82", false},         // cut short
        {"\xc0\xaf", false},         // overlong
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xed\xb3\xa9", false},     // the surrogate that holds a kept byte 0xE9
        {"\xf4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xff\xfe\x80 ok \xc3\xa9", false},
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        // PrintToString escapes bytes that cannot be printed, so a failing row stays readable in
        // the output.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const QString text = argumentText(c.bytes);
        EXPECT_EQ(argumentBytes(text), c.bytes);
        EXPECT_EQ(isText(text), c.text);
        // Only valid text can be compared with Qt's own reading, because fromUtf8 puts replacement
        // characters in the place of bytes it cannot read.
        if (c.text) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
        }
    }
    // Every pair of bytes, and random strings of bytes.
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            // Covers 256 * 256 = 65536 pairs, and ASSERT stops at the first bad one instead of
            // reporting thousands.
            ASSERT_EQ(argumentBytes(argumentText(bytes)), bytes) << first << " " << second;
        }
    // The fixed seed gives the same strings on each run, so a failure can be repeated.
    std::mt19937 random(24);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 11, which includes the empty string.
        std::string bytes(random() % 12, '\0');
        // One byte in four is forced to 0x80 or above, and the others take any value. About five
        // bytes in eight are therefore high, which gives many broken and cut-off sequences.
        for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? 0x80 | random() % 0x80 : random());
        ASSERT_EQ(argumentBytes(argumentText(bytes)), bytes) << ::testing::PrintToString(bytes);
    }
    // Text from elsewhere (D-Bus, a JSON string) is its UTF-8; half a pair of surrogates is no text.
    EXPECT_EQ(argumentBytes(QString::fromUtf8("Caf\xc3\xa9")), "Caf\xc3\xa9");
    EXPECT_FALSE(isText(QString(QChar(0xD800))));
}

TEST(CommandLine, CommandsThatNeedARunningCopyTakeLaunchButQuit) {
    // The verb's name is printed on failure, since the loop gives no other hint which one went
    // wrong.
    for (const Verb verb : {Verb::Start, Verb::Stop, Verb::Toggle, Verb::Add, Verb::Show, Verb::Hide,
                            Verb::ToggleWindow, Verb::Continue})
        EXPECT_TRUE(acceptsLaunch(verb)) << verbName(verb).toStdString();
    // quit has no --launch: it needs a running copy, but it never starts one
    for (const Verb verb : {Verb::None, Verb::Help, Verb::Version, Verb::Quit, Verb::Status, Verb::Projects,
                            Verb::Report, Verb::Log})
        EXPECT_FALSE(acceptsLaunch(verb)) << verbName(verb).toStdString();
    // The only name here with a hyphen, so it cannot be made by lowering the enumerator's name.
    EXPECT_EQ(verbName(Verb::ToggleWindow), "toggle-window");
    // Verb::None takes the program's name, the same word that begins messages before a command is
    // known.
    EXPECT_EQ(verbName(Verb::None), "orvanta");
}

TEST(CommandLine, HelpNamesEveryCommandAndEachCommandsOptions) {
    // Verb::None asks for the general help with the list of commands; the other verbs give the
    // help of one command.
    const QString all = helpText(Verb::None);
    // The line break and two blanks before the name tie the match to a line of the list, not to a
    // mention in running text. The blank after it matters for "toggle", which would otherwise be
    // found in "toggle-window".
    for (const char* name : {"start", "stop", "toggle", "add", "show", "hide", "toggle-window", "quit",
                             "status", "projects", "report", "log", "continue"})
        EXPECT_TRUE(all.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(name)))) << name;
    EXPECT_TRUE(all.endsWith('\n'));
    // The closing line break pins the whole usage line, so an option added to status, or a changed
    // order, has to be carried over here.
    EXPECT_TRUE(
        helpText(Verb::Status).startsWith("Usage: orvanta status [--format text|json|waybar] [--follow]\n"));
    EXPECT_TRUE(helpText(Verb::Log).contains("DATE is YYYY-MM-DD"));
    EXPECT_TRUE(helpText(Verb::Start).contains("--launch"));
    EXPECT_TRUE(helpText(Verb::Add).contains("orvanta add -- -draft"));
    // Matches the parser, which refuses "quit --launch" as an unknown option; help and parser have
    // to change together.
    EXPECT_FALSE(helpText(Verb::Quit).contains("--launch"));
    EXPECT_TRUE(helpText(Verb::Start).startsWith("Usage: orvanta start [TITLE] [--at MOMENT] [--launch]\n"));
    for (const Verb verb : {Verb::Start, Verb::Stop, Verb::Continue})
        EXPECT_TRUE(helpText(verb).contains("MOMENT is HH:MM (today)")) << verbName(verb).toStdString();
    // toggle refuses --at, so its help must not explain how a moment is written.
    EXPECT_FALSE(helpText(Verb::Toggle).contains("MOMENT"));
}

} // namespace
} // namespace orvanta
