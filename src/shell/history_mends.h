#pragma once
// The mends of the history from outside (track, edit, delete), made on a History by the window's rules:
// the running copy makes them on its own, and a command makes them on the files when no copy runs.

#include "model/history.h"
#include "shell/commands.h"

#include <QString>

#include <string>

namespace orvanta {

// Each refuses what History refuses, in its words: CommandError NoSuchProject when the project is not in
// the table, Usage otherwise. A moment that momentOf does not read is refused as Usage; a SESSION as
// MendCommands says. IOError when the journal cannot be written.
LogResult trackOn(History& history, const std::string& title, const QString& from, const QString& to);
LogResult editOn(History& history, const std::string& session, const QString& start, const QString& end,
                 const std::string& project);
LogResult removeOn(History& history, const std::string& session);
// The session that `prefix` names, as MendCommands says: CommandError NoSuchProject when none has it,
// Usage when several do.
Session sessionNamedBy(History& history, const std::string& prefix);

} // namespace orvanta
