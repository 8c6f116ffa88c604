#pragma once
// The read commands without a running copy: the data file and the journal read as they lie, never
// written and never locked. Nothing runs then, and the commands that change something are refused.

#include "model/clock.h"
#include "shell/commands.h"

#include <string>

namespace orvanta {

class FilesAtRest : public Commands {
public:
    FilesAtRest(std::string dataFolder, const Clock& clock);

    void start(const std::string& title) override;
    void stop() override;
    void toggle() override;
    void add(const std::string& title, const QString& estimate) override;
    void show() override;
    void hide() override;
    void toggleWindow() override;
    void quit() override;
    ProgramStatus status() override;
    ProjectListing projects() override;
    ReportResult report(const DayRangeRequest& days, const QString& by) override;
    LogResult log(const DayRangeRequest& days) override;

private:
    [[noreturn]] static void notRunning();
    Projects table() const;
    // Every machine's sessions; this machine's sessions that a crash left open are closed as the next
    // start will close them, with the seconds the table holds. The journal files that could not be read
    // are named in `unreadable`.
    std::vector<Session> sessions(std::vector<std::string>& unreadable) const;

    std::string folder_;
    const Clock& clock_;
};

} // namespace orvanta
