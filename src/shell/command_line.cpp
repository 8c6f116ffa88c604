#include "shell/command_line.h"

#include "shell/command_values.h"

#include <QCommandLineParser>

#include <array>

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
        {Option::Launch, QStringLiteral("[--launch]")},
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
            case Parameter::Title:
            case Parameter::Estimate:
            case Parameter::None:
                sent.append(QString()); // nothing the command line holds
                break;
            }
        }
    }
    return sent;
}

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) return line;
    const QString& first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        line.verb = Verb::Help;
        if (arguments.size() > 1) {
            const CommandInfo* info = commandNamed(arguments.at(1));
            if (!info)
                usage(QStringLiteral("orvanta"), QStringLiteral("unknown command '%1'").arg(arguments.at(1)));
            line.helpOf = info->verb;
        }
        return line;
    }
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

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption follow(QStringLiteral("follow"));
    const QCommandLineOption launch(QStringLiteral("launch"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption by(QStringLiteral("by"), QString(), QStringLiteral("PERIOD"));
    parser.addOption(help);
    const std::array<std::pair<unsigned, const QCommandLineOption*>, 6> offered{{{Option::Format, &format},
                                                                                 {Option::Follow, &follow},
                                                                                 {Option::Launch, &launch},
                                                                                 {Option::From, &from},
                                                                                 {Option::To, &to},
                                                                                 {Option::By, &by}}};
    for (const auto& [bit, option] : offered)
        if (info->options & bit) parser.addOption(*option);
    const auto isSet = [&](unsigned bit) {
        for (const auto& [offeredBit, option] : offered)
            if (offeredBit == bit) return (info->options & bit) != 0 && parser.isSet(*option);
        return false;
    };
    // The parser reads the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("orvanta")} + arguments.mid(1)))
        usage(where, parser.errorText());
    if (parser.isSet(help)) {
        line.verb = Verb::Help;
        line.helpOf = info->verb;
        return line;
    }
    line.verb = info->verb;
    line.arguments = parser.positionalArguments();
    if (line.arguments.size() < info->minArguments)
        usage(where, QStringLiteral("%1 is missing").arg(argumentName(*info, line.arguments.size())));
    if (line.arguments.size() > info->maxArguments)
        usage(where, QStringLiteral("unexpected argument '%1'").arg(line.arguments.at(info->maxArguments)));
    // A TITLE: one that must be given cannot be empty (an empty one means the selected project), and
    // none can break its line of the data file.
    const bool titled = info->parameters[0] == Parameter::Title;
    if (titled && info->minArguments > 0 && line.arguments.first().isEmpty())
        usage(where, QStringLiteral("a project needs a title"));
    if (titled && !line.arguments.isEmpty()) {
        try {
            titleFromOutside(line.arguments.first());
        } catch (const CommandError& e) {
            usage(where, QString::fromUtf8(e.what()));
        }
    }
    for (const auto& [bit, option] : offered) {
        if (!isSet(bit) || option->valueName().isEmpty()) continue;
        if (parser.values(*option).size() > 1)
            usage(where, QStringLiteral("--%1 is given more than once").arg(option->names().first()));
    }
    if (isSet(Option::Format)) {
        line.format = parser.value(format);
        const QStringList allowed = QString::fromLatin1(info->formats).split(QLatin1Char('|'));
        if (!allowed.contains(line.format))
            usage(where,
                  QStringLiteral("--format must be %1, not '%2'").arg(listed(allowed, "or"), line.format));
    }
    line.follow = isSet(Option::Follow);
    line.launch = isSet(Option::Launch);
    line.days.from = isSet(Option::From) ? parser.value(from) : QString();
    line.days.to = isSet(Option::To) ? parser.value(to) : QString();
    if (isSet(Option::From) && line.days.from.isEmpty()) usage(where, QStringLiteral("--from needs a date"));
    if (isSet(Option::To) && line.days.to.isEmpty()) usage(where, QStringLiteral("--to needs a date"));
    if (isSet(Option::By)) {
        line.by = parser.value(by);
        if (!periods().contains(line.by))
            usage(where, QStringLiteral("--by must be %1, not '%2'").arg(listed(periods(), "or"), line.by));
    }
    return line;
}

QString helpText(Verb verb) {
    if (const CommandInfo* info = commandInfo(verb)) {
        const QString synopsis = synopsisOf(*info);
        QString text = QStringLiteral("Usage: orvanta %1%2\n\n%3\n")
                           .arg(QLatin1String(info->name),
                                synopsis.isEmpty() ? QString() : QStringLiteral(" ") + synopsis,
                                QLatin1String(info->summary));
        if (info->options & (Option::From | Option::To))
            text += QStringLiteral("\nDATE is YYYY-MM-DD, \"today\" or \"yesterday\".\n");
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
    for (const CommandInfo& info : commandTable()) {
        const QString name = QLatin1String(info.name);
        text += QStringLiteral("  %1%2\n").arg(name.leftJustified(15), QLatin1String(info.brief));
        if (!needsRunningCopy(info)) readers.append(name);
    }
    text +=
        QStringLiteral("\n") +
        wrapped(QStringLiteral("orvanta COMMAND --help describes a command. Commands act through the running "
                               "Orvanta; %1 read the files when it is not running.")
                    .arg(listed(readers, "and")));
    text += QStringLiteral(
        "\n"
        "Exit codes: 0 done, 1 failed, 2 a bad command line, 3 Orvanta is not running, 4 no such\n"
        "project, 6 waiting: taken, and carried out once the question open in Orvanta is answered.\n\n"
        "  -h, --help     Shows this help.\n"
        "  --version      Shows the version.\n");
    return text;
}

} // namespace orvanta
