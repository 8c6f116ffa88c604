#pragma once
// The commands' results as structured values: what D-Bus carries (a{sv}, arrays of a{sv}) and what the
// command line's socket carries as JSON, and back. Titles travel as UTF-8 text.

#include "shell/commands.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvanta {

QVariantMap statusValue(const ProgramStatus& status);
ProgramStatus statusOf(const QVariantMap& value);

QVariantList projectsValue(const ProjectListing& list);
ProjectListing projectListingOf(const QVariantList& value);

QVariantMap reportValue(const ReportResult& report);
ReportResult reportOf(const QVariantMap& value);

QVariantMap logValue(const LogResult& log);
LogResult logOf(const QVariantMap& value);

// A command by its name on the command line ("toggle-window") and its arguments, carried out on
// `commands`: the socket's way in. Its result as a value; an invalid QVariant for commands that have
// none. CommandError for an unknown command or wrong arguments, and from the command itself.
QVariant carryOut(Commands& commands, const QString& verb, const QStringList& arguments);

// The D-Bus method of a command named as on the command line: "toggle-window" is "ToggleWindow".
QString methodName(const QString& verb);

} // namespace orvanta
