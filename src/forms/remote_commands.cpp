#include "forms/remote_commands.h"

#include "forms/Orvanta_main.h"
#include "model/command_output.h"
#include "model/errors.h"
#include "model/title_text.h"
#include "shell/history_mends.h"
#include "shell/journal_queries.h"
#include "shell/moments.h"

#include <QDate>
#include <QTimer>

#include <algorithm>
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

void RemoteCommands::mayRead() const {
    mustRun();
    if (!window_.readable()) throw CommandError(CommandFailure::NotReady, "Orvanta is starting");
}

void RemoteCommands::mayChange() const {
    mustRun();
    if (!window_.startedUp()) throw CommandError(CommandFailure::NotReady, "Orvanta is starting");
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

std::int64_t RemoteCommands::momentNamed(const QString& at) const {
    return momentOf(at, window_.history().clock().utcNow()); // CommandError (Usage) for no moment
}

void RemoteCommands::startOn(const std::function<int()>& row, std::optional<std::int64_t> at) {
    // Refused at once when there is no such project now; found again when its turn comes.
    row();
    if (!at) {
        changeOrWait([this, row] { window_.startProject(row()); });
        return;
    }
    // Refused in the same words when the journal changed while it waited for its turn.
    changeOrWait([this, row, moment = *at] {
        if (const std::string why = window_.startProjectAt(row(), moment); !why.empty())
            throw CommandError(CommandFailure::Usage, why);
    });
}

void RemoteCommands::start(const std::string& title) {
    startAt(title, QString());
}

void RemoteCommands::startAt(const std::string& title, const QString& at) {
    mayChange();
    const std::optional<std::int64_t> moment =
        at.isEmpty() ? std::nullopt : std::optional<std::int64_t>(momentNamed(at));
    startOn([this, title] { return title.empty() ? selectedRow() : rowOf(title); }, moment);
}

void RemoteCommands::stop() {
    mayChange();
    changeOrWait([this] { window_.StopBtnClick(); });
}

void RemoteCommands::stopAt(const QString& at) {
    mayChange();
    if (at.isEmpty()) return stop();
    const std::int64_t moment = momentNamed(at);
    changeOrWait([this, moment] {
        if (const std::string why = window_.stopAt(moment); !why.empty())
            throw CommandError(CommandFailure::Usage, why);
    });
}

void RemoteCommands::continueLast(const QString& at) {
    mayChange();
    const std::optional<std::int64_t> moment =
        at.isEmpty() ? std::nullopt : std::optional<std::int64_t>(momentNamed(at));
    // The project of the session that ended last (the running one, while one runs here), found again
    // when its turn comes.
    const auto row = [this] {
        if (window_.session().logging()) return window_.session().activeProject();
        const std::vector<Session> sessions = window_.history().sessions();
        const Session* last = nullptr;
        for (const Session& s : sessions)
            if (s.end &&
                (!last || std::pair(s.end->utc, s.start.utc) >= std::pair(last->end->utc, last->start.utc)))
                last = &s;
        if (!last) throw CommandError(CommandFailure::NoSuchProject, "there is no session to continue");
        const std::optional<std::size_t> found = rowOfProject(window_.projects(), last->title, last->place);
        if (!found)
            throw CommandError(CommandFailure::NoSuchProject, "the project of the last session, '" +
                                                                  titleAsText(last->title) +
                                                                  "', is no longer in the list");
        return static_cast<int>(*found);
    };
    startOn(row, moment);
}

void RemoteCommands::toggle() {
    mayChange();
    if (!window_.session().logging()) selectedRow();
    changeOrWait([this] {
        if (window_.session().logging())
            window_.StopBtnClick();
        else
            window_.startProject(selectedRow());
    });
}

void RemoteCommands::add(const std::string& title, const QString& estimate) {
    mayChange();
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
    mayChange();
    window_.showInFront();
}

void RemoteCommands::hide() {
    mayChange();
    window_.hideWindow();
}

void RemoteCommands::toggleWindow() {
    mayChange();
    window_.WMHotkey();
}

void RemoteCommands::quit() {
    mustRun();
    // After the answer is on its way; the end tells its errors on standard error, as nobody at the desk
    // asked for it. Also while a box of the start-up is open: it closes as cancelled, and the start-up
    // ends without showing the window, as at an end signal.
    QTimer::singleShot(0, &window_, [this] { window_.endProgram(EndRequest::Command); });
}

ProgramStatus RemoteCommands::status() {
    mayRead();
    return window_.status();
}

ProjectListing RemoteCommands::projects() {
    mayRead();
    ProjectListing list{window_.projects(), -1};
    if (window_.session().logging()) {
        const RecordOverride booked = window_.session().bookedSoFar();
        list.projects[booked.index] = booked.record;
        list.runningRow = static_cast<int>(booked.index);
    }
    return list;
}

ReportResult RemoteCommands::report(const DayRangeRequest& days, const QString& by) {
    mayRead();
    History& history = window_.history();
    ReportResult result = makeReport([&] { return history.sessions(); }, days, by, QDate::currentDate(),
                                     history.clock().utcNow());
    result.unreadable = history.unreadable(); // the rows hold what the other files had
    return result;
}

LogResult RemoteCommands::log(const DayRangeRequest& days) {
    mayRead();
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
