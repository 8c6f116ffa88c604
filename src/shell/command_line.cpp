#include "shell/command_line.h"

#include "shell/command_values.h"

#include <QCommandLineParser>

#include <array>

namespace orvanta {

namespace {

enum Option : unsigned {
    Format = 1,
    Follow = 2,
    Launch = 4,
    From = 8,
    To = 16,
    By = 32,
};

struct VerbInfo {
    Verb verb;
    const char* name;
    const char* synopsis; // what follows the command's name
    const char* brief;    // for the list of commands
    const char* summary;
    unsigned options;
    int minArguments;
    int maxArguments;
    const char* formats; // the --format values, separated by '|'
};

constexpr std::array verbs{
    VerbInfo{Verb::Start, "start", "[TITLE] [--launch]", "Starts a session on a project.",
             "Starts logging time on the first project titled TITLE, or on the selected project when no\n"
             "TITLE is given. A session running on another project is stopped and booked first.",
             Launch, 0, 1, ""},
    VerbInfo{Verb::Stop, "stop", "[--launch]", "Stops the running session.",
             "Stops the running session and books its time.", Launch, 0, 0, ""},
    VerbInfo{Verb::Toggle, "toggle", "[--launch]", "Stops the running session, or starts one.",
             "Stops the running session, or starts one on the selected project.", Launch, 0, 0, ""},
    VerbInfo{Verb::Add, "add", "TITLE [ESTIMATE] [--launch]", "Adds a project.",
             "Adds a project at the end of the list and selects it. ESTIMATE is hh:mm or minutes, as in\n"
             "the new-project dialog.",
             Launch, 1, 2, ""},
    VerbInfo{Verb::Show, "show", "[--launch]", "Shows the window.", "Shows the window in front.", Launch, 0,
             0, ""},
    VerbInfo{Verb::Hide, "hide", "[--launch]", "Puts the window away.", "Puts the window away.", Launch, 0, 0,
             ""},
    VerbInfo{Verb::ToggleWindow, "toggle-window", "[--launch]",
             "Shows or puts away the window, as the hotkey does.",
             "Does what the global hotkey does: puts the window away when it is the active window,\n"
             "otherwise shows it in front.",
             Launch, 0, 0, ""},
    VerbInfo{Verb::Quit, "quit", "", "Ends Orvanta.",
             "Ends Orvanta as the tray menu's Exit does: a running session is booked and the files are\n"
             "written.",
             0, 0, 0, ""},
    VerbInfo{Verb::Status, "status", "[--format text|json|waybar] [--follow]", "Prints what is running.",
             "Prints the running project, the seconds of its session so far and the share of its\n"
             "estimate used, or that nothing is running. With --follow, prints one more line at every\n"
             "change (a start, a stop, a switch, each minute of a session, the end of Orvanta) until it\n"
             "is ended.",
             Format | Follow, 0, 0, "text|json|waybar"},
    VerbInfo{Verb::Projects, "projects", "[--format text|json]", "Prints the projects.",
             "Prints the projects with their time used, estimate and sessions.", Format, 0, 0, "text|json"},
    VerbInfo{Verb::Report, "report",
             "[--from DATE] [--to DATE] [--by project|day|week|month] [--format text|csv|json]",
             "Prints the hours per project.",
             "Prints the hours logged on each project in the days from --from to --to (both included;\n"
             "today when neither is given), in all or per day, week or month.",
             Format | From | To | By, 0, 0, "text|csv|json"},
    VerbInfo{Verb::Log, "log", "[--from DATE] [--to DATE] [--format text|csv|json]", "Prints the sessions.",
             "Prints the sessions of the days from --from to --to (both included; today when neither is\n"
             "given).",
             Format | From | To, 0, 0, "text|csv|json"},
};

const VerbInfo* infoOf(Verb verb) {
    for (const VerbInfo& info : verbs)
        if (info.verb == verb) return &info;
    return nullptr;
}

const VerbInfo* infoNamed(const QString& name) {
    for (const VerbInfo& info : verbs)
        if (name == QLatin1String(info.name)) return &info;
    return nullptr;
}

[[noreturn]] void usage(const QString& where, const QString& what) {
    throw CommandError(CommandFailure::Usage, (where + QStringLiteral(": ") + what).toStdString());
}

} // namespace

QString verbName(Verb verb) {
    const VerbInfo* info = infoOf(verb);
    return info ? QLatin1String(info->name) : QStringLiteral("orvanta");
}

bool changesSomething(Verb verb) {
    const VerbInfo* info = infoOf(verb);
    return info && (info->options & Launch) != 0;
}

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) return line;
    const QString& first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        line.verb = Verb::Help;
        if (arguments.size() > 1) {
            const VerbInfo* info = infoNamed(arguments.at(1));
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
    const VerbInfo* info = infoNamed(first);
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
    const std::array<std::pair<unsigned, const QCommandLineOption*>, 6> offered{
        {{Format, &format}, {Follow, &follow}, {Launch, &launch}, {From, &from}, {To, &to}, {By, &by}}};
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
    if (line.arguments.size() < info->minArguments) usage(where, QStringLiteral("TITLE is missing"));
    if (line.arguments.size() > info->maxArguments)
        usage(where, QStringLiteral("unexpected argument '%1'").arg(line.arguments.at(info->maxArguments)));
    if (line.verb == Verb::Add && line.arguments.first().isEmpty())
        usage(where, QStringLiteral("a project needs a title"));
    if ((line.verb == Verb::Start || line.verb == Verb::Add) && !line.arguments.isEmpty()) {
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
    if (isSet(Format)) {
        line.format = parser.value(format);
        QStringList allowed = QString::fromLatin1(info->formats).split(QLatin1Char('|'));
        if (!allowed.contains(line.format)) {
            const QString last = allowed.takeLast();
            usage(where, QStringLiteral("--format must be %1 or %2, not '%3'")
                             .arg(allowed.join(QStringLiteral(", ")), last, line.format));
        }
    }
    line.follow = isSet(Follow);
    line.launch = isSet(Launch);
    line.days.from = isSet(From) ? parser.value(from) : QString();
    line.days.to = isSet(To) ? parser.value(to) : QString();
    if (isSet(From) && line.days.from.isEmpty()) usage(where, QStringLiteral("--from needs a date"));
    if (isSet(To) && line.days.to.isEmpty()) usage(where, QStringLiteral("--to needs a date"));
    if (isSet(By)) {
        line.by = parser.value(by);
        static const QStringList periods{QStringLiteral("project"), QStringLiteral("day"),
                                         QStringLiteral("week"), QStringLiteral("month")};
        if (!periods.contains(line.by))
            usage(where, QStringLiteral("--by must be project, day, week or month, not '%1'").arg(line.by));
    }
    return line;
}

QString helpText(Verb verb) {
    if (const VerbInfo* info = infoOf(verb)) {
        const QString synopsis = QLatin1String(info->synopsis);
        QString text = QStringLiteral("Usage: orvanta %1%2\n\n%3\n")
                           .arg(QLatin1String(info->name),
                                synopsis.isEmpty() ? QString() : QStringLiteral(" ") + synopsis,
                                QLatin1String(info->summary));
        if (info->options & (From | To))
            text += QStringLiteral("\nDATE is YYYY-MM-DD, \"today\" or \"yesterday\".\n");
        if (info->options & Launch)
            text += QStringLiteral(
                "\n--launch starts Orvanta first when it is not running; without it the command then\n"
                "fails with exit code 3.\n");
        return text;
    }
    QString text = QStringLiteral(
        "Usage: orvanta [COMMAND] [OPTIONS]\n\n"
        "Without a command, starts Orvanta, or brings the running Orvanta's window to the front.\n\n"
        "Commands:\n");
    for (const VerbInfo& info : verbs) {
        const QString name = QLatin1String(info.name);
        text += QStringLiteral("  %1%2\n").arg(name.leftJustified(15), QLatin1String(info.brief));
    }
    text += QStringLiteral(
        "\n"
        "orvanta COMMAND --help describes a command. Commands act through the running Orvanta; status,\n"
        "projects, report and log read the files when it is not running.\n\n"
        "Exit codes: 0 done, 1 failed, 2 a bad command line, 3 Orvanta is not running, 4 no such\n"
        "project, 6 waiting: taken, and carried out once the question open in Orvanta is answered.\n\n"
        "  -h, --help     Shows this help.\n"
        "  --version      Shows the version.\n");
    return text;
}

} // namespace orvanta
