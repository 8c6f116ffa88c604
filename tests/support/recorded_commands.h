#pragma once
// Commands that record each call as the command line would send it, the command's name and then its
// arguments ("add Caf\xc3\xa9 90", "toggle-window"), and answer with what the test set, or throw `refusal`.
// A call that an activation token came with (one pending, see ActivationTokenOffer) is recorded with it,
// which it takes: "show [token abc]".

#include "shell/activation_token.h"
#include "shell/commands.h"

#include <exception>
#include <string>
#include <vector>

namespace orvanta::test {

class RecordedCommands : public Commands {
public:
    std::vector<std::string> calls;
    std::exception_ptr refusal;
    ProgramStatus current;
    ProjectListing listing;
    ReportResult reported;
    LogResult logged;

    void start(const std::string& title) override { called("start " + title); }
    void stop() override { called("stop"); }
    void toggle() override { called("toggle"); }
    void add(const std::string& title, const QString& estimate) override {
        called("add " + title + " " + estimate.toStdString());
    }
    void show() override { called("show"); }
    void hide() override { called("hide"); }
    void toggleWindow() override { called("toggle-window"); }
    void quit() override { called("quit"); }
    ProgramStatus status() override {
        called("status");
        return current;
    }
    ProjectListing projects() override {
        called("projects");
        return listing;
    }
    ReportResult report(const DayRangeRequest& days, const QString& by) override {
        called("report " + days.from.toStdString() + " " + days.to.toStdString() + " " + by.toStdString());
        return reported;
    }
    LogResult log(const DayRangeRequest& days) override {
        called("log " + days.from.toStdString() + " " + days.to.toStdString());
        return logged;
    }
    // A moment is recorded only when one is given, as the command line sends it.
    void startAt(const std::string& title, const QString& at) override {
        called("start " + title + moment(at));
    }
    void stopAt(const QString& at) override { called("stop" + moment(at)); }
    void continueLast(const QString& at) override { called("continue" + moment(at)); }
    LogResult track(const std::string& title, const QString& from, const QString& to) override {
        called("track " + title + " " + from.toStdString() + " " + to.toStdString());
        return logged;
    }
    LogResult edit(const std::string& session, const QString& start, const QString& end,
                   const std::string& project) override {
        called("edit " + session + " " + start.toStdString() + " " + end.toStdString() + " " + project);
        return logged;
    }
    LogResult remove(const std::string& session) override {
        called("delete " + session);
        return logged;
    }

private:
    static std::string moment(const QString& at) { return at.isEmpty() ? "" : " " + at.toStdString(); }
    void called(std::string call) {
        if (const std::string token = takeActivationToken(); !token.empty()) call += " [token " + token + "]";
        calls.push_back(std::move(call));
        if (refusal) std::rethrow_exception(refusal);
    }
};

} // namespace orvanta::test
