// The desktop's news of the user being away, as SystemIdleDesktop and IdleMonitor get it over D-Bus: from
// stand-ins (python3-dbusmock) for GNOME's idle monitor, the screen savers and logind on a private bus of
// this test program, which serves as its session bus and its system bus alike. Qt keeps one connection to
// each bus for the whole process, so the bus is started once, before the first connection; the stand-ins
// come and go with each test. The application object is a QCoreApplication: there is no X server, so the
// D-Bus sources are the ones asked.

#include "shell/idle_desktop.h"
#include "shell/idle_monitor.h"
#include "support/bus_daemon.h"
#include "support/child_process.h"
#include "support/event_loop.h"
#include "support/test_clock.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvanta {
namespace {

using test::application;
using test::waitFor;

constexpr const char* mutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* mutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* screenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* gnomeScreenSaverName = "org.gnome.ScreenSaver";
constexpr const char* gnomeScreenSaverPath = "/org/gnome/ScreenSaver";
constexpr const char* loginName = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* loginManager = "org.freedesktop.login1.Manager";
constexpr const char* loginSession = "org.freedesktop.login1.Session";
constexpr const char* mockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* noSource = "No source of idle time answers on this desktop.";

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The services the program may ask for. The private bus knows how to start each of them, by running a
// program that leaves a mark in the bus's folder: a call that started a service (instead of finding it
// running or absent) shows there.
const std::vector<std::string> activatable = {mutterName, screenSaverName, gnomeScreenSaverName, loginName};

// The private bus: one dbus-daemon for the whole test program, the session bus and the system bus of it.
class PrivateBus {
public:
    static PrivateBus& get() {
        static PrivateBus bus;
        return bus;
    }

    // Empty once the bus runs and Qt's session and system connections both reach it.
    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }
    std::string operator/(std::string_view name) const { return folder_ / name; }
    // A connection of the test's own, for driving the stand-ins and marking moments on the bus.
    QDBusConnection control() const { return QDBusConnection(QStringLiteral("idle-test-control")); }
    // The services started by a call since the last time asked.
    std::vector<std::string> started() const {
        std::vector<std::string> names;
        for (const std::string& name : activatable)
            if (std::filesystem::remove(folder_ / ("started-" + name))) names.push_back(name);
        return names;
    }
    // Whether `name` has an owner now.
    bool owned(const char* name) const {
        return control().interface()->isServiceRegistered(QString::fromLatin1(name)).value();
    }

private:
    PrivateBus() {
        application();
        std::filesystem::create_directories(folder_ / "services");
        for (const std::string& name : activatable)
            test::writeFile(folder_ / ("services/" + name + ".service"),
                            "[D-BUS Service]\nName=" + name + "\nExec=/usr/bin/touch " +
                                (folder_ / "started-") + name + "\n");
        daemon_ = std::make_unique<test::BusDaemon>(folder_.path(), folder_ / "services");
        error_ = daemon_->error();
        if (!error_.empty()) return;
        address_ = daemon_->address();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        QDBusConnection::connectToBus(text(address_), QStringLiteral("idle-test-control"));
        // Qt's own connections reach the bus that the test's connection to this address reaches.
        const auto idOf = [](const QDBusConnection& bus) {
            return bus
                .call(QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))
                .arguments()
                .value(0)
                .toString()
                .toStdString();
        };
        const std::string id = idOf(control());
        if (id.empty()) {
            error_ = "the private bus " + address_ + " does not answer";
            return;
        }
        for (const QDBusConnection& bus : {QDBusConnection::sessionBus(), QDBusConnection::systemBus()})
            if (idOf(bus) != id) {
                error_ = "Qt's " + bus.name().toStdString() + " does not reach the private bus " + address_ +
                         " (was a bus used before the test?)";
                return;
            }
    }

    test::TempDir folder_;
    std::unique_ptr<test::BusDaemon> daemon_;
    std::string address_;
    std::string error_;
};

// A stand-in for one service, run by python3-dbusmock with a log of every call it answers.
class Mock {
public:
    // A bare object `path` with `interface`, without any method until `answer` adds one.
    static std::unique_ptr<Mock> bare(const char* name, const char* path, const char* interface) {
        return std::unique_ptr<Mock>(new Mock(name, path, {name, path, interface}));
    }
    // An object from one of dbusmock's templates (logind, gnome_screensaver).
    static std::unique_ptr<Mock> from(const char* templateName, const char* name, const char* path) {
        return std::unique_ptr<Mock>(new Mock(name, path, {"-t", templateName}));
    }
    ~Mock() {
        process_.end();
        // Gone from the bus before the next test looks for it.
        waitFor([&] { return !PrivateBus::get().owned(name_.c_str()); }, 5000);
    }

    // Empty once the stand-in owns its name.
    std::string waitReady() {
        const bool up =
            waitFor([&] { return !process_.running() || PrivateBus::get().owned(name_.c_str()); }, 15000);
        if (up && process_.running()) return {};
        return "python3-dbusmock did not come up as " + name_ + ": " + test::readFile(log_ + ".out");
    }

    // Calls the stand-in (never starting a service); the answer.
    QDBusMessage call(const std::string& path, const char* interface, const char* method,
                      const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(
            text(name_), text(path), QString::fromLatin1(interface), QString::fromLatin1(method));
        message.setAutoStartService(false);
        message.setArguments(arguments);
        return PrivateBus::get().control().call(message, QDBus::Block, 5000);
    }
    // Adds (or replaces) `interface`.`method` of the main object, answering with the Python `code`.
    void answer(const char* interface, const char* method, const char* out, const std::string& code) const {
        expectAnswered(call(path_, mockInterface, "AddMethod",
                            {QString::fromLatin1(interface), QString::fromLatin1(method), QString(),
                             QString::fromLatin1(out), text(code)}));
    }
    // Sends a signal from the object `path`.
    void emitSignal(const std::string& path, const char* interface, const char* name, const char* signature,
                    const QVariantList& arguments) const {
        expectAnswered(call(path, mockInterface, "EmitSignal",
                            {QString::fromLatin1(interface), QString::fromLatin1(name),
                             QString::fromLatin1(signature), QVariant(arguments)}));
    }
    // The calls answered since the start or the last `forget`, one line each ("GetIdletime"), without the
    // signals sent.
    std::vector<std::string> calls() const {
        const std::string log = test::readFile(log_);
        std::vector<std::string> lines;
        std::istringstream in(log.substr(std::min(log.size(), seen_)));
        for (std::string line; std::getline(in, line);) {
            line.erase(0, line.find(' ') + 1); // the time
            if (line.rfind("emit ", 0) != 0) lines.push_back(line);
        }
        return lines;
    }
    void forget() { seen_ = test::readFile(log_).size(); }

private:
    Mock(std::string name, std::string path, std::vector<std::string> arguments)
        : name_(std::move(name)), path_(std::move(path)),
          log_(PrivateBus::get() / ("mock-" + std::to_string(++count_))),
          process_(command(arguments, log_), log_ + ".out") {}

    static std::vector<std::string> command(const std::vector<std::string>& arguments,
                                            const std::string& log) {
        std::vector<std::string> all = {"/usr/bin/python3", "-m", "dbusmock", "-l", log};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }
    static void expectAnswered(const QDBusMessage& answer) {
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    }

    static inline int count_ = 0;
    std::string name_;
    std::string path_;
    std::string log_;
    std::size_t seen_ = 0;
    test::ChildProcess process_;
};

// Brings up the stand-ins together; the first failure, or empty.
std::string waitReady(const std::vector<Mock*>& mocks) {
    for (Mock* mock : mocks)
        if (std::string error = mock->waitReady(); !error.empty()) return error;
    return {};
}

std::unique_ptr<Mock> mutter() {
    return Mock::bare(mutterName, mutterPath, mutterName);
}
std::unique_ptr<Mock> screenSaver() {
    return Mock::bare(screenSaverName, screenSaverPath, screenSaverName);
}
std::unique_ptr<Mock> gnomeScreenSaver() {
    return Mock::from("gnome_screensaver", gnomeScreenSaverName, gnomeScreenSaverPath);
}
std::unique_ptr<Mock> logind() {
    return Mock::from("logind", loginName, loginPath);
}
std::string sessionPath(const std::string& id) {
    return std::string(loginPath) + "/session/" + id;
}
// A login session of the logind stand-in.
void addSession(const Mock& login, const std::string& id) {
    const QDBusMessage added =
        login.call(loginPath, mockInterface, "AddSession",
                   {text(id), QStringLiteral("seat0"), 1000u, QStringLiteral("me"), true});
    EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
}
void setLockedHint(const Mock& login, const std::string& id, bool locked) {
    login.call(sessionPath(id), mockInterface, "UpdateProperties",
               {QString::fromLatin1(loginSession), QVariantMap{{QStringLiteral("LockedHint"), locked}}});
}
void prepareForSleep(const Mock& login, bool start) {
    login.emitSignal(loginPath, loginManager, "PrepareForSleep", "b", {start});
}
void activeChanged(const Mock& saver, const char* path, const char* interface, bool active) {
    saver.emitSignal(path, interface, "ActiveChanged", "b", {active});
}

// dbus-monitor on the private bus: every message, to tell what passed between two marks of the test.
class BusWatch {
public:
    BusWatch()
        : output_(PrivateBus::get() / ("monitor-" + std::to_string(++count_))),
          process_({"/usr/bin/dbus-monitor", "--address", PrivateBus::get().address()}, output_) {}

    // Empty once the monitor sees the bus.
    std::string waitReady() {
        const bool up = waitFor(
            [&] {
                mark("ready");
                return !process_.running() || has("ready");
            },
            10000);
        if (up && process_.running()) return {};
        return "dbus-monitor (package dbus-bin) did not watch the bus: " + test::readFile(output_);
    }
    // A message of the test's own on the bus, named `label`.
    void mark(const std::string& label) {
        PrivateBus::get().control().interface()->isServiceRegistered(text(markName(label)));
    }
    // The messages between the marks `from` and `to` (each its header line and arguments), but for the
    // bus's answers to the marks; waits for `to` to show.
    std::vector<std::string> between(const std::string& from, const std::string& to) {
        waitFor([&] { return has(to); }, 5000);
        std::vector<std::string> found;
        bool inside = false;
        const std::string control = PrivateBus::get().control().baseService().toStdString();
        for (const std::string& message : messages()) {
            if (message.find(printed(from)) != std::string::npos) {
                inside = true;
                continue;
            }
            if (message.find(printed(to)) != std::string::npos) break;
            const bool markAnswer = message.rfind("method return", 0) == 0 &&
                                    message.find("-> destination=" + control + " ") != std::string::npos;
            if (inside && !markAnswer) found.push_back(message);
        }
        return found;
    }
    // The rules of AddMatch (or RemoveMatch) calls between two marks.
    std::multiset<std::string> rules(const std::string& member, const std::string& from,
                                     const std::string& to) {
        std::multiset<std::string> found;
        for (const std::string& message : between(from, to)) {
            if (message.find("member=" + member + "\n") == std::string::npos) continue;
            const std::size_t open = message.find("string \"");
            if (open != std::string::npos)
                found.insert(message.substr(open + 8, message.rfind('"') - open - 8));
        }
        return found;
    }

private:
    static std::string markName(const std::string& label) { return "org.orvanta.test.mark." + label; }
    // The mark as the monitor prints it, quoted.
    static std::string printed(const std::string& label) { return '"' + markName(label) + '"'; }
    bool has(const std::string& label) {
        return test::readFile(output_).find(printed(label)) != std::string::npos;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> all;
        std::istringstream in(test::readFile(output_));
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            if (line[0] != ' ' || all.empty())
                all.push_back(line + "\n");
            else
                all.back() += line + "\n";
        }
        return all;
    }

    static inline int count_ = 0;
    std::string output_;
    test::ChildProcess process_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// What a desktop told: "lock 1", "lock 0", "sleep 1", "sleep 0".
struct Heard {
    std::vector<std::string> news;
    explicit Heard(IdleDesktop& desktop) {
        QObject::connect(&desktop, &IdleDesktop::lockChanged,
                         [this](bool locked) { news.push_back(locked ? "lock 1" : "lock 0"); });
        QObject::connect(&desktop, &IdleDesktop::sleepChanged,
                         [this](bool asleep) { news.push_back(asleep ? "sleep 1" : "sleep 0"); });
    }
    bool count(std::size_t n) {
        return waitFor([&] { return news.size() >= n; });
    }
};

class IdleDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PrivateBus::get().error(), "") << "no private bus for the test";
        PrivateBus::get().started();
    }
    // No call of the program started a service that was not running.
    void TearDown() override { EXPECT_EQ(joined(PrivateBus::get().started()), ""); }
};

// --- The source of idle time ---

// How each stand-in is at the time of asking.
enum class Service { Absent, Answers, Fails, Hangs };

struct SourceCase {
    const char* name;
    Service mutter;
    Service screenSaver;
    std::optional<std::int64_t> expected; // the idle time the source opened reads; none for no source
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenSourceTest : public IdleDesktopTest, public ::testing::WithParamInterface<SourceCase> {};

// The Python code of a method in state `s`, answering `ms` when it answers.
std::string answerCode(Service s, std::int64_t ms) {
    switch (s) {
    case Service::Fails:
        return "raise dbus.exceptions.DBusException('not now', name='org.example.Failed')";
    case Service::Hangs:
        return "time.sleep(2); ret = " + std::to_string(ms);
    default:
        return "ret = " + std::to_string(ms);
    }
}

TEST_P(OpenSourceTest, TheFirstSourceThatAnswersIsOpened) {
    const SourceCase& c = GetParam();
    std::unique_ptr<Mock> gnome = c.mutter == Service::Absent ? nullptr : mutter();
    std::unique_ptr<Mock> freedesktop = c.screenSaver == Service::Absent ? nullptr : screenSaver();
    std::vector<Mock*> up;
    for (Mock* m : {gnome.get(), freedesktop.get()})
        if (m) up.push_back(m);
    ASSERT_EQ(waitReady(up), "");
    // GNOME's GetIdletime answers a 64-bit number, GetSessionIdleTime a 32-bit one.
    if (gnome) gnome->answer(mutterName, "GetIdletime", "t", answerCode(c.mutter, 1111));
    if (freedesktop)
        freedesktop->answer(screenSaverName, "GetSessionIdleTime", "u", answerCode(c.screenSaver, 2222));

    SystemIdleDesktop desktop;
    QString why = QStringLiteral("untouched");
    std::unique_ptr<IdleSource> source = desktop.openSource(why);

    if (c.expected) {
        ASSERT_NE(source, nullptr) << why.toStdString();
        EXPECT_EQ(source->idleMs(), c.expected);
    } else {
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(why.toStdString(), noSource);
    }
    // GNOME's monitor is asked first, whatever the freedesktop screen saver would answer.
    if (gnome) {
        EXPECT_EQ(gnome->calls().at(0), "GetIdletime");
    }
    if (freedesktop && c.expected == 1111) {
        EXPECT_EQ(joined(freedesktop->calls()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenSourceTest,
    ::testing::Values(SourceCase{"BothAnswer", Service::Answers, Service::Answers, 1111},
                      SourceCase{"OnlyGnome", Service::Answers, Service::Absent, 1111},
                      SourceCase{"OnlyFreedesktop", Service::Absent, Service::Answers, 2222},
                      SourceCase{"GnomeFails", Service::Fails, Service::Answers, 2222},
                      SourceCase{"GnomeHangs", Service::Hangs, Service::Answers, 2222},
                      SourceCase{"None", Service::Absent, Service::Absent, std::nullopt},
                      SourceCase{"BothFail", Service::Fails, Service::Fails, std::nullopt}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(IdleDesktopTest, AnOpenSourceReadsAnewEachTimeAndNothingOnceItsServiceIsGone) {
    for (const bool gnome : {true, false}) {
        SCOPED_TRACE(gnome ? "GNOME's idle monitor" : "the freedesktop screen saver");
        std::unique_ptr<Mock> service = gnome ? mutter() : screenSaver();
        ASSERT_EQ(service->waitReady(), "");
        const char* interface = gnome ? mutterName : screenSaverName;
        const char* method = gnome ? "GetIdletime" : "GetSessionIdleTime";
        service->answer(interface, method, gnome ? "t" : "u", "ret = 0");
        SystemIdleDesktop desktop;
        QString why;
        std::unique_ptr<IdleSource> source = desktop.openSource(why);
        ASSERT_NE(source, nullptr);
        // Milliseconds as they come: the largest 32-bit count, and for GNOME one past it.
        const std::int64_t large = gnome ? 5'000'000'000 : 4'294'967'295;
        for (const std::int64_t ms : {std::int64_t{42}, large, std::int64_t{0}}) {
            service->answer(interface, method, gnome ? "t" : "u", "ret = " + std::to_string(ms));
            EXPECT_EQ(source->idleMs(), ms);
        }
        service->answer(interface, method, gnome ? "t" : "u",
                        "raise dbus.exceptions.DBusException('gone', name='org.example.Failed')");
        EXPECT_EQ(source->idleMs(), std::nullopt);
        service.reset();
        EXPECT_EQ(source->idleMs(), std::nullopt);
        EXPECT_EQ(desktop.openSource(why), nullptr);
        EXPECT_EQ(why.toStdString(), noSource);
    }
}

// --- Locks and sleeps ---

// The stand-ins of every service that tells of locks and sleeps, with logind's session `id` and another
// one.
struct LockServices {
    std::unique_ptr<Mock> freedesktop = screenSaver();
    std::unique_ptr<Mock> gnome = gnomeScreenSaver();
    std::unique_ptr<Mock> login = logind();
    std::string up(const std::string& id) {
        if (std::string error = waitReady({freedesktop.get(), gnome.get(), login.get()}); !error.empty())
            return error;
        addSession(*login, id);
        addSession(*login, "other");
        for (Mock* m : {freedesktop.get(), gnome.get(), login.get()}) m->forget();
        return {};
    }
    // Every signal that tells of a lock or a sleep, in the order of `everyNews`.
    void sendAll(const std::string& id) const {
        activeChanged(*freedesktop, screenSaverPath, screenSaverName, true);
        activeChanged(*gnome, gnomeScreenSaverPath, gnomeScreenSaverName, false);
        setLockedHint(*login, id, true);
        setLockedHint(*login, id, false);
        prepareForSleep(*login, true);
        prepareForSleep(*login, false);
    }
};
const std::vector<std::string> everyNews = {"lock 1", "lock 0", "lock 1", "lock 0", "sleep 1", "sleep 0"};

struct SessionIdCase {
    const char* name;
    const char* variable; // XDG_SESSION_ID; none when unset
    const char* id;       // the session logind names for it
};

void PrintTo(const SessionIdCase& c, std::ostream* out) {
    *out << c.name;
}

class ListenTest : public IdleDesktopTest, public ::testing::WithParamInterface<SessionIdCase> {};

TEST_P(ListenTest, LocksAndSleepsAreHeardWhileListeningOnly) {
    const test::ScopedEnv session("XDG_SESSION_ID", GetParam().variable);
    const std::string id = GetParam().id;
    LockServices services;
    ASSERT_EQ(services.up(id), "");

    SystemIdleDesktop desktop;
    Heard heard(desktop);
    desktop.listen(true);
    EXPECT_EQ(joined(services.login->calls()), "GetSession \"" + id + "\"\n");
    services.sendAll(id);
    ASSERT_TRUE(heard.count(everyNews.size()));
    EXPECT_EQ(heard.news, everyNews);

    // Not news of this session: another session's lock, another property, another interface's
    // LockedHint. The news sent after them by the same service comes after them.
    heard.news.clear();
    setLockedHint(*services.login, "other", true);
    services.login->call(
        sessionPath(id), mockInterface, "UpdateProperties",
        {QString::fromLatin1(loginSession), QVariantMap{{QStringLiteral("IdleHint"), true}}});
    services.login->emitSignal(sessionPath(id), "org.freedesktop.DBus.Properties", "PropertiesChanged",
                               "sa{sv}as",
                               {QStringLiteral("org.freedesktop.login1.User"),
                                QVariantMap{{QStringLiteral("LockedHint"), true}}, QStringList()});
    prepareForSleep(*services.login, true);
    ASSERT_TRUE(heard.count(1));
    EXPECT_EQ(heard.news, std::vector<std::string>{"sleep 1"});

    // Listening twice is listening once: each signal is heard once.
    heard.news.clear();
    desktop.listen(true);
    activeChanged(*services.freedesktop, screenSaverPath, screenSaverName, false);
    prepareForSleep(*services.login, false);
    ASSERT_TRUE(heard.count(2));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(heard.news, (std::vector<std::string>{"lock 0", "sleep 0"}));

    // After listen(false) nothing is heard: a second desktop that listens on the same connections hears
    // all of it, so the first would have too.
    desktop.listen(false);
    heard.news.clear();
    SystemIdleDesktop witness;
    Heard witnessed(witness);
    witness.listen(true);
    services.sendAll(id);
    ASSERT_TRUE(witnessed.count(everyNews.size()));
    EXPECT_EQ(witnessed.news, everyNews);
    EXPECT_EQ(joined(heard.news), "");
    witness.listen(false);

    // And heard again after listening anew.
    desktop.listen(true);
    prepareForSleep(*services.login, true);
    ASSERT_TRUE(heard.count(1));
    EXPECT_EQ(heard.news, std::vector<std::string>{"sleep 1"});
}

INSTANTIATE_TEST_SUITE_P(Sessions, ListenTest,
                         ::testing::Values(SessionIdCase{"NamedByTheEnvironment", "c7", "c7"},
                                           SessionIdCase{"WithoutSessionId", nullptr, "auto"}),
                         [](const ::testing::TestParamInfo<SessionIdCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(IdleDesktopTest, WithoutLogindTheScreenSaversStillTellOfLocks) {
    std::unique_ptr<Mock> freedesktop = screenSaver();
    std::unique_ptr<Mock> gnome = gnomeScreenSaver();
    ASSERT_EQ(waitReady({freedesktop.get(), gnome.get()}), "");
    SystemIdleDesktop desktop;
    Heard heard(desktop);
    desktop.listen(true);
    activeChanged(*freedesktop, screenSaverPath, screenSaverName, true);
    activeChanged(*gnome, gnomeScreenSaverPath, gnomeScreenSaverName, false);
    ASSERT_TRUE(heard.count(2));
    EXPECT_EQ(heard.news, (std::vector<std::string>{"lock 1", "lock 0"}));
    desktop.listen(false);
}

// --- The monitor on top ---

// Every stand-in there is, GNOME's idle monitor answering `idle`.
struct AllServices : LockServices {
    std::unique_ptr<Mock> idle = mutter();
    std::string up(const std::string& id) {
        if (std::string error = idle->waitReady(); !error.empty()) return error;
        idle->answer(mutterName, "GetIdletime", "t", "ret = 0");
        idle->forget();
        return LockServices::up(id);
    }
    std::string calls() const {
        std::string all;
        for (Mock* m : {idle.get(), freedesktop.get(), gnome.get(), login.get()}) all += joined(m->calls());
        return all;
    }
};

// Of the rules added or removed, those of the desktop's news of locks and sleeps.
std::multiset<std::string> newsRules(const std::multiset<std::string>& rules) {
    std::multiset<std::string> news;
    for (const std::string& rule : rules)
        if (rule.find("ActiveChanged") != std::string::npos ||
            rule.find("PrepareForSleep") != std::string::npos ||
            rule.find("PropertiesChanged") != std::string::npos)
            news.insert(rule);
    return news;
}

TEST_F(IdleDesktopTest, AMonitorSwitchedOffReachesNoServiceAcrossASession) {
    const test::ScopedEnv session("XDG_SESSION_ID", "c2");
    AllServices services;
    ASSERT_EQ(services.up("c2"), "");
    BusWatch bus;
    ASSERT_EQ(bus.waitReady(), "");
    test::TestClock clock;
    SystemIdleDesktop desktop;
    IdleMonitor monitor(desktop, clock);

    bus.mark("off");
    monitor.configure(false, 1);
    monitor.sessionStarted();
    waitFor([] { return false; }, 300);
    monitor.pause();
    monitor.resume();
    monitor.configure(false, 5);
    clock.advance(120'000);
    monitor.sessionEnded();
    waitFor([] { return false; }, 300);
    bus.mark("off-done");
    EXPECT_EQ(services.calls(), "");
    EXPECT_EQ(joined(bus.between("off", "off-done")), "") << "no message on the bus while off";

    // Switched on, the same session reaches the services: it reads the idle time, asks logind for the
    // session and listens; at its end it stops listening.
    monitor.configure(true, 1);
    monitor.sessionStarted();
    waitFor([] { return false; }, 300);
    bus.mark("on");
    monitor.sessionEnded();
    waitFor([] { return false; }, 300);
    bus.mark("ended");
    const std::vector<std::string> gnomeCalls = services.idle->calls();
    ASSERT_FALSE(gnomeCalls.empty());
    EXPECT_EQ(gnomeCalls.front(), "GetIdletime");
    EXPECT_EQ(joined(services.login->calls()), "GetSession \"c2\"\n");
    const std::multiset<std::string> added = newsRules(bus.rules("AddMatch", "off-done", "on"));
    std::string addedText;
    for (const std::string& rule : added) addedText += rule + "\n";
    for (const char* news : {"member='ActiveChanged'", "interface='org.freedesktop.ScreenSaver'",
                             "interface='org.gnome.ScreenSaver'", "member='PrepareForSleep'",
                             "path='/org/freedesktop/login1/session/c2'"})
        EXPECT_NE(addedText.find(news), std::string::npos) << news << " in\n" << addedText;
    EXPECT_EQ(newsRules(bus.rules("RemoveMatch", "on", "ended")), added) << "the rules go with the session";

    // Switched off during a session, it stops listening at once and reaches nothing more.
    monitor.sessionStarted();
    waitFor([] { return false; }, 300);
    bus.mark("on-again");
    monitor.configure(false, 1);
    waitFor([] { return false; }, 300);
    bus.mark("switched-off");
    services.idle->forget();
    services.login->forget();
    EXPECT_EQ(newsRules(bus.rules("RemoveMatch", "on-again", "switched-off")).size(), added.size());
    monitor.sessionEnded();
    monitor.sessionStarted();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(services.calls(), "");
}

TEST_F(IdleDesktopTest, ALockAndASleepThroughTheBusBecomeSpansAway) {
    const test::ScopedEnv session("XDG_SESSION_ID", "c3");
    AllServices services;
    ASSERT_EQ(services.up("c3"), "");
    test::TestClock clock;
    SystemIdleDesktop desktop;
    IdleMonitor monitor(desktop, clock);
    std::vector<AwaySpan> spans;
    QObject::connect(&monitor, &IdleMonitor::cameBack, [&](const AwaySpan& span) { spans.push_back(span); });
    // Told after the monitor: once heard here, the monitor has taken the news.
    Heard heard(desktop);
    monitor.configure(true, 1);
    const std::int64_t startMs = clock.monotonicMs();
    const std::int64_t startUtc = clock.utcNow();
    monitor.sessionStarted();

    // Two minutes in, the screen is locked 30 s after the last input; unlocked three minutes later.
    clock.advance(120'000);
    services.idle->answer(mutterName, "GetIdletime", "t", "ret = 30000");
    setLockedHint(*services.login, "c3", true);
    ASSERT_TRUE(heard.count(1));
    clock.advance(180'000);
    services.idle->answer(mutterName, "GetIdletime", "t", "ret = 0");
    setLockedHint(*services.login, "c3", false);
    ASSERT_TRUE(waitFor([&] { return spans.size() == 1; }));
    EXPECT_EQ(spans[0], (AwaySpan{startMs + 90'000, startMs + 300'000, startUtc + 90, startUtc + 300, 0}));

    // Later the machine sleeps for ten minutes (the monotonic clock stands still) after a minute without
    // input; the user is back at once on waking.
    clock.advance(60'000);
    services.idle->answer(mutterName, "GetIdletime", "t", "ret = 60000");
    prepareForSleep(*services.login, true);
    ASSERT_TRUE(heard.count(3));
    clock.moveWallClock(600'000);
    services.idle->answer(mutterName, "GetIdletime", "t", "ret = 0");
    prepareForSleep(*services.login, false);
    ASSERT_TRUE(waitFor([&] { return spans.size() == 2; }));
    EXPECT_EQ(spans[1],
              (AwaySpan{startMs + 300'000, startMs + 360'000, startUtc + 300, startUtc + 960, 600'000}));
    EXPECT_EQ(heard.news, (std::vector<std::string>{"lock 1", "lock 0", "sleep 1", "sleep 0"}));
    monitor.sessionEnded();
}

} // namespace
} // namespace orvanta
