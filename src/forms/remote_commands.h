#pragma once
// The commands from outside (the command line, D-Bus) carried out on the main window, as its own
// controls would: one window, one table, one writer. They may be given to the socket and the bus before
// the start-up, and answer as a starting copy until it has got far enough (see mayRead and mayChange).

#include "shell/commands.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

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
    void startAt(const std::string& title, const QString& at) override;
    void stopAt(const QString& at) override;
    void continueLast(const QString& at) override;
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
    // While the start-up runs, CommandError NotReady: those that read wait until the files are read (a box
    // of the start-up may be open then, and they are answered inside it); those that change something
    // wait until the start-up is over, so that none runs in its middle. Quit may come at any time.
    void mayRead() const;
    void mayChange() const;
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
    // The moment `at` names (momentOf, by the window's clock); Usage when it names none.
    std::int64_t momentNamed(const QString& at) const;
    // A start on the row that `row` finds at the moment (none: now), as the window's own start; one dated
    // to a moment is refused as the history window refuses such a session.
    void startOn(const std::function<int()>& row, std::optional<std::int64_t> at);

    TMainOVForm& window_;
    ProgramStatus announced_;
};

} // namespace orvanta
