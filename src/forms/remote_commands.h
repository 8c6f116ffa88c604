#pragma once
// The commands from outside (the command line, D-Bus) carried out on the main window, as its own
// controls would: one window, one table, one writer.

#include "shell/commands.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace orvanta {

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
