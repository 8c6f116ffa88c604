// The commands of the command line through the first copy's socket: the server's answers, refusals and
// followers, the client's reading of them, and the values both sides carry.

#include "model/file_kit.h"
#include "shell/activation_token.h"
#include "shell/command_client.h"
#include "shell/command_values.h"
#include "shell/hand_over.h"
#include "shell/instance_requests.h"
#include "shell/instance_server.h"
#include "shell/runtime_folder.h"
#include "shell/user_socket.h"
#include "support/event_loop.h"
#include "support/project_print.h"
#include "support/recorded_commands.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta {
namespace {

using test::application;
using test::waitFor;

// Runs `work` on another thread while this one serves.
template <class F> auto whileServing(F work, int ms = 10000) {
    auto result = std::async(std::launch::async, std::move(work));
    waitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, ms);
    return result.get();
}

// Commands that record each call and answer with what the test set, or throw `refusal`.
using FakeCommands = test::RecordedCommands;

// A client of the server on this thread, sending and reading without blocking while the server is served.
class RawClient {
public:
    explicit RawClient(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ended_ = true;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends `bytes` (as much as the server takes) and ends the sending.
    void send(const std::string& bytes) {
        std::size_t sent = 0;
        waitFor([&] {
            const ssize_t n =
                ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
            return sent == bytes.size() || (n < 0 && errno != EAGAIN && errno != EINTR);
        });
        ::shutdown(fd_, SHUT_WR);
    }
    void call(const std::string& json) { send(callRequest + json); }

    // The next line without its end; empty when none came in `ms`, or the server ended first.
    std::string line(int ms = 3000) {
        waitFor(
            [&] {
                pull();
                return received_.find('\n') != std::string::npos || ended_;
            },
            ms);
        const std::size_t end = received_.find('\n');
        if (end == std::string::npos) return "";
        std::string line = received_.substr(0, end);
        received_.erase(0, end + 1);
        return line;
    }
    QJsonObject object(int ms = 3000) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(line(ms))).object();
    }
    // True when the server closed the connection within `ms`, whatever it sent before.
    bool ends(int ms = 3000) {
        waitFor(
            [&] {
                pull();
                received_.clear();
                return ended_;
            },
            ms);
        return ended_;
    }
    // True when the server closed the connection (and sent nothing more) within `ms`.
    bool closed(int ms = 3000) {
        waitFor(
            [&] {
                pull();
                return ended_;
            },
            ms);
        return ended_ && received_.empty();
    }

private:
    void pull() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) ended_ = true;
            return;
        }
    }
    int fd_;
    bool ended_ = false;
    std::string received_;
};

std::string makePrivateFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    return path;
}

// A first copy's server on the socket of a data folder, in a runtime folder of the test's own.
struct CommandServerTest : ::testing::Test {
    QCoreApplication& app = application();
    test::TempDir dir;
    std::string runtime = makePrivateFolder(dir / "runtime");
    test::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.c_str()};
    std::string folder = makePrivateFolder(dir / "orvanta");
    std::string path = socketPathOf(folder);
    FakeCommands commands;
    std::unique_ptr<InstanceServer> server = std::make_unique<InstanceServer>(listenOn(path), path);
    int shown = 0;

    CommandServerTest() {
        server->setCommands(&commands);
        QObject::connect(server.get(), &InstanceServer::showRequested, [this] { ++shown; });
    }
    QJsonObject answerTo(const std::string& json) {
        RawClient client(path);
        client.call(json);
        return client.object();
    }
    // The server answers a good call still.
    void stillServes() {
        commands.calls.clear();
        EXPECT_EQ(answerTo(R"(["stop"])"), (QJsonObject{{"ok", true}}));
        EXPECT_EQ(commands.calls, std::vector<std::string>{"stop"});
    }
};

TEST_F(CommandServerTest, CallIsCarriedOutAndAnswered) {
    ASSERT_TRUE(server->listening());
    commands.current = {true, "Client support", 754, 16200, 36000};
    struct Case {
        const char* request;
        const char* call;
        bool hasValue;
    };
    for (const Case& c :
         {Case{R"(["start","Caf\u00e9"])", "start Caf\xc3\xa9", false},
          Case{R"(["start",{"base64":"UOk="}])", "start P\xe9", false}, // bytes that are not UTF-8
          Case{R"(["add",{"base64":"Y2Fm6Q=="},{"base64":"OTA="}])", "add caf\xe9 90", false},
          Case{R"(["start",""])", "start ", false}, Case{R"(["add","New","1:30"])", "add New 1:30", false},
          Case{R"(["toggle-window"])", "toggle-window", false}, Case{R"(["quit"])", "quit", false},
          Case{R"(["status"])", "status", true}, Case{R"(["projects"])", "projects", true},
          Case{R"(["report","2026-12-01","today","week"])", "report 2026-12-01 today week", true},
          Case{R"(["log","","yesterday"])", "log  yesterday", true}}) {
        SCOPED_TRACE(c.request);
        commands.calls.clear();
        RawClient client(path);
        client.call(c.request);
        const QJsonObject answer = client.object();
        EXPECT_EQ(answer.value("ok"), QJsonValue(true));
        EXPECT_EQ(answer.contains("value"), c.hasValue);
        EXPECT_TRUE(client.closed()); // one answer, then the end
        EXPECT_EQ(commands.calls, std::vector<std::string>{c.call});
    }
    EXPECT_EQ(statusOf(answerTo(R"(["status"])").value("value").toObject().toVariantMap()), commands.current);
}

TEST_F(CommandServerTest, RefusalComesBackWithItsFailureAndMessage) {
    for (const CommandFailure failure :
         {CommandFailure::Failed, CommandFailure::Usage, CommandFailure::NotRunning,
          CommandFailure::NoSuchProject, CommandFailure::NotReady, CommandFailure::Waiting}) {
        const int number = static_cast<int>(failure);
        commands.refusal =
            std::make_exception_ptr(CommandError(failure, "refused \xe2\x80\x9c" + std::to_string(number)));
        RawClient client(path);
        client.call(R"(["stop"])");
        EXPECT_EQ(client.object(), (QJsonObject{{"ok", false},
                                                {"failure", number},
                                                {"message", QString::fromUtf8("refused \xe2\x80\x9c") +
                                                                QString::number(number)}}));
        EXPECT_TRUE(client.closed());
    }
    commands.refusal = std::make_exception_ptr(std::runtime_error("disk on fire"));
    EXPECT_EQ(answerTo(R"(["status"])"),
              (QJsonObject{{"ok", false}, {"failure", 1}, {"message", "disk on fire"}}));
    commands.refusal = nullptr;
    stillServes();
}

TEST_F(CommandServerTest, CopyThatIsStartingAnswersNotReady) {
    server->setCommands(nullptr);
    for (const char* request : {R"(["status"])", R"(["follow"])"}) {
        RawClient client(path);
        client.call(request);
        EXPECT_EQ(client.object(),
                  (QJsonObject{{"ok", false}, {"failure", 5}, {"message", "Orvanta is starting"}}))
            << request;
        // At once, so that the command line can ask again while the copy starts.
        EXPECT_TRUE(client.closed(1000)) << request;
    }
    server->setCommands(&commands);
    stillServes();
}

TEST_F(CommandServerTest, MalformedRequestIsRefusedAndTheServerServesOn) {
    for (const char* request : {"not json",
                                R"({"verb":"status"})",
                                "[]",
                                R"(["frobnicate"])",
                                R"([1,2])",
                                R"(["start"])",
                                R"(["start","a","b","c"])",
                                R"(["stop","now","later"])",
                                R"(["toggle","now"])",
                                R"(["add","New"])",
                                R"(["report","today","today"])",
                                R"(["log"])",
                                R"(["follow","x"])",
                                R"(["start",5])",
                                R"(["add","New",null])",
                                R"(["start",{}])",
                                R"(["start",{"base64":"U*k="}])",
                                R"(["start",{"base64":"UOk=","more":1}])",
                                R"(["start",{"base64":5}])",
                                R"(["start",[]])",
                                ""}) {
        SCOPED_TRACE(request);
        commands.calls.clear();
        RawClient client(path);
        client.call(request);
        const QJsonObject answer = client.object();
        EXPECT_EQ(answer.value("ok"), QJsonValue(false));
        EXPECT_EQ(answer.value("failure"), QJsonValue(2));
        EXPECT_FALSE(answer.value("message").toString().isEmpty());
        EXPECT_TRUE(commands.calls.empty());
        EXPECT_TRUE(client.closed(1000)) << "a refusal ends the connection, as an answer does";
    }
    stillServes();
}

TEST_F(CommandServerTest, TitleThatWouldBreakItsLineIsRefused) {
    for (const char* request :
         {R"(["start","a\nb"])", R"(["start","a\r"])", R"(["start","a\u0000b"])", R"(["start","\u001a"])",
          R"(["add","a\nb","90"])", R"(["add",{"base64":"YQBi"},""])"}) { // a NUL among other bytes
        SCOPED_TRACE(request);
        commands.calls.clear();
        EXPECT_EQ(answerTo(request),
                  (QJsonObject{{"ok", false},
                               {"failure", 2},
                               {"message", "a title cannot contain a CR, LF, NUL or byte 26"}}));
        EXPECT_TRUE(commands.calls.empty());
    }
}

TEST_F(CommandServerTest, AnswerOfAnySizeArrivesWhole) {
    // Some megabytes of JSON: 20,000 projects with long titles.
    for (int i = 0; i < 20000; ++i)
        commands.listing.projects.push_back(
            {"Project " + std::to_string(i) + std::string(100, '.'), i, i, i});
    const QVariant value = whileServing([&] { return socketCopy(folder)->call("projects", {}); });
    EXPECT_EQ(projectListingOf(value.toList()).projects, commands.listing.projects);
    stillServes();
}

TEST_F(CommandServerTest, FollowerThatDoesNotReadIsDropped) {
    RawClient follower(path);
    follower.call(R"(["follow"])");
    ASSERT_FALSE(follower.line().empty());
    // More than the bound of unread lines, with no reading meanwhile.
    const ProgramStatus running{true, std::string(1000, 'x'), 60, 3660, 0};
    for (std::size_t sent = 0; sent <= InstanceServer::maxUnread + (std::size_t{8} << 20); sent += 1000)
        server->statusChanged(running);
    EXPECT_TRUE(follower.ends());
    stillServes();
}

TEST_F(CommandServerTest, RequestOverOneMebibyteIsDroppedUnanswered) {
    RawClient client(path);
    client.call(R"(["start",")" + std::string(InstanceServer::maxRequest, 'x') + R"("])");
    EXPECT_TRUE(client.closed());
    EXPECT_TRUE(commands.calls.empty());
    stillServes();
}

TEST_F(CommandServerTest, FollowerGetsALineAtOnceAndOneAtEachChange) {
    RawClient follower(path);
    follower.call(R"(["follow"])");
    EXPECT_EQ(statusOf(follower.object().toVariantMap()), ProgramStatus{});
    const ProgramStatus running{true, "Caf\xc3\xa9", 60, 3660, 0};
    server->statusChanged(running);
    EXPECT_EQ(statusOf(follower.object().toVariantMap()), running);
    stillServes(); // a call meanwhile
    server->statusChanged(ProgramStatus{});
    EXPECT_EQ(statusOf(follower.object().toVariantMap()), ProgramStatus{});
    EXPECT_EQ(follower.line(300), ""); // nothing more until the next change
    server.reset();                    // the program ends
    EXPECT_TRUE(follower.closed());
}

TEST_F(CommandServerTest, SecondStartIsShownTheWindowAsBefore) {
    const HandOver result = whileServing([&] { return askFirstCopyToShow(path, 5000); });
    EXPECT_EQ(result, HandOver::Shown);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(commands.calls.empty());
    stillServes();
}

TEST_F(CommandServerTest, ClientMapsAnswersAndRefusals) {
    commands.current = {true, "Client support", 754, 16200, 36000};
    const QVariant value = whileServing([&] { return socketCopy(folder)->call("status", {}); });
    EXPECT_EQ(statusOf(value.toMap()), commands.current);
    EXPECT_FALSE(
        whileServing([&] { return socketCopy(folder)->call("start", {"Client support"}); }).isValid());
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"status", "start Client support"}));

    for (const CommandFailure failure :
         {CommandFailure::Failed, CommandFailure::Usage, CommandFailure::NotRunning,
          CommandFailure::NoSuchProject, CommandFailure::NotReady, CommandFailure::Waiting}) {
        commands.refusal = std::make_exception_ptr(CommandError(failure, "no t\xc3\xa9"));
        const auto refused = whileServing([&]() -> std::optional<CommandError> {
            try {
                socketCopy(folder)->call("stop", {});
            } catch (const CommandError& e) {
                return e;
            }
            return std::nullopt;
        });
        ASSERT_TRUE(refused) << static_cast<int>(failure);
        EXPECT_EQ(refused->failure(), failure);
        EXPECT_STREQ(refused->what(), "no t\xc3\xa9");
    }

    server.reset(); // no copy listens
    try {
        socketCopy(folder)->call("stop", {});
        ADD_FAILURE() << "answered";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.failure(), CommandFailure::NotRunning);
    }
}

TEST_F(CommandServerTest, ClientSendsBytesThatAreNotTextAsTheyAre) {
    for (const std::string& title :
         {std::string("P\xe9"), std::string("\xff\xfe"), std::string("Caf\xc3\xa9")}) {
        commands.calls.clear();
        whileServing([&] { return socketCopy(folder)->call("start", {argumentText(title)}); });
        EXPECT_EQ(commands.calls, std::vector<std::string>{"start " + title});
    }
}

TEST_F(CommandServerTest, CopyThatTakesNoOneIsNoAnswerNotAbsent) {
    // A stopped or hung copy: its socket listens, and its queue fills up with callers never taken.
    server.reset();
    const FileDescriptor listener(listenOn(path));
    ASSERT_GE(listener.get(), 0);
    std::vector<std::unique_ptr<FileDescriptor>> waiting;
    for (;;) {
        waiting.push_back(
            std::make_unique<FileDescriptor>(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(waiting.back()->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
        ASSERT_LT(waiting.size(), 1000u);
    }
    const auto failureOf = [&](const std::function<void()>& command) -> std::optional<CommandError> {
        try {
            command();
        } catch (const CommandError& e) {
            return e;
        }
        return std::nullopt;
    };
    for (const auto& refused : {failureOf([&] { runningCopyPid(folder); }),
                                failureOf([&] { socketCopy(folder)->call("stop", {}); })}) {
        ASSERT_TRUE(refused) << "answered, or taken for absent";
        EXPECT_EQ(refused->failure(), CommandFailure::Failed);
        EXPECT_STREQ(refused->what(), "Orvanta gave no answer within 2 seconds");
    }
}

TEST_F(CommandServerTest, ClientFollowsUntilTheProgramEnds) {
    std::mutex lock;
    std::vector<ProgramStatus> lines;
    const auto count = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        return lines.size();
    };
    auto following = std::async(std::launch::async, [&] {
        socketCopy(folder)->follow([&](const ProgramStatus& status) {
            const std::lock_guard<std::mutex> hold(lock);
            lines.push_back(status);
        });
    });
    EXPECT_TRUE(waitFor([&] { return count() == 1; }));
    const ProgramStatus running{true, "Report", 5, 5, 3600};
    server->statusChanged(running);
    EXPECT_TRUE(waitFor([&] { return count() == 2; }));
    server.reset(); // the program ends, and with it the following
    EXPECT_EQ(following.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    following.get();
    EXPECT_EQ(lines, (std::vector<ProgramStatus>{ProgramStatus{}, running}));
}

// A token line before a request: its token is offered while the request is carried out, and only then.
TEST_F(CommandServerTest, ActivationTokenIsOfferedWithItsRequestAlone) {
    const std::string show = std::string(callRequest) + R"(["show"])";
    struct Case {
        const char* name;
        std::string request;
        std::vector<std::string> calls; // none: the request is dropped unanswered
    };
    const std::string longest(maxActivationToken, 'x');
    for (const Case& c : {
             Case{"a token", "orvanta: token abc-1_X.y\n" + show, {"show [token abc-1_X.y]"}},
             Case{"the longest token",
                  "orvanta: token " + longest + "\n" + show,
                  {"show [token " + longest + "]"}},
             Case{"a token with a blank, not used", "orvanta: token a b\n" + show, {"show"}},
             Case{"a token too long, not used", "orvanta: token " + longest + "y\n" + show, {"show"}},
             Case{"a token of other bytes, not used", "orvanta: token caf\xc3\xa9\n" + show, {"show"}},
             Case{"an empty token", "orvanta: token \n" + show, {"show"}},
             Case{"a token line without its end", "orvanta: token abc", {}},
             Case{"two token lines", "orvanta: token a\norvanta: token b\n" + show, {}},
             Case{"a token before no request", "orvanta: token abc\n", {}},
         }) {
        SCOPED_TRACE(c.name);
        commands.calls.clear();
        RawClient client(path);
        client.send(c.request);
        if (c.calls.empty()) {
            EXPECT_TRUE(client.closed());
        } else {
            EXPECT_EQ(client.object().value("ok"), QJsonValue(true));
        }
        EXPECT_EQ(commands.calls, c.calls);
        EXPECT_EQ(takeActivationToken(), ""); // withdrawn once the request is carried out
    }
    // A refused command's token is withdrawn as well.
    commands.refusal = std::make_exception_ptr(CommandError(CommandFailure::NotRunning, "Orvanta is ending"));
    RawClient refused(path);
    refused.send("orvanta: token abc\n" + show);
    EXPECT_EQ(refused.object().value("ok"), QJsonValue(false));
    EXPECT_EQ(takeActivationToken(), "");
    commands.refusal = nullptr;
    stillServes();
}

TEST_F(CommandServerTest, SecondStartAndClientCarryTheCallersToken) {
    std::vector<std::string> offered; // at each request for the window
    QObject::connect(server.get(), &InstanceServer::showRequested,
                     [&] { offered.push_back(takeActivationToken()); });
    EXPECT_EQ(whileServing([&] { return askFirstCopyToShow(path, 5000, -1, {}, "tok-1"); }), HandOver::Shown);
    EXPECT_EQ(whileServing([&] { return askFirstCopyToShow(path, 5000, -1, {}, "not one"); }),
              HandOver::Shown);
    EXPECT_EQ(whileServing([&] { return askFirstCopyToShow(path, 5000); }), HandOver::Shown);
    EXPECT_EQ(offered, (std::vector<std::string>{"tok-1", "", ""}));
    EXPECT_EQ(shown, 3);

    whileServing([&] {
        const auto copy = socketCopy(folder);
        copy->setActivationToken("tok-2");
        copy->call("show", {});
        copy->call("toggle-window", {}); // each call, as a call may be asked again
        return 0;
    });
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"show [token tok-2]", "toggle-window [token tok-2]"}));
    EXPECT_EQ(takeActivationToken(), "");
}

// A copy of a version before tokens closes on a token line unanswered: the second start and the command
// ask again without the token.
TEST_F(CommandServerTest, CopyThatKnowsNoTokenIsAskedAgainWithout) {
    const std::string oldPath = socketPathOf(makePrivateFolder(dir / "old"));
    const FileDescriptor listener(listenOn(oldPath));
    ASSERT_GE(listener.get(), 0);
    std::vector<std::string> requests;
    const auto oldCopy = [&](int connections) {
        return std::async(std::launch::async, [&, connections] {
            for (int i = 0; i < connections; ++i) {
                pollfd waiting{listener.get(), POLLIN, 0};
                if (::poll(&waiting, 1, 5000) != 1) return;
                const FileDescriptor client(::accept(listener.get(), nullptr, nullptr));
                std::string request;
                char buffer[4096];
                for (ssize_t n; (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0;)
                    request.append(buffer, static_cast<std::size_t>(n));
                requests.push_back(request);
                if (request == showRequest)
                    ::send(client.get(), shownAnswer, sizeof shownAnswer - 1, MSG_NOSIGNAL);
                if (request == std::string(callRequest) + R"(["show"])")
                    ::send(client.get(), R"({"ok":true})", 11, MSG_NOSIGNAL);
            }
        });
    };
    auto served = oldCopy(2);
    EXPECT_EQ(askFirstCopyToShow(oldPath, 5000, -1, {}, "tok"), HandOver::Shown);
    served.get();
    EXPECT_EQ(requests,
              (std::vector<std::string>{"orvanta: token tok\n" + std::string(showRequest), showRequest}));

    requests.clear();
    served = oldCopy(2);
    const auto copy = socketCopy(dir / "old");
    copy->setActivationToken("tok");
    EXPECT_FALSE(copy->call("show", {}).isValid());
    served.get();
    const std::string call = std::string(callRequest) + R"(["show"])";
    EXPECT_EQ(requests, (std::vector<std::string>{"orvanta: token tok\n" + call, call}));
}

// The values as they travel: through JSON, as the socket carries them.
QVariantMap throughJson(const QVariantMap& value) {
    return QJsonDocument::fromJson(QJsonDocument(QJsonObject::fromVariantMap(value)).toJson())
        .object()
        .toVariantMap();
}
QVariantList throughJson(const QVariantList& value) {
    return QJsonDocument::fromJson(QJsonDocument(QJsonArray::fromVariantList(value)).toJson())
        .array()
        .toVariantList();
}

TEST(CommandValues, RoundTripsAsUtf8Text) {
    const std::string euro = "Caf\xc3\xa9 \xe2\x82\xac"; // "Café €" in UTF-8
    const ProgramStatus status{true, euro, 754, 16200, 36000};
    EXPECT_EQ(statusOf(throughJson(statusValue(status))), status);
    EXPECT_EQ(statusOf(statusValue(ProgramStatus{})), ProgramStatus{});
    // A title in the Windows code page travels as the text it shows.
    EXPECT_EQ(statusOf(throughJson(statusValue({true, "Caf\xe9 \x80", 1, 2, 3}))).project, euro);
    EXPECT_EQ(statusValue({true, "Caf\xe9", 1, 2, 3}).value("project").toString(),
              QString::fromUtf8("Caf\xc3\xa9"));

    for (const int runningRow : {-1, 1}) {
        const ProjectListing listing{{{"Report", 36000, 5400, 3}, {euro, 0, 2147483647, 1}}, runningRow};
        const ProjectListing back = projectListingOf(throughJson(projectsValue(listing)));
        EXPECT_EQ(back.projects, listing.projects);
        EXPECT_EQ(back.runningRow, runningRow);
    }

    for (const ReportBy by : {ReportBy::Project, ReportBy::Day, ReportBy::Week, ReportBy::Month}) {
        const ReportResult report{
            "2026-12-01",
            "2027-01-05",
            by,
            {{"2026-W53", euro, 5'000'000'000}, {"2027-W01", "A", 1}},
            {"/d/journal-a.tsv cannot be read: File access denied", "/d/journal-b.tsv"}};
        const ReportResult back = reportOf(throughJson(reportValue(report)));
        EXPECT_EQ(back.from, report.from);
        EXPECT_EQ(back.to, report.to);
        EXPECT_EQ(back.by, by);
        EXPECT_EQ(back.rows, report.rows);
        EXPECT_EQ(back.unreadable, report.unreadable);
    }

    Session ended;
    ended.name = "1111111111111111";
    ended.title = euro;
    ended.start = {1'797'000'000, 3600};
    ended.end = Instant{1'797'003'600, 7200};
    ended.seconds = 3500;
    ended.cut = true;
    Session running;
    running.name = "2222222222222222";
    running.title = "Report";
    running.start = {1'797'010'000, -34200};
    running.seconds = 120;
    running.mended = true;
    const LogResult log{"2026-12-16",
                        "2026-12-17",
                        {1'797'000'000, 1'797'172'800},
                        1'797'010'120,
                        {ended, running},
                        {"/d/journal-a.tsv cannot be read: File access denied"},
                        {"111111111", "22222222"}};
    const LogResult back = logOf(throughJson(logValue(log)));
    EXPECT_EQ(back.from, log.from);
    EXPECT_EQ(back.to, log.to);
    EXPECT_EQ(back.period.from, log.period.from);
    EXPECT_EQ(back.period.to, log.period.to);
    EXPECT_EQ(back.now, log.now);
    EXPECT_EQ(back.sessions, log.sessions);
    EXPECT_EQ(back.unreadable, log.unreadable);
    EXPECT_EQ(back.names, log.names);
    // From a copy that sends no short names, the whole names stand for them.
    QVariantMap old = logValue(log);
    QVariantList oldSessions = old.value("sessions").toList();
    for (QVariant& session : oldSessions) {
        QVariantMap map = session.toMap();
        map.remove("shortName");
        session = map;
    }
    old.insert("sessions", oldSessions);
    EXPECT_EQ(logOf(old).names, (std::vector<std::string>{"1111111111111111", "2222222222222222"}));
}

TEST(CommandValues, MethodNames) {
    EXPECT_EQ(methodName("toggle-window"), "ToggleWindow");
    EXPECT_EQ(methodName("start"), "Start");
}

} // namespace
} // namespace orvanta
