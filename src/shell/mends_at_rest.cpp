#include "shell/mends_at_rest.h"

#include "model/errors.h"
#include "model/history.h"
#include "model/logging_session.h"
#include "model/time_texts.h"
#include "shell/data_keeper.h"
#include "shell/history_mends.h"

namespace orvanta {

MendsAtRest::MendsAtRest(std::string dataHome, const Clock& clock)
    : home_(std::move(dataHome)), clock_(clock) {}

LogResult MendsAtRest::mend(const std::function<LogResult(History&)>& work) {
    DataKeeper keeper(home_);
    std::string told; // what the keeper had to say of a failed save
    keeper.setTell([&told](const std::string& text, bool) { told = text; });
    if (!keeper.claim())
        throw CommandError(CommandFailure::Failed,
                           "Orvanta started meanwhile and holds " + keeper.dataFolder() +
                               "; nothing was written (run the command again to mend through it)");
    Projects projects;
    try {
        keeper.openFolder();
        keeper.loadTable(projects);
    } catch (const std::exception& e) {
        throw CommandError(CommandFailure::Failed,
                           keeper.fileNames().dataFile + " cannot be read: " + e.what());
    }
    NoSessionView view;   // no session runs while a command holds the folder
    IsoMomentTexts texts; // nobody reads the session's texts
    LoggingSession session(projects, view, clock_, texts);
    History history(projects, session, keeper, clock_, [&] { keeper.tableChanged(projects, std::nullopt); });
    LogResult result;
    try {
        result = work(history);
    } catch (const IOError& e) {
        throw CommandError(CommandFailure::Failed, withFullStop(e.what()));
    }
    // The journal has the mend; a data file that could not be saved is owed, as the program would leave it.
    if (keeper.saveOwed())
        throw CommandError(CommandFailure::Failed,
                           "the session was mended in the journal, but ov.data could not be saved: " + told);
    return result;
}

LogResult MendsAtRest::track(const std::string& title, const QString& from, const QString& to) {
    return mend([&](History& history) { return trackOn(history, title, from, to); });
}

LogResult MendsAtRest::edit(const std::string& session, const QString& start, const QString& end,
                            const std::string& project) {
    return mend([&](History& history) { return editOn(history, session, start, end, project); });
}

LogResult MendsAtRest::remove(const std::string& session) {
    return mend([&](History& history) { return removeOn(history, session); });
}

} // namespace orvanta
