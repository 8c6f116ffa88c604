#pragma once
// The command line: "orvanta [COMMAND] [OPTIONS]". Without a command the program starts as ever (Qt's
// own options, such as -platform or the session manager's -session, go to Qt); with one, the command is
// carried out by the running copy, or read from the files when it only reads.

#include "shell/command_table.h"

#include <QString>
#include <QStringList>

namespace orvanta {

struct CommandLine {
    Verb verb = Verb::None;
    Verb helpOf = Verb::None; // for Help: the command asked about; None for the whole program
    QStringList arguments;    // start: [TITLE]; add: TITLE [ESTIMATE]
    QString format = QStringLiteral("text");
    bool follow = false;
    bool launch = false;
    DayRangeRequest days;
    QString by = QStringLiteral("project");
    QString at; // --at: the moment in momentText's exact form; empty when not given
    // edit: the new start and end (the exact form of momentText, as track's FROM and TO in `arguments`
    // are) and the project's title; empty when not given.
    QString start;
    QString end;
    QString project;
};

// The command line without the program's name, each argument as argumentText made it of its bytes.
// CommandError (Usage) with one line saying what is wrong; also for a title that holds a CR, LF, NUL or
// byte 26 (see titleFromOutside). Moments are read here (momentOf, at the wall clock's now) and kept in
// the exact form of momentText, which the running copy reads as the same second.
CommandLine parseCommandLine(const QStringList& arguments);

// The command's name as typed ("toggle-window"); "orvanta" for None.
QString verbName(Verb verb);
// What the command sends to the running copy (its row's parameters), from the command line: TITLE and
// ESTIMATE as given (empty when left out), the days and the period of a report.
QStringList callArguments(const CommandLine& line);

// The help text: of the whole program (None), or of one command; ends in a line end.
QString helpText(Verb verb);

} // namespace orvanta
