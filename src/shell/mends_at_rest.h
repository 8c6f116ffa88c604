#pragma once
// The mends of the history when no copy runs: the command holds the data folder as a starting copy
// would, for as long as its write takes, and writes the journal and the data file as the program does.
// When a copy holds the folder (one started meanwhile), nothing is written.

#include "model/clock.h"
#include "shell/commands.h"

#include <functional>
#include <string>

namespace orvanta {

class History;

class MendsAtRest : public MendCommands {
public:
    // `dataHome` is the user's data folder, in which the program's own folder lives.
    MendsAtRest(std::string dataHome, const Clock& clock);

    LogResult track(const std::string& title, const QString& from, const QString& to) override;
    LogResult edit(const std::string& session, const QString& start, const QString& end,
                   const std::string& project) override;
    LogResult remove(const std::string& session) override;

private:
    // Claims the folder, loads the table and makes the mend on a history of the files. CommandError
    // Failed when a copy holds the folder, when the table cannot be read, and when the journal or the
    // data file cannot be written.
    LogResult mend(const std::function<LogResult(History&)>& work);

    std::string home_;
    const Clock& clock_;
};

} // namespace orvanta
