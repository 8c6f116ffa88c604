#pragma once
// The read commands without a running copy: the data file and the journal read as they lie, never
// written and never locked. Nothing runs then; the other commands are refused before they come here
// (performAtRest).

#include "model/clock.h"
#include "shell/commands.h"

#include <string>

namespace orvanta {

class FilesAtRest : public ReadCommands {
public:
    FilesAtRest(std::string dataFolder, const Clock& clock);

    ProgramStatus status() override;
    ProjectListing projects() override;
    ReportResult report(const DayRangeRequest& days, const QString& by) override;
    LogResult log(const DayRangeRequest& days) override;

private:
    Projects table() const;
    // Every machine's sessions; this machine's sessions that a crash left open are closed as the next
    // start will close them, with the seconds the table holds. The journal files that could not be read
    // are named in `unreadable`.
    std::vector<Session> sessions(std::vector<std::string>& unreadable) const;

    std::string folder_;
    const Clock& clock_;
};

} // namespace orvanta
