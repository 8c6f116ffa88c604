/*
 * Holds one fixed table with a row per command and the functions that look rows up, derive D-Bus
 * method names from them and carry them out. A caller finds a row by verb, typed name or method
 * name, then hands it with its arguments to perform, or to performAtRest when no copy runs. Both
 * first bring the arguments to the exact length the row's parameter list asks for, so the row's
 * lambda can index them without checks. The parameter list also decides, by ending in At or not,
 * whether a command has one D-Bus method or two.
 */
#include "shell/command_table.h"

#include "shell/command_values.h"

namespace orvanta {

namespace {

using Arguments = const QStringList&;

// The array's length is deduced from its rows, so a new command needs only a new row. Initializers
// must follow the order in which CommandInfo declares its fields, and the lambdas may capture
// nothing, since they are stored as plain function pointers. The indexes a lambda uses must match
// the row's `parameters`: a[1] in start is At because At is listed second.
constexpr std::array table{
    CommandInfo{
        .verb = Verb::Start,
        .name = "start",
        .brief = "Starts a session on a project.",
        .summary =
            "Starts logging time on the first project titled TITLE, or on the selected project when no\n"
            "TITLE is given. A session running on another project is stopped and booked first.\n"
            "With --at, the session began at MOMENT, no earlier than the end of the last session and not\n"
            "after now: a session running on another project is stopped at MOMENT, and one running on\n"
            "the same project is given MOMENT as its earlier start.",
        .options = Option::Launch | Option::At,
        .maxArguments = 1,
        .parameters = {Parameter::Title, Parameter::At},
        .act = [](Commands& c, Arguments a) -> CommandResult {
            // a[1] exists even when the caller sent only a title, because mustBeSent appends an
            // empty moment. An empty moment means now, so it goes to the plain start and not to
            // startAt.
            if (a[1].isEmpty())
                c.start(titleFromOutside(a[0]));
            else
                c.startAt(titleFromOutside(a[0]), a[1]);
            // The empty braces give the variant's first alternative, std::monostate, which matches
            // the row's default of Answer::Nothing.
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Stop,
        .name = "stop",
        .brief = "Stops the running session.",
        .summary = "Stops the running session and books its time. With --at, the session stopped at MOMENT,\n"
                   "after its start and not after now: the time since MOMENT is not booked.",
        .options = Option::Launch | Option::At,
        .parameters = {Parameter::At},
        .act = [](Commands& c, Arguments a) -> CommandResult {
            // Stop sends no title, so its moment is a[0], where start has it in a[1].
            if (a[0].isEmpty())
                c.stop();
            else
                c.stopAt(a[0]);
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Toggle,
        .name = "toggle",
        .brief = "Stops the running session, or starts one.",
        .summary = "Stops the running session, or starts one on the selected project.",
        .options = Option::Launch,
        .act = [](Commands& c, Arguments) -> CommandResult {
            c.toggle();
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Add,
        .name = "add",
        .brief = "Adds a project.",
        .summary =
            "Adds a project at the end of the list and selects it. ESTIMATE is hh:mm or minutes, as in\n"
            "the new-project dialog; a negative one, as there, is no estimate.",
        .options = Option::Launch,
        .minArguments = 1,
        .maxArguments = 2,
        .parameters = {Parameter::Title, Parameter::Estimate},
        .act = [](Commands& c, Arguments a) -> CommandResult {
            // Both arguments must be sent, since only a trailing moment may be left out: a missing
            // estimate arrives as an empty string, not as a shorter list. The estimate is passed
            // on as text, not interpreted here.
            c.add(titleFromOutside(a[0]), a[1]);
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Show,
        .name = "show",
        .brief = "Shows the window.",
        .summary = "Shows the window in front.",
        .options = Option::Launch,
        .act = [](Commands& c, Arguments) -> CommandResult {
            c.show();
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Hide,
        .name = "hide",
        .brief = "Puts the window away.",
        .summary = "Puts the window away.",
        .options = Option::Launch,
        .act = [](Commands& c, Arguments) -> CommandResult {
            c.hide();
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::ToggleWindow,
        .name = "toggle-window",
        .brief = "Shows or puts away the window, as the hotkey does.",
        .summary = "Does what the global hotkey does: puts the window away when it is the active window,\n"
                   "otherwise shows it in front.",
        .options = Option::Launch,
        .act = [](Commands& c, Arguments) -> CommandResult {
            c.toggleWindow();
            return {};
        },
    },
    // It needs the running copy, but takes no --launch: one started only to end is no use.
    CommandInfo{
        .verb = Verb::Quit,
        .name = "quit",
        .brief = "Ends Orvanta.",
        .summary =
            "Ends Orvanta as the tray menu's Exit does: a running session is booked and the files are\n"
            "written.",
        .act = [](Commands& c, Arguments) -> CommandResult {
            c.quit();
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Status,
        .name = "status",
        .brief = "Prints what is running.",
        .summary =
            "Prints the running project, the seconds of its session so far and the share of its\n"
            "estimate used, or that nothing is running. With --follow, prints one more line at every\n"
            "change (a start, a stop, a switch, each minute of a session, the end of Orvanta) until it\n"
            "is ended; a line the same as the one before is not printed again. In the waybar form,\n"
            "\"class\" and \"alt\" are \"running\", \"idle\" (Orvanta runs, with no session) or\n"
            "\"stopped\" (Orvanta is not running).",
        .options = Option::Format | Option::Follow,
        .formats = "text|json|waybar",
        .answer = Answer::Status,
        .read = [](ReadCommands& c, Arguments) -> CommandResult { return c.status(); },
    },
    CommandInfo{
        .verb = Verb::Projects,
        .name = "projects",
        .brief = "Prints the projects.",
        .summary = "Prints the projects with their time used, estimate and sessions.",
        .options = Option::Format,
        .formats = "text|json",
        .answer = Answer::Projects,
        .longAnswer = true,
        .read = [](ReadCommands& c, Arguments) -> CommandResult { return c.projects(); },
    },
    CommandInfo{
        .verb = Verb::Report,
        .name = "report",
        .brief = "Prints the hours per project.",
        .summary = "Prints the hours logged on each project in the days from --from to --to (both included;\n"
                   "today when neither is given), in all or per day, week or month.",
        .options = Option::Format | Option::From | Option::To | Option::By,
        .formats = "text|csv|json",
        .parameters = {Parameter::From, Parameter::To, Parameter::By},
        .answer = Answer::Report,
        .longAnswer = true,
        .read = [](ReadCommands& c, Arguments a) -> CommandResult {
            // The inner braces join From and To into one range argument; By stays separate. The
            // order is that of `parameters`.
            return c.report({a[0], a[1]}, a[2]);
        },
    },
    CommandInfo{
        .verb = Verb::Log,
        .name = "log",
        .brief = "Prints the sessions.",
        .summary =
            "Prints the sessions of the days from --from to --to (both included; today when neither is\n"
            "given).",
        .options = Option::Format | Option::From | Option::To,
        .formats = "text|csv|json",
        .parameters = {Parameter::From, Parameter::To},
        .answer = Answer::Log,
        .longAnswer = true,
        .read = [](ReadCommands& c, Arguments a) -> CommandResult {
            return c.log({a[0], a[1]});
        },
    },
    CommandInfo{
        .verb = Verb::Continue,
        .name = "continue",
        .brief = "Starts the project of the last session again.",
        .summary = "Starts logging time on the project of the session that ended last, on this computer or\n"
                   "another, as start does. With --at, the session began at MOMENT, as with start --at.",
        .options = Option::Launch | Option::At,
        .parameters = {Parameter::At},
        .act = [](Commands& c, Arguments a) -> CommandResult {
            // Unlike start and stop, the empty moment is not sorted out here: continueLast gets it
            // as it is and covers both forms.
            c.continueLast(a[0]);
            return {};
        },
    },
    CommandInfo{
        .verb = Verb::Track,
        .name = "track",
        .brief = "Adds a finished session.",
        .summary =
            "Adds a finished session on the first project titled TITLE, from FROM to TO (each a MOMENT),\n"
            "by the rules of the history window's Add. Prints the session as log does.",
        .options = Option::Format,
        .minArguments = 3,
        .maxArguments = 3,
        .formats = "text|csv|json",
        .parameters = {Parameter::Title, Parameter::FromMoment, Parameter::ToMoment},
        .answer = Answer::Log,
        .mend = [](MendCommands& c, Arguments a) -> CommandResult {
            return c.track(titleFromOutside(a[0]), a[1], a[2]);
        },
    },
    CommandInfo{
        .verb = Verb::Edit,
        .name = "edit",
        .brief = "Changes a session.",
        .summary = "Gives the session SESSION another start, end or project, by the rules of the history\n"
                   "window's Change (a running session may only start earlier). Prints the session as log\n"
                   "does.",
        .options = Option::Start | Option::End | Option::Project | Option::Format,
        .minArguments = 1,
        .maxArguments = 1,
        .formats = "text|csv|json",
        .parameters = {Parameter::Session, Parameter::Start, Parameter::End, Parameter::Project},
        .answer = Answer::Log,
        .mend = [](MendCommands& c, Arguments a) -> CommandResult {
            // Start and end are passed on even when empty, which stands for not given. The project
            // is treated apart: an empty one becomes an empty std::string without going through
            // titleFromOutside, so that only a title really given is handled as a title.
            return c.edit(a[0].toStdString(), a[1], a[2],
                          a[3].isEmpty() ? std::string() : titleFromOutside(a[3]));
        },
    },
    CommandInfo{
        .verb = Verb::Delete,
        .name = "delete",
        .brief = "Removes a session.",
        .summary = "Removes the session SESSION, as the history window's Delete does, without asking (not\n"
                   "the running one). Prints the session it removed as log does.",
        .options = Option::Format,
        .minArguments = 1,
        .maxArguments = 1,
        .formats = "text|csv|json",
        .parameters = {Parameter::Session},
        .answer = Answer::Log,
        .mend = [](MendCommands& c, Arguments a) -> CommandResult { return c.remove(a[0].toStdString()); },
    },
};

// The name of a command's second D-Bus method, the one with the moment: "StartAt".
const QLatin1String momentMethodEnd("At");

// The arguments a command sends, as many as it takes.
// A moment left out is sent as none.
QStringList mustBeSent(const CommandInfo& command, const QStringList& arguments) {
    // The span points into the row itself, so the parameters are counted and later named without
    // copying.
    const std::span<const Parameter> parameters = parametersOf(command);
    const auto count = static_cast<qsizetype>(parameters.size());
    if (arguments.size() == count) return arguments;
    // Only a list exactly one short is filled up, and the moment is last, so the gap can only be
    // the moment. For start, ["Tea"] becomes ["Tea", ""]; for stop, an empty list becomes [""]. A
    // start sent with no arguments is two short and is refused.
    if (takesMoment(command) && arguments.size() == count - 1) return QStringList(arguments) << QString();
    std::string names;
    for (const Parameter parameter : parameters)
        names += (names.empty() ? "" : ", ") + std::string(parameterName(parameter));
    // A command with a moment accepts two lengths, so both are named.
    const std::string fewest = takesMoment(command) ? std::to_string(count - 1) + " or " : std::string();
    // For start with three arguments the text is "start takes 1 or 2 arguments (title, at), not
    // 3"; for delete with none it is "delete takes 1 argument (session), not 0". The singular is
    // used only when one is the sole count accepted, and the brackets are dropped when the command
    // has no parameters.
    throw CommandError(CommandFailure::Usage,
                       std::string(command.name) + " takes " + fewest + std::to_string(count) +
                           (count == 1 && fewest.empty() ? " argument" : " arguments") +
                           (names.empty() ? "" : " (" + names + ")") + ", not " +
                           std::to_string(arguments.size()));
}

} // namespace

// FromMoment and ToMoment share their names with From and To. That stays unambiguous because no
// row holds both kinds. With no default in the switch, a compiler that warns of unhandled
// enumerators can point out a parameter added without a name.
const char* parameterName(Parameter parameter) {
    switch (parameter) {
    case Parameter::Title:
        return "title";
    case Parameter::Estimate:
        return "estimate";
    case Parameter::From:
        return "from";
    case Parameter::To:
        return "to";
    case Parameter::By:
        return "by";
    case Parameter::At:
        return "at";
    case Parameter::Session:
        return "session";
    case Parameter::FromMoment:
        return "from";
    case Parameter::ToMoment:
        return "to";
    case Parameter::Start:
        return "start";
    case Parameter::End:
        return "end";
    case Parameter::Project:
        return "project";
    // None leaves the switch and gets the empty string below, so the result is never a null
    // pointer.
    case Parameter::None:
        break;
    }
    return "";
}

// The view stays valid for the whole run, since the table has static storage; the pointers the
// lookups below return do too.
std::span<const CommandInfo> commandTable() {
    return table;
}

// None, Help and Version have no row, so callers must be ready for nullptr.
const CommandInfo* commandInfo(Verb verb) {
    for (const CommandInfo& command : table)
        if (command.verb == verb) return &command;
    return nullptr;
}

// The comparison is exact and minds case: "Start" finds nothing here, though it is a method name.
const CommandInfo* commandNamed(const QString& name) {
    for (const CommandInfo& command : table)
        if (name == QLatin1String(command.name)) return &command;
    return nullptr;
}

// The test is for zero or more because zero is a valid count: "Hide" takes no arguments, and
// neither does "Stop", the form without a moment. Both "Start" and "StartAt" lead to the row of
// start.
const CommandInfo* commandOfMethod(const QString& method) {
    for (const CommandInfo& command : table)
        if (argumentsOfMethod(command, method) >= 0) return &command;
    return nullptr;
}

// Each dash is dropped and makes the next character a capital; `upper` begins as true so that the
// first one is a capital too. "toggle-window" gives "ToggleWindow".
QString methodName(const QString& name) {
    QString method;
    bool upper = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('-')) {
            upper = true;
            continue;
        }
        method += upper ? c.toUpper() : c;
        upper = false;
    }
    return method;
}

// The bound is tested before the element is read, because a full list has no None to stop at: edit
// uses all four places. The span refers to the row passed in, so that row must outlive it.
std::span<const Parameter> parametersOf(const CommandInfo& command) {
    std::size_t count = 0;
    while (count < command.parameters.size() && command.parameters[count] != Parameter::None) ++count;
    return std::span(command.parameters).first(count);
}

// The emptiness test must come first, as back() on an empty span is undefined; hide and quit,
// among others, have no parameters. At counts only in last place, which is what lets mustBeSent
// fill it in at the end.
bool takesMoment(const CommandInfo& command) {
    const std::span<const Parameter> parameters = parametersOf(command);
    return !parameters.empty() && parameters.back() == Parameter::At;
}

// The own method comes first and the one with the moment last. A command without a moment has a
// single entry that is both first and last, and methodOf and argumentsOfMethod rely on this.
QStringList methodsOf(const CommandInfo& command) {
    const QString own = methodName(QLatin1String(command.name));
    return takesMoment(command) ? QStringList{own, own + momentMethodEnd} : QStringList{own};
}

// For start, two arguments choose "StartAt" and one chooses "Start". Other counts also get the own
// method: the number is not checked here.
QString methodOf(const CommandInfo& command, qsizetype arguments) {
    const QStringList methods = methodsOf(command);
    return arguments == static_cast<qsizetype>(parametersOf(command).size()) ? methods.last()
                                                                             : methods.first();
}

qsizetype argumentsOfMethod(const CommandInfo& command, const QString& method) {
    const auto count = static_cast<qsizetype>(parametersOf(command).size());
    const QStringList methods = methodsOf(command);
    // The last method must be compared first. For hide the only method is both first and last, and
    // the next line would give 0 - 1 = -1, as if "Hide" were not its method. For start this line
    // answers 2 to "StartAt" and the next one 1 to "Start".
    if (method == methods.last()) return count;
    if (method == methods.first()) return count - 1; // the own method of one that takes a moment
    return -1;
}

bool needsRunningCopy(const CommandInfo& command) {
    return command.act != nullptr;
}

// The null check covers verbs without a row, which thus take no --launch.
bool acceptsLaunch(Verb verb) {
    const CommandInfo* command = commandInfo(verb);
    return command && (command->options & Option::Launch) != 0;
}

bool takesActivationToken(Verb verb, bool launch) {
    return verb == Verb::Show || verb == Verb::ToggleWindow ||
           (launch && (verb == Verb::Start || verb == Verb::Add || verb == Verb::Continue));
}

// A wrong number of arguments throws before anything is carried out. `commands` serves all three
// kinds of row, as it converts to the narrower interfaces that read and mend take. The last branch
// calls `read` untested, so a row must set one of the three functions.
CommandResult perform(Commands& commands, const CommandInfo& command, const QStringList& arguments) {
    const QStringList sent = mustBeSent(command, arguments);
    if (command.mend) return command.mend(commands, sent);
    return command.act ? command.act(commands, sent) : command.read(commands, sent);
}

CommandResult performAtRest(ReadCommands& files, const CommandInfo& command, const QStringList& arguments,
                            MendCommands* mends) {
    // The count is checked before anything else, so a wrong number is reported as Usage even for a
    // command that would be refused for want of a running copy.
    const QStringList sent = mustBeSent(command, arguments);
    if (command.read) return command.read(files, sent);
    if (command.mend && mends) return command.mend(*mends, sent);
    // Reached by rows with `act`, and by mends when `mends` is null. The hint follows the row's
    // options: start names --launch, while quit and the mends, which do not take it, get the short
    // text.
    throw CommandError(CommandFailure::NotRunning, (command.options & Option::Launch)
                                                       ? "Orvanta is not running (--launch starts it first)"
                                                       : "Orvanta is not running");
}

} // namespace orvanta
