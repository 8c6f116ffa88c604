#include "forms/remote_commands.h"

#include "forms/Orvanta_main.h"
#include "model/command_output.h"
#include "model/errors.h"
#include "model/title_text.h"
#include "shell/history_mends.h"
#include "shell/journal_queries.h"

#include <QDate>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

namespace orvanta {

RemoteCommands::RemoteCommands(TMainOVForm& window) : QObject(&window), window_(window) {
    connect(&window_, &TMainOVForm::statusChanged, this, &RemoteCommands::windowChanged);
    announced_ = window_.status();
}

void RemoteCommands::windowChanged(bool always) {
    const ProgramStatus now = window_.status();
    // A second passing is no change; a minute of the session is.
    const auto key = [](const ProgramStatus& s) {
        return std::tuple(s.running, s.project, s.estimate, std::int64_t{s.used} - s.seconds);
    };
    if (!always && key(now) == key(announced_)) return;
    announced_ = now;
    emit statusChanged(now);
}

void RemoteCommands::announce() {
    emit statusChanged(window_.status());
}

void RemoteCommands::mustRun() const {
    if (window_.ending()) throw CommandError(CommandFailure::NotRunning, "Orvanta is ending");
}

int RemoteCommands::rowOf(const std::string& wanted) const {
    const Projects& projects = window_.projects();
    for (std::size_t row = 0; row < projects.size(); ++row)
        if (projects[row].title == wanted || titleAsUtf8(projects[row].title) == wanted)
            return static_cast<int>(row);
    // The title as the text output shows one: its control characters cannot reach the terminal.
    throw CommandError(CommandFailure::NoSuchProject,
                       "there is no project titled '" + titleAsText(wanted) + "'");
}

int RemoteCommands::selectedRow() const {
    const int row = window_.selectedRow();
    if (row < 0) throw CommandError(CommandFailure::NoSuchProject, "no project is selected");
    return row;
}

void RemoteCommands::changeOrWait(const std::function<void()>& change) {
    if (!window_.change(change))
        throw CommandError(CommandFailure::Waiting, "waiting for you to answer a box in Orvanta");
}

void RemoteCommands::start(const std::string& title) {
    mustRun();
    // Refused at once when there is no such project now; found again when its turn comes.
    const auto row = [this, title] { return title.empty() ? selectedRow() : rowOf(title); };
    row();
    changeOrWait([this, row] { window_.startProject(row()); });
}

void RemoteCommands::stop() {
    mustRun();
    changeOrWait([this] { window_.StopBtnClick(); });
}

void RemoteCommands::toggle() {
    mustRun();
    if (!window_.session().logging()) selectedRow();
    changeOrWait([this] {
        if (window_.session().logging())
            window_.StopBtnClick();
        else
            window_.startProject(selectedRow());
    });
}

void RemoteCommands::add(const std::string& title, const QString& estimate) {
    mustRun();
    if (title.empty()) throw CommandError(CommandFailure::Usage, "a project needs a title");
    bool carried = false;
    try {
        carried = window_.addProject(title, estimate.toStdString());
    } catch (const ConvertError& e) {
        throw CommandError(CommandFailure::Usage, withFullStop(e.what()));
    }
    if (!carried) throw CommandError(CommandFailure::Waiting, "waiting for you to answer a box in Orvanta");
}

void RemoteCommands::show() {
    mustRun();
    window_.showInFront();
}

void RemoteCommands::hide() {
    mustRun();
    window_.hideWindow();
}

void RemoteCommands::toggleWindow() {
    mustRun();
    window_.WMHotkey();
}

void RemoteCommands::quit() {
    mustRun();
    // After the answer is on its way; the end tells its errors on standard error, as nobody at the desk
    // asked for it.
    QTimer::singleShot(0, &window_, [this] { window_.endProgram(EndRequest::Command); });
}

ProgramStatus RemoteCommands::status() {
    mustRun();
    return window_.status();
}

ProjectListing RemoteCommands::projects() {
    mustRun();
    ProjectListing list{window_.projects(), -1};
    if (window_.session().logging()) {
        const RecordOverride booked = window_.session().bookedSoFar();
        list.projects[booked.index] = booked.record;
        list.runningRow = static_cast<int>(booked.index);
    }
    return list;
}

ReportResult RemoteCommands::report(const DayRangeRequest& days, const QString& by) {
    mustRun();
    History& history = window_.history();
    ReportResult result = makeReport([&] { return history.sessions(); }, days, by, QDate::currentDate(),
                                     history.clock().utcNow());
    result.unreadable = history.unreadable(); // the rows hold what the other files had
    return result;
}

LogResult RemoteCommands::log(const DayRangeRequest& days) {
    mustRun();
    History& history = window_.history();
    LogResult result =
        makeLog([&] { return history.sessions(); }, days, QDate::currentDate(), history.clock().utcNow());
    result.unreadable = history.unreadable();
    return result;
}

LogResult RemoteCommands::mend(const std::function<LogResult(History&)>& work) {
    mustRun();
    // What the mend came to, kept for as long as it waits: the caller hears it when it is made at once.
    struct Outcome {
        std::optional<LogResult> result;
        std::exception_ptr failure;
        bool late = false; // the caller was told that it waits: a refusal is told in a box
    };
    const auto outcome = std::make_shared<Outcome>();
    const bool carried = window_.change([this, outcome, work] {
        try {
            outcome->result = work(window_.history());
        } catch (const CommandError& e) {
            if (!outcome->late) throw;
            window_.showMendRefusal(e.what());
        } catch (const IOError& e) {
            if (!outcome->late) throw;
            window_.showMendRefusal(e.what());
        }
        window_.historyMended();
    });
    if (!carried) {
        outcome->late = true;
        throw CommandError(CommandFailure::Waiting, "waiting for you to answer a box in Orvanta");
    }
    return *outcome->result;
}

LogResult RemoteCommands::track(const std::string& title, const QString& from, const QString& to) {
    return mend([=](History& history) { return trackOn(history, title, from, to); });
}

LogResult RemoteCommands::edit(const std::string& session, const QString& start, const QString& end,
                               const std::string& project) {
    mustRun();
    // A name that names no one session is refused at once; the rest when its turn comes.
    sessionNamedBy(window_.history(), session);
    return mend([=](History& history) { return editOn(history, session, start, end, project); });
}

LogResult RemoteCommands::remove(const std::string& session) {
    mustRun();
    sessionNamedBy(window_.history(), session);
    return mend([=](History& history) { return removeOn(history, session); });
}

} // namespace orvanta
