// PortalHotkey against a stand-in for the desktop portal's global shortcuts, on a private session bus of
// this test program: what it asks the portal for, what it makes of the answers, and when its session ends.
// The stand-in answers every request through the request object's Response signal, as the portal does.

#include "shell/activation_token.h"
#include "shell/portal_hotkey.h"
#include "support/bus_daemon.h"
#include "support/event_loop.h"
#include "support/test_support.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace portal_fake {

struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

} // namespace portal_fake

Q_DECLARE_METATYPE(portal_fake::Shortcut)

// Named, not anonymous: the classes with Q_OBJECT are defined by the moc output included at the end.
namespace orvanta {
namespace portal_test {

using portal_fake::Shortcut;
using test::waitFor;

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One dbus-daemon for the whole program, made before Qt's first connection to the session bus.
class PrivateBus {
public:
    static PrivateBus& get() {
        test::application();
        static PrivateBus bus;
        return bus;
    }
    const std::string& address() const { return daemon_.address(); }

private:
    PrivateBus() : daemon_(folder_.path()) {
        if (!address().empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address().c_str(), 1);
    }
    test::TempDir folder_;
    test::BusDaemon daemon_;
};

// The portal's session object: records its closing.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    FakeSession(std::vector<std::string>& log, QString path) : log_(log), path_(std::move(path)) {}
public slots:
    void Close() { log_.push_back("Close " + path_.section('/', -1).toStdString()); }

private:
    std::vector<std::string>& log_;
    QString path_;
};

// The portal's global shortcuts, on a connection of its own that owns the portal's name.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    // `offered`: whether the interface is there at all.
    explicit FakePortal(bool offered)
        : bus_(QDBusConnection::connectToBus(address(), QStringLiteral("portal"))) {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
        bus_.registerObject(
            portalPath, this,
            QDBusConnection::ExportAllSlots |
                (offered ? QDBusConnection::ExportAllProperties : QDBusConnection::ExportNonScriptableSlots));
        bus_.registerService(portalName);
    }
    ~FakePortal() override {
        bus_.unregisterService(portalName);
        bus_.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
    static QString address() { return QString::fromStdString(PrivateBus::get().address()); }
    uint version() const { return 1; }

    // What the portal answers; `describe` gives the assigned keys from the preferred trigger.
    std::uint32_t createResponse = 0, bindResponse = 0;
    bool bindTellsKeys = true;    // the binding's answer carries the shortcuts, else only ListShortcuts
    bool holdBindAnswers = false; // the desktop asks the user: answers wait for releaseBindAnswers()
    std::vector<std::string> log; // "CreateSession", "Bind <session> <id>|<description>|<trigger>", "Close
                                  // <session>", "List <session>"

    // The held answers given, each with `response`.
    void releaseBindAnswers(std::uint32_t response) {
        for (auto& answer : held_) answer(response);
        held_.clear();
    }
    // The desktop's shortcut `id` pressed in `session` (the last one made when empty).
    void activate(const QString& id, QString session = {}, const QVariantMap& options = {}) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? lastSession_ : session)) << id
               << QVariant::fromValue<qulonglong>(1) << options;
        bus_.send(signal);
    }
    QString lastSession() const { return lastSession_; }
    // The desktop ends the last session made (its settings, a restart of its backend).
    void endSession() {
        bus_.send(QDBusMessage::createSignal(lastSession_, QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Closed")));
    }
    static QString describe(const QString& trigger) {
        return QStringLiteral("<") + trigger + QStringLiteral(">");
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call) {
        log.push_back("CreateSession");
        const QString session =
            path("session", call, options.value(QStringLiteral("session_handle_token")).toString());
        const QString handle =
            path("request", call, options.value(QStringLiteral("handle_token")).toString());
        if (createResponse == 0) {
            sessions_.push_back(std::make_unique<FakeSession>(log, session));
            bus_.registerObject(session, sessions_.back().get(), QDBusConnection::ExportAllSlots);
            lastSession_ = session;
        }
        answerLater(handle, createResponse, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(handle);
    }
    // The type by its full name: QtDBus finds the slot's argument types by the names moc records.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                  const QList<portal_fake::Shortcut>& shortcuts,
                                  const QString& /*parentWindow*/, const QVariantMap& options,
                                  const QDBusMessage& call) {
        QList<Shortcut> bound;
        for (const Shortcut& s : shortcuts) {
            const QString trigger = s.properties.value(QStringLiteral("preferred_trigger")).toString();
            log.push_back("Bind " + session.path().section('/', -1).toStdString() + " " + s.id.toStdString() +
                          "|" + s.properties.value(QStringLiteral("description")).toString().toStdString() +
                          "|" + trigger.toStdString());
            bound.push_back({s.id, {{QStringLiteral("trigger_description"), describe(trigger)}}});
        }
        bound_[session.path()] = bound;
        const QString handle =
            path("request", call, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (bindTellsKeys) results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
        if (holdBindAnswers)
            held_.push_back(
                [this, handle, results](std::uint32_t response) { answer(handle, response, results); });
        else
            answerLater(handle, bindResponse, results);
        return QDBusObjectPath(handle);
    }
    QDBusObjectPath ListShortcuts(const QDBusObjectPath& session, const QVariantMap& options,
                                  const QDBusMessage& call) {
        log.push_back("List " + session.path().section('/', -1).toStdString());
        const QString handle =
            path("request", call, options.value(QStringLiteral("handle_token")).toString());
        answerLater(handle, 0,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(bound_.value(session.path()))}});
        return QDBusObjectPath(handle);
    }

private:
    static QString path(const char* kind, const QDBusMessage& call, const QString& token) {
        return portalPath + "/" + kind + "/" + call.service().mid(1).replace('.', '_') + "/" + token;
    }
    void answerLater(const QString& handle, std::uint32_t response, const QVariantMap& results) {
        QTimer::singleShot(0, this, [=, this] { answer(handle, response, results); });
    }
    void answer(const QString& handle, std::uint32_t response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        bus_.send(signal);
    }

    QDBusConnection bus_;
    std::vector<std::unique_ptr<FakeSession>> sessions_;
    QHash<QString, QList<Shortcut>> bound_;
    std::vector<std::function<void(std::uint32_t)>> held_;
    QString lastSession_;
};

// The hotkey with its handlers counted.
struct Watched {
    Watched() {
        hotkey.setHandler([this] { ++presses; });
        hotkey.setChangeHandler([this](bool refused) { (refused ? refusals : changes)++; });
    }
    PortalHotkey hotkey;
    int presses = 0, changes = 0, refusals = 0;
};

const std::string defaultBind = "toggle-window|Show or hide Orvanta|ALT+SHIFT+t";
const QString wayAround = "No global hotkey on this desktop: bind the command \"orvanta toggle-window\" in "
                          "its keyboard shortcut settings.";

class PortalSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(PrivateBus::get().address().empty()) << "dbus-daemon did not start";
    }
    // Lets the calls and their answers go back and forth.
    static void settle() {
        waitFor([] { return false; }, 150);
    }
};

TEST_F(PortalSession, BindsTheSettingsCombinationAndPressesOnItsOwnActivation) {
    FakePortal portal(true);
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54)); // Alt+Shift+T
    ASSERT_TRUE(waitFor([&] { return w.changes == 1; }));
    ASSERT_EQ(portal.log.size(), 2u);
    EXPECT_EQ(portal.log[0], "CreateSession");
    const std::string session = portal.lastSession().section('/', -1).toStdString();
    EXPECT_EQ(portal.log[1], "Bind " + session + " " + defaultBind);
    EXPECT_EQ(w.hotkey.assigned(), FakePortal::describe("ALT+SHIFT+t"));
    EXPECT_TRUE(w.hotkey.unavailable().isEmpty());
    EXPECT_EQ(w.refusals, 0);

    portal.activate(QStringLiteral("toggle-window"));
    ASSERT_TRUE(waitFor([&] { return w.presses == 1; }));
    // Another shortcut, or another session's, is not this hotkey.
    portal.activate(QStringLiteral("something-else"));
    portal.activate(QStringLiteral("toggle-window"), portalPath + "/session/1_1/other");
    settle();
    EXPECT_EQ(w.presses, 1);
}

TEST_F(PortalSession, AnActivationTokenThatComesWithThePressIsTheOneThePressMayUse) {
    FakePortal portal(true);
    Watched w;
    std::vector<std::string> tokens; // the token pending while each press is handled
    w.hotkey.setHandler([&] { tokens.push_back(takeActivationToken()); });
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    ASSERT_TRUE(waitFor([&] { return w.changes == 1; }));
    const QString id = QStringLiteral("toggle-window");
    portal.activate(id, {}, {{QStringLiteral("activation_token"), QStringLiteral("desktop-token-1")}});
    portal.activate(id, {}, {{QStringLiteral("activation_token"), QStringLiteral("two words")}});
    portal.activate(id);
    ASSERT_TRUE(waitFor([&] { return tokens.size() == 3; }));
    EXPECT_EQ(tokens, (std::vector<std::string>{"desktop-token-1", "", ""}));
    EXPECT_EQ(takeActivationToken(), "") << "a token is used for its own press only";
}

TEST_F(PortalSession, TheAssignedKeysComeFromTheListWhereTheBindingDoesNotTellThem) {
    FakePortal portal(true);
    portal.bindTellsKeys = false;
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(2, 0x70)); // Ctrl+F1
    ASSERT_TRUE(waitFor([&] { return !w.hotkey.assigned().isEmpty(); }));
    EXPECT_EQ(w.hotkey.assigned(), FakePortal::describe("CTRL+F1"));
    EXPECT_EQ(portal.log.back(), "List " + portal.lastSession().section('/', -1).toStdString());
    EXPECT_EQ(w.changes, 2); // bound, then the keys
}

struct MissingCase {
    const char* name;
    bool portalRuns;
    bool interfaceOffered;
    std::uint32_t createResponse;
};

class PortalMissing : public PortalSession, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PortalMissing, TellsTheWayAroundAndRefusesNothing) {
    const MissingCase& c = GetParam();
    std::unique_ptr<FakePortal> portal;
    if (c.portalRuns) {
        portal = std::make_unique<FakePortal>(c.interfaceOffered);
        portal->createResponse = c.createResponse;
    }
    Watched w;
    EXPECT_TRUE(w.hotkey.registerKey(5, 0x54)); // asked: the answer comes later
    ASSERT_TRUE(waitFor([&] { return w.changes == 1; }));
    EXPECT_EQ(w.hotkey.unavailable(), wayAround);
    EXPECT_EQ(w.refusals, 0);
    EXPECT_TRUE(w.hotkey.assigned().isEmpty());
    if (portal) {
        for (const std::string& call : portal->log)
            EXPECT_EQ(call.rfind("Bind", 0), std::string::npos) << call;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PortalMissing,
                         ::testing::Values(MissingCase{"NoPortal", false, false, 0},
                                           MissingCase{"PortalWithoutGlobalShortcuts", true, false, 0},
                                           MissingCase{"SessionRefused", true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalSession, APortalThatComesLaterOrEndsTheSessionIsAskedAgain) {
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    ASSERT_TRUE(waitFor([&] { return w.changes == 1; }));
    ASSERT_EQ(w.hotkey.unavailable(), wayAround);

    // The portal starts after the program (late in a desktop's start): the binding is made then.
    FakePortal portal(true);
    ASSERT_TRUE(waitFor([&] { return !w.hotkey.assigned().isEmpty(); }));
    EXPECT_TRUE(w.hotkey.unavailable().isEmpty());
    ASSERT_EQ(portal.log.size(), 2u);
    const QString first = portal.lastSession();

    // The desktop ends the session: another is made and bound.
    portal.endSession();
    ASSERT_TRUE(waitFor([&] { return portal.lastSession() != first && portal.log.size() == 4; }));
    EXPECT_EQ(portal.log[2], "CreateSession");
    EXPECT_EQ(portal.log[3],
              "Bind " + portal.lastSession().section('/', -1).toStdString() + " " + defaultBind);
    ASSERT_TRUE(waitFor([&] { return !w.hotkey.assigned().isEmpty(); }));
    portal.activate(QStringLiteral("toggle-window"));
    ASSERT_TRUE(waitFor([&] { return w.presses == 1; }));
    EXPECT_EQ(w.refusals, 0);
}

TEST_F(PortalSession, ARefusedBindingIsToldAsARefusal) {
    FakePortal portal(true);
    portal.bindResponse = 2;
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    ASSERT_TRUE(waitFor([&] { return w.refusals == 1; }));
    EXPECT_TRUE(w.hotkey.unavailable().isEmpty()); // a portal that refuses is no missing portal
    EXPECT_TRUE(w.hotkey.assigned().isEmpty());
    settle();
    EXPECT_EQ(portal.log.back(), "Close " + portal.lastSession().section('/', -1).toStdString());
    portal.activate(QStringLiteral("toggle-window"));
    settle();
    EXPECT_EQ(w.presses, 0);
}

TEST_F(PortalSession, ACombinationWithoutATriggerIsRefusedAtOnce) {
    FakePortal portal(true);
    Watched w;
    EXPECT_FALSE(w.hotkey.registerKey(1, 0x07));  // no key symbol
    EXPECT_FALSE(w.hotkey.registerKey(16, 0x54)); // no such modifier
    settle();
    EXPECT_TRUE(portal.log.empty());
    EXPECT_TRUE(w.hotkey.unavailable().isEmpty()); // the clash box's case, as on X11
}

TEST_F(PortalSession, TheSessionEndsWithTheHotkeyButNotForTheSameCombinationAgain) {
    FakePortal portal(true);
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    ASSERT_TRUE(waitFor([&] { return w.changes == 1; }));
    const QString firstPath = portal.lastSession();
    const std::string first = firstPath.section('/', -1).toStdString();

    // Confirmed without a change: released and claimed again at once, and the desktop is not asked.
    w.hotkey.unregisterKey();
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    settle();
    EXPECT_EQ(portal.log, (std::vector<std::string>{"CreateSession", "Bind " + first + " " + defaultBind}));
    EXPECT_EQ(w.hotkey.assigned(), FakePortal::describe("ALT+SHIFT+t"));
    portal.activate(QStringLiteral("toggle-window"));
    ASSERT_TRUE(waitFor([&] { return w.presses == 1; }));

    // Another combination: a new session, the old one closed.
    w.hotkey.unregisterKey();
    ASSERT_TRUE(w.hotkey.registerKey(3, 0x4F)); // Ctrl+Alt+O
    ASSERT_TRUE(waitFor([&] { return w.changes == 2; }));
    const std::string second = portal.lastSession().section('/', -1).toStdString();
    EXPECT_NE(second, first);
    EXPECT_EQ(portal.log,
              (std::vector<std::string>{
                  "CreateSession", "Bind " + first + " " + defaultBind, "Close " + first, "CreateSession",
                  "Bind " + second + " toggle-window|Show or hide Orvanta|CTRL+ALT+o"}));
    portal.activate(QStringLiteral("toggle-window"), firstPath);
    settle();
    EXPECT_EQ(w.presses, 1); // the old session's shortcut is gone

    // Switched off: closed once the event loop has its turn.
    w.hotkey.unregisterKey();
    EXPECT_EQ(portal.log.back().rfind("Bind", 0), 0u);
    settle();
    EXPECT_EQ(portal.log.back(), "Close " + second);
    EXPECT_TRUE(w.hotkey.assigned().isEmpty());
}

TEST_F(PortalSession, AnAnswerToAGivenUpRegistrationIsDropped) {
    FakePortal portal(true);
    portal.holdBindAnswers = true; // the desktop's dialog is open
    Watched w;
    ASSERT_TRUE(w.hotkey.registerKey(5, 0x54));
    ASSERT_TRUE(waitFor([&] { return portal.log.size() == 2; }));
    const std::string first = portal.lastSession().section('/', -1).toStdString();
    ASSERT_TRUE(w.hotkey.registerKey(2, 0x41)); // changed meanwhile: Ctrl+A
    ASSERT_TRUE(waitFor([&] { return portal.log.size() == 5; }));
    EXPECT_EQ(portal.log[2], "Close " + first);
    // Both refused: only the answer to the registration that stands counts.
    portal.releaseBindAnswers(2);
    ASSERT_TRUE(waitFor([&] { return w.refusals > 0; }));
    settle();
    EXPECT_EQ(w.refusals, 1);
    EXPECT_EQ(w.changes, 0);
}

} // namespace portal_test
} // namespace orvanta

#include "portal_session_test.moc"
