#include "shell/command_line.h"

#include "shell/command_values.h"
#include "shell/journal_queries.h"
#include "shell/moments.h"

#include <QDate>
#include <QDateTime>

#include <map>
#include <optional>

namespace orvanta {

namespace {

// `text` in lines of at most 100 characters, broken at blanks, each ended by a line end.
QString wrapped(const QString& text) {
    constexpr qsizetype width = 100;
    QString lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return lines + line + QLatin1Char('\n');
}

// The values --by takes.
const QStringList& periods() {
    static const QStringList names{QStringLiteral("project"), QStringLiteral("day"), QStringLiteral("week"),
                                   QStringLiteral("month")};
    return names;
}

// "a, b or c" (`conjunction` "or"), "a, b and c".
QString listed(QStringList names, const char* conjunction) {
    const QString last = names.takeLast();
    if (names.isEmpty()) return last;
    return names.join(QStringLiteral(", ")) + QStringLiteral(" %1 ").arg(QLatin1String(conjunction)) + last;
}

// The name of the command's argument at `index` on the command line, as the help writes it: "TITLE".
QString argumentName(const CommandInfo& info, qsizetype index) {
    return QString::fromLatin1(parameterName(info.parameters.at(static_cast<std::size_t>(index)))).toUpper();
}

// What follows the command's name in its usage line: "TITLE [ESTIMATE] [--launch]".
QString synopsisOf(const CommandInfo& info) {
    QStringList parts;
    for (int i = 0; i < info.maxArguments; ++i)
        parts.append(i < info.minArguments ? argumentName(info, i)
                                           : QStringLiteral("[%1]").arg(argumentName(info, i)));
    const std::pair<unsigned, QString> options[] = {
        {Option::From, QStringLiteral("[--from DATE]")},
        {Option::To, QStringLiteral("[--to DATE]")},
        {Option::By, QStringLiteral("[--by %1]").arg(periods().join(QLatin1Char('|')))},
        {Option::Format, QStringLiteral("[--format %1]").arg(QLatin1String(info.formats))},
        {Option::Follow, QStringLiteral("[--follow]")},
        {Option::At, QStringLiteral("[--at MOMENT]")},
        {Option::Launch, QStringLiteral("[--launch]")},
        {Option::Start, QStringLiteral("[--start MOMENT]")},
        {Option::End, QStringLiteral("[--end MOMENT]")},
        {Option::Project, QStringLiteral("[--project TITLE]")},
    };
    for (const auto& [bit, text] : options)
        if (info.options & bit) parts.append(text);
    return parts.join(QLatin1Char(' '));
}

[[noreturn]] void usage(const QString& where, const QString& what) {
    throw CommandError(CommandFailure::Usage, (where + QStringLiteral(": ") + what).toStdString());
}

} // namespace

QString verbName(Verb verb) {
    const CommandInfo* info = commandInfo(verb);
    return info ? QLatin1String(info->name) : QStringLiteral("orvanta");
}

QStringList callArguments(const CommandLine& line) {
    QStringList sent;
    if (const CommandInfo* info = commandInfo(line.verb)) {
        for (const Parameter parameter : parametersOf(*info)) {
            if (sent.size() < info->maxArguments) { // its arguments, given or not
                sent.append(line.arguments.value(sent.size()));
                continue;
            }
            switch (parameter) {
            case Parameter::From:
                sent.append(line.days.from);
                break;
            case Parameter::To:
                sent.append(line.days.to);
                break;
            case Parameter::By:
                sent.append(line.by);
                break;
            case Parameter::At:
                // Left out when not given, so that a copy from before --at takes the command too.
                if (!line.at.isEmpty()) sent.append(line.at);
                break;
            case Parameter::Start:
                sent.append(line.start);
                break;
            case Parameter::End:
                sent.append(line.end);
                break;
            case Parameter::Project:
                sent.append(line.project);
                break;
            case Parameter::Title:
            case Parameter::Estimate:
            case Parameter::Session:
            case Parameter::FromMoment:
            case Parameter::ToMoment:
            case Parameter::None:
                sent.append(QString()); // nothing the command line holds
                break;
            }
        }
    }
    return sent;
}

namespace {

// An option of the command line: its name after the dashes, and for one that takes a value, what it
// needs ("a date"). Options are given as --name or -name, a value after a blank or "=".
struct OptionSpec {
    unsigned bit;
    const char* name;
    const char* needs; // nullptr: a switch, which takes no value
};
constexpr OptionSpec optionSpecs[] = {
    {Option::Format, "format", "a format"}, {Option::Follow, "follow", nullptr},
    {Option::Launch, "launch", nullptr},    {Option::From, "from", "a date"},
    {Option::To, "to", "a date"},           {Option::By, "by", "a period (project, day, week or month)"},
    {Option::At, "at", "a moment"},         {Option::Start, "start", "a moment"},
    {Option::End, "end", "a moment"},       {Option::Project, "project", "a title"},
};

bool isHelp(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h") || word == QLatin1String("-help") ||
           word == QLatin1String("--h");
}

// Whether a word on a command's line is an option: it begins with a dash, and is no "-" alone and no
// negative number ("-5", "-1:30": an estimate, or a title), which no option is.
bool looksLikeOption(const QString& word) {
    return word.size() > 1 && word.at(0) == QLatin1Char('-') && !word.at(1).isDigit();
}

// "orvanta help [COMMAND]", also "orvanta --help [COMMAND]"; `words` after the first. Another --help
// asks for the same help.
CommandLine parseHelp(const QString& where, const QStringList& words) {
    CommandLine line;
    line.verb = Verb::Help;
    for (const QString& word : words) {
        if (isHelp(word)) continue;
        if (line.helpOf != Verb::None) usage(where, QStringLiteral("unexpected argument '%1'").arg(word));
        const CommandInfo* info = commandNamed(word);
        if (!info)
            usage(where,
                  QStringLiteral("unknown command '%1' (orvanta --help lists the commands)").arg(word));
        line.helpOf = info->verb;
    }
    return line;
}

} // namespace

namespace {

// The moments of a mend, read at the wall clock's now and kept in their exact form; a session that would
// end before it starts, or lie in the future, is refused here in the history window's words.
void resolveMoments(const QString& where, CommandLine& line) {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    const auto resolved = [&](QString& text, std::optional<std::int64_t>& utc) {
        if (text.isEmpty()) return;
        try {
            utc = momentOf(text, now);
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
        text = momentText(*utc);
    };
    if (line.verb == Verb::Track) {
        resolved(line.arguments[1], start);
        resolved(line.arguments[2], end);
    } else {
        resolved(line.start, start);
        resolved(line.end, end);
    }
    if (start && end && *end <= *start)
        usage(where, QStringLiteral("The end of a session must come after its start."));
    if ((start && *start > now) || (end && *end > now))
        usage(where, QStringLiteral("A session cannot lie in the future."));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) return line;
    const QString& first = arguments.first();
    if (first == QLatin1String("help")) return parseHelp(QStringLiteral("orvanta help"), arguments.mid(1));
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return parseHelp(QStringLiteral("orvanta"), arguments.mid(1));
    if (first == QLatin1String("--version")) {
        if (arguments.size() > 1)
            usage(QStringLiteral("orvanta"), QStringLiteral("--version takes nothing more"));
        line.verb = Verb::Version;
        return line;
    }
    // Anything else that begins with a dash is Qt's: the program starts as ever.
    if (first.startsWith(QLatin1Char('-'))) return line;
    const CommandInfo* info = commandNamed(first);
    if (!info)
        usage(QStringLiteral("orvanta"),
              QStringLiteral("unknown command '%1' (orvanta --help lists the commands)").arg(first));
    const QString where = QStringLiteral("orvanta ") + QLatin1String(info->name);
    const bool titled = info->parameters[0] == Parameter::Title;

    // --help anywhere before "--" asks for the command's help, whatever else is there.
    const QStringList words = arguments.mid(1);
    for (const QString& word : words) {
        if (word == QLatin1String("--")) break;
        if (isHelp(word)) {
            line.verb = Verb::Help;
            line.helpOf = info->verb;
            return line;
        }
    }

    std::map<unsigned, QString> values; // of the options given; a switch's is empty
    bool optionsEnd = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (optionsEnd || !looksLikeOption(word)) {
            line.arguments.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const QString typed = equals < 0 ? word : word.left(equals);
        const QString name = typed.mid(typed.startsWith(QLatin1String("--")) ? 2 : 1);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& offered : optionSpecs)
            if ((info->options & offered.bit) && name == QLatin1String(offered.name)) spec = &offered;
        if (!spec)
            usage(where,
                  QStringLiteral("unknown option '%1' (%2)")
                      .arg(typed, titled ? QStringLiteral("a title that begins with '-' goes after '--'")
                                         : QStringLiteral("%1 --help lists its options").arg(where)));
        const QString option = QStringLiteral("--") + QLatin1String(spec->name);
        if (!spec->needs) {
            if (equals >= 0) usage(where, QStringLiteral("%1 takes no value").arg(option));
            values[spec->bit];
            continue;
        }
        if (values.count(spec->bit)) usage(where, QStringLiteral("%1 is given more than once").arg(option));
        QString value;
        if (equals >= 0)
            value = word.mid(equals + 1);
        else if (i + 1 < words.size())
            value = words.at(++i);
        if (value.isEmpty()) {
            const QString needs = spec->bit == Option::Format
                                      ? QStringLiteral("%1 (%2)").arg(
                                            QLatin1String(spec->needs),
                                            listed(QString::fromLatin1(info->formats).split('|'), "or"))
                                      : QLatin1String(spec->needs);
            usage(where, QStringLiteral("%1 needs %2").arg(option, needs));
        }
        values[spec->bit] = value;
    }
    const auto given = [&](unsigned bit) { return values.count(bit) != 0; };

    line.verb = info->verb;
    if (line.arguments.size() < info->minArguments)
        usage(where, QStringLiteral("%1 is missing").arg(argumentName(*info, line.arguments.size())));
    if (line.arguments.size() > info->maxArguments)
        usage(where, QStringLiteral("unexpected argument '%1'").arg(line.arguments.at(info->maxArguments)));
    // A TITLE: one that must be given cannot be empty (an empty one means the selected project), and
    // none can break its line of the data file.
    if (titled && info->minArguments > 0 && line.arguments.first().isEmpty())
        usage(where, QStringLiteral("a project needs a title"));
    if (titled && !line.arguments.isEmpty()) {
        try {
            titleFromOutside(line.arguments.first());
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
    }
    if (given(Option::Format)) {
        line.format = values[Option::Format];
        const QStringList allowed = QString::fromLatin1(info->formats).split(QLatin1Char('|'));
        if (!allowed.contains(line.format))
            usage(where,
                  QStringLiteral("--format must be %1, not '%2'").arg(listed(allowed, "or"), line.format));
    }
    line.follow = given(Option::Follow);
    line.launch = given(Option::Launch);
    line.days.from = given(Option::From) ? values[Option::From] : QString();
    line.days.to = given(Option::To) ? values[Option::To] : QString();
    if (given(Option::By)) {
        line.by = values[Option::By];
        if (!periods().contains(line.by))
            usage(where, QStringLiteral("--by must be %1, not '%2'").arg(listed(periods(), "or"), line.by));
    }
    // The moment, read here so that "-20m" is the same second for the running copy; one to come is no
    // start or stop that happened.
    if (given(Option::At)) {
        const QString& typed = values[Option::At];
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        std::int64_t moment = 0;
        try {
            moment = momentOf(typed, now);
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
        if (moment > now) usage(where, QStringLiteral("--at '%1' lies in the future").arg(typed));
        line.at = momentText(moment);
    }
    // The days as the command line names them; the running copy would refuse them in the words of a call.
    if (info->options & (Option::From | Option::To)) {
        try {
            daySpanOf(line.days, QDate::currentDate(), DayNames::Options);
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
    }
    line.start = given(Option::Start) ? values[Option::Start] : QString();
    line.end = given(Option::End) ? values[Option::End] : QString();
    if (given(Option::Project)) {
        line.project = values[Option::Project];
        try {
            titleFromOutside(line.project);
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
    }
    if (line.verb == Verb::Edit && !given(Option::Start) && !given(Option::End) && !given(Option::Project))
        usage(where, QStringLiteral("nothing to change (give --start, --end or --project)"));
    resolveMoments(where, line);
    return line;
}

QString helpText(Verb verb) {
    if (const CommandInfo* info = commandInfo(verb)) {
        const QString synopsis = synopsisOf(*info);
        QString text = QStringLiteral("Usage: orvanta %1%2\n\n%3\n")
                           .arg(QLatin1String(info->name),
                                synopsis.isEmpty() ? QString() : QStringLiteral(" ") + synopsis,
                                QLatin1String(info->summary));
        if (info->parameters[0] == Parameter::Title)
            text += QStringLiteral("\nA TITLE that begins with '-' goes after '--': orvanta %1 -- -draft\n")
                        .arg(QLatin1String(info->name));
        if (info->options & (Option::From | Option::To))
            text +=
                QLatin1Char('\n') +
                wrapped(QStringLiteral(
                    "DATE is YYYY-MM-DD, today, yesterday or a weekday (monday to sunday: the last one, "
                    "today on that day); or a week or a month: this-week, last-week, this-month, "
                    "last-month, an ISO week (Monday to Sunday) as 2026-W51, or a month as 2026-12. A week "
                    "or a month starts at its first day for --from and ends at its last for --to. --to "
                    "alone is the day, week or month it names; --from alone runs to today; neither is "
                    "today."));
        // Any command whose arguments or options are moments.
        if (synopsis.contains(QLatin1String("MOMENT")) ||
            QLatin1String(info->summary).contains(QLatin1String("MOMENT")))
            text += QLatin1Char('\n') + momentHelpText();
        if (info->mend)
            text += QLatin1Char('\n') +
                    wrapped(QStringLiteral(
                        "SESSION is the session's short name as log prints it, or more of its name; a name "
                        "that no session has fails with exit code 4, one that several have with exit code 2. "
                        "A mend that the history window would refuse fails with exit code 2 and the window's "
                        "words."));
        if (info->options & Option::Launch)
            text += QStringLiteral(
                "\n--launch starts Orvanta first when it is not running; without it the command then\n"
                "fails with exit code 3.\n");
        return text;
    }
    QString text = QStringLiteral(
        "Usage: orvanta [COMMAND] [OPTIONS]\n\n"
        "Without a command, starts Orvanta, or brings the running Orvanta's window to the front.\n\n"
        "Commands:\n");
    QStringList readers; // the commands that only read
    QStringList menders; // and those that mend the history
    for (const CommandInfo& info : commandTable()) {
        const QString name = QLatin1String(info.name);
        text += QStringLiteral("  %1%2\n").arg(name.leftJustified(15), QLatin1String(info.brief));
        if (info.read) readers.append(name);
        if (info.mend) menders.append(name);
    }
    text +=
        QStringLiteral("\n") +
        wrapped(QStringLiteral("orvanta COMMAND --help describes a command. Commands act through the running "
                               "Orvanta; %1 read the files when it is not running, and %2 write them "
                               "themselves then, holding the data folder as Orvanta does.")
                    .arg(listed(readers, "and"), listed(menders, "and")));
    text += QStringLiteral(
        "\n"
        "What goes wrong is one line on standard error, \"orvanta COMMAND: what is wrong\". Exit codes:\n"
        "0 done, 1 failed, 2 a bad command line or a refused mend, 3 Orvanta is not running, 4 no such\n"
        "project or session, 6 waiting: taken, and carried out once the question open in Orvanta is\n"
        "answered.\n\n"
        "  -h, --help     Shows this help.\n"
        "  --version      Shows the version.\n");
    return text;
}

} // namespace orvanta
