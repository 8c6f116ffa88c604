#pragma once
// The commands' results as structured values: what D-Bus carries (a{sv}, arrays of a{sv}) and what the
// command line's socket carries as JSON, and back. Titles travel as UTF-8 text; titles and other
// arguments from outside come in as the bytes the caller gave.

#include "shell/command_table.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <string_view>

namespace orvanta {

// An argument from outside (the command line, the socket) as text that keeps its bytes: the bytes as
// UTF-8, with each byte that is not part of valid UTF-8 held as the code unit U+DC80 to U+DCFF, which
// no valid text holds. argumentBytes gives back exactly the bytes; for valid text, its UTF-8.
QString argumentText(std::string_view bytes);
std::string argumentBytes(const QString& argument);
// Whether the argument is valid text, which D-Bus can carry: it holds no byte kept as above.
bool isText(const QString& argument);

// A project's title from outside, its bytes. CommandError (Usage) when it holds a CR, LF, NUL or byte 26,
// which a title on one line of the data file cannot: such a title is refused, never changed.
std::string titleFromOutside(const QString& argument);

QVariantMap statusValue(const ProgramStatus& status);
ProgramStatus statusOf(const QVariantMap& value);

QVariantList projectsValue(const ProjectListing& list);
ProjectListing projectListingOf(const QVariantList& value);

QVariantMap reportValue(const ReportResult& report);
ReportResult reportOf(const QVariantMap& value);

QVariantMap logValue(const LogResult& log);
LogResult logOf(const QVariantMap& value);

// A command's result as a value, and back from the value; an invalid QVariant for Nothing.
QVariant valueOf(const CommandResult& result);
CommandResult resultOf(Answer answer, const QVariant& value);

// A command by its name on the command line ("toggle-window") and the arguments it sends, carried out on
// `commands`: the socket's and D-Bus's way in. Its result as a value (valueOf). CommandError for an
// unknown command or wrong arguments, and from the command itself.
QVariant carryOut(Commands& commands, const QString& verb, const QStringList& arguments);

} // namespace orvanta
