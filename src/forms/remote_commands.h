#pragma once
// The commands from outside (the command line, D-Bus) carried out on the main window, as its own
// controls would: one window, one table, one writer.

#include "shell/commands.h"

#include <QObject>

#include <functional>

namespace orvanta {

class History;
class TMainOVForm;

class RemoteCommands : public QObject, public Commands {
    Q_OBJECT
public:
    explicit RemoteCommands(TMainOVForm& window);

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
    LogResult track(const std::string& title, const QString& from, const QString& to) override;
    LogResult edit(const std::string& session, const QString& start, const QString& end,
                   const std::string& project) override;
    LogResult remove(const std::string& session) override;

    // The status as the window has it now, for those who follow it.
    void announce();

signals:
    // A start, a stop, a switch, a minute of a session, a mend of it, or the end of the program.
    void statusChanged(const ProgramStatus& status);

private:
    // Refuses every command once the program is ending.
    void mustRun() const;
    // A change carried out on the window, or waiting its turn behind a box the user is to answer: then
    // CommandError Waiting.
    void changeOrWait(const std::function<void()>& change);
    // A mend of the history, made as one change of the window, or waiting its turn behind a box the user
    // is to answer (then CommandError Waiting, and what the mend says when its turn comes is told in a
    // box). The history window, when open, shows it at once.
    LogResult mend(const std::function<LogResult(History&)>& work);
    // The row of the first project titled `title` (its bytes, or its text as shown).
    int rowOf(const std::string& title) const;
    int selectedRow() const;
    void windowChanged(bool always);

    TMainOVForm& window_;
    ProgramStatus announced_;
};

} // namespace orvanta
