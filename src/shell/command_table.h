#pragma once
// The commands from outside, one row each: the command line's parser and help, the command line's way to
// the running copy, the socket's and D-Bus's ways in, and the commands without a running copy all go by
// this table. A row says what a command is called, what it takes on the command line, what it sends to
// the running copy (its D-Bus method's arguments) and what it answers, whether it needs the running copy,
// and which of the `Commands` carries it out.

#include "shell/commands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <variant>

namespace orvanta {

enum class Verb {
    None, // no command: the program itself
    Help, // "orvanta --help", or "--help" after a command (then `helpOf` names it)
    Version,
    Start,
    Stop,
    Toggle,
    Add,
    Show,
    Hide,
    ToggleWindow,
    Quit,
    Status,
    Projects,
    Report,
    Log,
    Continue,
    Track,
    Edit,
    Delete,
};

// The options a command takes on the command line besides its arguments (CommandInfo::options).
struct Option {
    enum : unsigned {
        Format = 1,
        Follow = 2,
        Launch = 4, // starts Orvanta first when none runs
        From = 8,
        To = 16,
        By = 32,
        At = 64,            // the moment a start or a stop is dated to
        Start = 1u << 8,    // edit: --start MOMENT
        End = 1u << 9,      // edit: --end MOMENT
        Project = 1u << 10, // edit: --project TITLE
    };
};

// What a command sends to the running copy: its TITLE and ESTIMATE, the values of --from, --to and --by,
// the moment of --at, a SESSION, the moments a session runs FROM and TO (given as arguments) or its new
// START and END and PROJECT (given as options). Named as the arguments of the command's D-Bus method; None
// ends the list.
enum class Parameter {
    None,
    Title,
    Estimate,
    From,
    To,
    By,
    At,
    Session,
    FromMoment,
    ToMoment,
    Start,
    End,
    Project
};
const char* parameterName(Parameter parameter); // "title"

// What a command answers: nothing, or one of the results. Answer names them in the order that
// CommandResult holds them.
using CommandResult = std::variant<std::monostate, ProgramStatus, ProjectListing, ReportResult, LogResult>;
enum class Answer { Nothing, Status, Projects, Report, Log };

struct CommandInfo {
    Verb verb;
    const char* name; // as typed and as the socket carries it: "toggle-window"; D-Bus: methodName
    // The help: its line in the list of commands, and its text (the usage line is made of the rest).
    const char* brief;
    const char* summary;
    unsigned options = 0; // Option bits
    int minArguments = 0; // on the command line, where they are the first of `parameters`
    int maxArguments = 0;
    const char* formats = ""; // the values of --format, separated by '|'
    // What it sends to the running copy, in order: its arguments (given or not), then the values of its
    // options.
    std::array<Parameter, 4> parameters{};
    Answer answer = Answer::Nothing;
    bool longAnswer = false; // an answer that grows with the table or the journal, waited for longer
    // How it is carried out, on the arguments it sends. `read`: a command that only reads, carried out
    // on the files (FilesAtRest) as well when no copy runs. `act`: one that needs the running copy. `mend`:
    // a mend of the history, carried out on the files under the data folder's lock when no copy runs
    // (MendsAtRest). A row sets one of the three.
    CommandResult (*read)(ReadCommands& commands, const QStringList& arguments) = nullptr;
    CommandResult (*act)(Commands& commands, const QStringList& arguments) = nullptr;
    CommandResult (*mend)(MendCommands& commands, const QStringList& arguments) = nullptr;
};

// Every command, in the order the help lists them.
std::span<const CommandInfo> commandTable();
// The row of a command; nullptr for None, Help, Version, and for a name or method no command has.
const CommandInfo* commandInfo(Verb verb);
const CommandInfo* commandNamed(const QString& name);
const CommandInfo* commandOfMethod(const QString& method);

// The D-Bus method of a command named as on the command line: "toggle-window" is "ToggleWindow".
QString methodName(const QString& name);
// What the command sends to the running copy (up to the first None).
std::span<const Parameter> parametersOf(const CommandInfo& command);
// Whether the command sends a moment (--at) last. Such a command may leave the moment out (then it means
// now), as callers from before it took one do. On D-Bus it has two methods: its own (methodName), which
// takes no moment, and one named with "At" after it ("StartAt"), which takes the moment last.
bool takesMoment(const CommandInfo& command);
// The D-Bus methods of a command: its own, and for one that takes a moment the one with it.
QStringList methodsOf(const CommandInfo& command);
// The D-Bus method that carries `arguments` of `command` (as callArguments gives them): the one with the
// moment when they hold it.
QString methodOf(const CommandInfo& command, qsizetype arguments);
// How many arguments the D-Bus method `method` of `command` takes; -1 when it is none of its methods.
qsizetype argumentsOfMethod(const CommandInfo& command, const QString& method);
// Whether the command needs the running copy: one that only reads or mends the history does not.
bool needsRunningCopy(const CommandInfo& command);
// Whether the command takes --launch, which starts Orvanta first when none runs. Every command that needs
// the running copy does, but quit: with no copy running there is nothing to end.
bool acceptsLaunch(Verb verb);
// Whether the command takes the caller's activation token to the running copy (`launch`: --launch was
// given): those that bring the window forward, show and toggle-window, and start, add and continue with
// --launch.
bool takesActivationToken(Verb verb, bool launch);

// Carries out `command` on the running copy's commands, with the arguments it sends. CommandError (Usage)
// for another number of arguments, and whatever the command throws.
CommandResult perform(Commands& commands, const CommandInfo& command, const QStringList& arguments);
// The same when no copy runs: a command that only reads is carried out on the files, a mend on `mends`
// (none: refused as the others); any other is refused (NotRunning), with a word about --launch where it
// takes that.
CommandResult performAtRest(ReadCommands& files, const CommandInfo& command, const QStringList& arguments,
                            MendCommands* mends = nullptr);

} // namespace orvanta
