/*
 * Turns the text arguments of a mend into moments, a project and a session, has History make the
 * change, and answers with a log of the one session concerned. Adding and editing read the
 * sessions again afterwards, so their answer shows what the journal now holds; removing answers
 * with the session as it was before. A refusal from History comes back as text and leaves here as
 * a CommandError.
 */
#include "shell/history_mends.h"

#include "model/session_names.h"
#include "model/title_text.h"
#include "shell/moments.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace orvanta {

namespace {

std::int64_t momentArgument(const QString& text, std::int64_t now) {
    return momentOf(text, now); // CommandError Usage with its reason
}

// The first project titled `wanted` (its bytes, or its text as shown): its title and place as the
// journal names them.
std::optional<std::pair<std::string, std::int32_t>> projectTitled(const Projects& projects,
                                                                  const std::string& wanted) {
    // Rows are tried in table order and either form of the title is enough, so the first row that
    // matches wins.
    for (std::size_t row = 0; row < projects.size(); ++row)
        if (projects[row].title == wanted || titleAsUtf8(projects[row].title) == wanted)
            return std::pair(projects[row].title, placeOf(projects, row));
    return std::nullopt;
}

// The day is taken in the local time zone, so the same instant can give another date on a machine
// set elsewhere.
std::string dayOf(std::int64_t utc) {
    return QDateTime::fromSecsSinceEpoch(utc).date().toString(Qt::ISODate).toStdString();
}

// A log of the one session, all of its seconds within, with its short name among `all` (the journal's
// sessions, with the one mended or just before it was removed).
LogResult logOfOne(const Session& session, std::vector<Session> all, std::int64_t now) {
    LogResult log;
    // A session still open is shown as running up to `now`.
    const std::int64_t end = session.end ? session.end->utc : now;
    log.from = dayOf(session.start.utc);
    log.to = dayOf(end);
    log.period = {session.start.utc, end};
    log.now = now;
    log.sessions = {session};
    const auto same = [&](const Session& s) { return s.name == session.name; };
    // The session must be in the list before the short names are made: the search below then
    // always finds it, and its index picks the name at the same position.
    if (std::none_of(all.begin(), all.end(), same)) all.push_back(session);
    const std::vector<std::string> names = shortNames(all);
    log.names = {names[static_cast<std::size_t>(std::find_if(all.begin(), all.end(), same) - all.begin())]};
    return log;
}

// A refusal of History: the project it names is missing (NoSuchProject), or the mend (Usage).
void mustBeMade(const std::string& refusal, bool projectKnown) {
    // An empty text means that History made the change.
    if (refusal.empty()) return;
    throw CommandError(projectKnown ? CommandFailure::Usage : CommandFailure::NoSuchProject, refusal);
}

} // namespace

// The prefix must fit exactly one session; no match and several matches are refused with different
// failures, so a mend never falls on a guessed session.
Session sessionNamedBy(History& history, const std::string& prefix) {
    const std::vector<Session> sessions = history.sessions();
    const std::vector<std::size_t> found = sessionsNamed(sessions, prefix);
    if (found.empty())
        throw CommandError(CommandFailure::NoSuchProject,
                           "no session is named '" + titleAsText(prefix) + "'");
    if (found.size() > 1)
        throw CommandError(CommandFailure::Usage, "'" + titleAsText(prefix) + "' names " +
                                                      std::to_string(found.size()) +
                                                      " sessions; give more of the name");
    return sessions[found.front()];
}

LogResult trackOn(History& history, const std::string& title, const QString& from, const QString& to) {
    // Both moments are read against this one `now`, so that start and end cannot be judged by
    // different clocks.
    const std::int64_t now = history.clock().utcNow();
    const std::int64_t start = momentArgument(from, now);
    const std::int64_t end = momentArgument(to, now);
    const auto project = projectTitled(history.projects(), title);
    // The names are collected before the add, as the new session is recognised afterwards by its
    // absence from this set.
    std::unordered_set<std::string> before;
    for (const Session& session : history.sessions()) before.insert(session.name);
    // A title found in the table is passed in the table's own bytes with its place. One not found
    // still goes to History as typed, and a refusal is then reported as NoSuchProject.
    mustBeMade(project ? history.add(project->first, start, end, project->second)
                       : history.add(title, start, end),
               project.has_value());
    // The new session is the one whose name was not there before.
    const std::vector<Session> after = history.sessions();
    for (const Session& session : after)
        if (!before.count(session.name)) return logOfOne(session, after, history.clock().utcNow());
    throw CommandError(CommandFailure::Failed, "the new session cannot be read back from the journal");
}

LogResult editOn(History& history, const std::string& session, const QString& start, const QString& end,
                 const std::string& project) {
    // The moments are read before the session is looked up, so a bad moment is refused first, even
    // when the session name is wrong too.
    const std::int64_t now = history.clock().utcNow();
    const std::optional<std::int64_t> newStart =
        start.isEmpty() ? std::nullopt : std::optional(momentArgument(start, now));
    const std::optional<std::int64_t> newEnd =
        end.isEmpty() ? std::nullopt : std::optional(momentArgument(end, now));
    const Session old = sessionNamedBy(history, session);
    // Without a new project, the session keeps its own title and place, and `known` stays true so
    // that a refusal counts as Usage.
    std::string title = old.title;
    std::int32_t place = old.place;
    bool known = true;
    if (!project.empty()) {
        const auto found = projectTitled(history.projects(), project);
        known = found.has_value();
        title = found ? found->first : project;
        place = found ? found->second : 1;
    }
    // An end not given is filled from the old session: for one from 1000 to 4600 with only a new
    // start of 1600, change gets 1600 and 4600. It stays empty when the session is still open and
    // no end was given.
    std::optional<std::int64_t> until = newEnd;
    if (!until && old.end) until = old.end->utc;
    mustBeMade(history.change(old.name, title, newStart.value_or(old.start.utc), until, place), known);
    const std::vector<Session> after = history.sessions();
    // The mended session is found again by its full name, not by the prefix the caller typed.
    for (const Session& mended : after)
        if (mended.name == old.name) return logOfOne(mended, after, history.clock().utcNow());
    throw CommandError(CommandFailure::Failed, "the session cannot be read back from the journal");
}

LogResult removeOn(History& history, const std::string& session) {
    // Taken before the removal, so that the short name in the answer is worked out among the
    // sessions that included this one.
    const std::vector<Session> before = history.sessions();
    const Session old = sessionNamedBy(history, session);
    // No project is named here, so any refusal is reported as Usage.
    mustBeMade(history.remove(old.name), true);
    return logOfOne(old, before, history.clock().utcNow());
}

} // namespace orvanta
