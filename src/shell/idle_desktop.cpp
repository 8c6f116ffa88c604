#include "shell/idle_desktop.h"

#include "shell/command_client.h"
#include "shell/desktop_parts.h"
#include "shell/wayland_idle_time.h"
#include "shell/x11_hotkey.h"
#include "shell/x11_idle_time.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <utility>

namespace orvanta {

namespace {

// A desktop service that does not answer within this time is taken as absent.
constexpr int callTimeoutMs = 500;

constexpr const char* mutterService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* mutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* gnomeScreenSaverService = "org.gnome.ScreenSaver";
constexpr const char* gnomeScreenSaverPath = "/org/gnome/ScreenSaver";
constexpr const char* loginService = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* loginManager = "org.freedesktop.login1.Manager";
constexpr const char* loginSession = "org.freedesktop.login1.Session";
constexpr const char* properties = "org.freedesktop.DBus.Properties";

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// One call, without starting a service that is not running; its answer, or an error message.
QDBusMessage call(QDBusConnection bus, const char* service, const QString& path, const char* interface,
                  const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(text(service), path, text(interface), text(method));
    message.setAutoStartService(false);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

// The first answer of a call as a number of milliseconds, if it is one of `signature`.
std::optional<std::int64_t> millisecondsOf(const QDBusMessage& answer, const char* signature) {
    if (answer.type() != QDBusMessage::ReplyMessage || answer.signature() != QLatin1String(signature))
        return std::nullopt;
    return answer.arguments().constFirst().toLongLong();
}

// An idle time that a desktop service on the session bus answers, in milliseconds: GNOME's idle monitor
// (GetIdletime, t) or the freedesktop screen saver (GetSessionIdleTime, u, in milliseconds as KDE answers).
class BusIdleTime : public IdleSource {
public:
    BusIdleTime(const char* service, const char* path, const char* method, const char* signature)
        : service_(service), path_(path), method_(method), signature_(signature) {}
    std::optional<std::int64_t> idleMs() override {
        return millisecondsOf(call(QDBusConnection::sessionBus(), service_, text(path_), service_, method_),
                              signature_);
    }

private:
    const char* service_;
    const char* path_;
    const char* method_;
    const char* signature_;
};

// The source, when it answers now.
std::unique_ptr<IdleSource> answering(std::unique_ptr<IdleSource> source) {
    return source->idleMs() ? std::move(source) : nullptr;
}

} // namespace

std::unique_ptr<IdleSource> SystemIdleDesktop::openSource(QString& why) {
    // As a Wayland client, the compositor's notifications, which see all of the seat's input.
    if (onWayland())
        if (auto wayland = WaylandIdleTime::open()) return wayland;
    // Under XWayland the X server sees only the input that goes to X11 windows: there the compositor's
    // idle time is the one that counts.
    if (!waylandSession())
        if (auto x11 = X11IdleTime::open()) return x11;
    // Only a session bus that is there: none is ever started for this.
    if (sessionBusExpected() && QDBusConnection::sessionBus().isConnected()) {
        if (auto mutter =
                answering(std::make_unique<BusIdleTime>(mutterService, mutterPath, "GetIdletime", "t")))
            return mutter;
        if (auto screenSaver = answering(std::make_unique<BusIdleTime>(screenSaverService, screenSaverPath,
                                                                       "GetSessionIdleTime", "u")))
            return screenSaver;
    }
    why = QStringLiteral("No source of idle time answers on this desktop.");
    return nullptr;
}

QString SystemIdleDesktop::loginSessionPath() {
    if (!sessionPath_.isEmpty()) return sessionPath_;
    // This login session by its id, or the one logind takes for this process; asked again at the next
    // session until logind answers.
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QStringList names{QStringLiteral("auto")};
    if (!id.isEmpty()) names.prepend(QString::fromLocal8Bit(id));
    for (const QString& name : names) {
        const QDBusMessage answer = call(QDBusConnection::systemBus(), loginService, text(loginPath),
                                         loginManager, "GetSession", {name});
        if (answer.type() == QDBusMessage::ReplyMessage && answer.signature() == QLatin1String("o")) {
            sessionPath_ = answer.arguments().constFirst().value<QDBusObjectPath>().path();
            break;
        }
    }
    return sessionPath_;
}

void SystemIdleDesktop::listen(bool on) {
    if (on == listening_) return;
    listening_ = on;
    QDBusConnection session =
        sessionBusExpected() ? QDBusConnection::sessionBus() : QDBusConnection(QStringLiteral("none"));
    QDBusConnection system = QDBusConnection::systemBus();
    // Connected and disconnected alike, so that the match rules go with the session.
    const auto each = [&](auto&& link) {
        if (session.isConnected()) {
            link(session, screenSaverService, text(screenSaverPath), screenSaverService, "ActiveChanged",
                 SLOT(screenSaverActive(bool)));
            link(session, gnomeScreenSaverService, text(gnomeScreenSaverPath), gnomeScreenSaverService,
                 "ActiveChanged", SLOT(screenSaverActive(bool)));
        }
        if (system.isConnected()) {
            link(system, loginService, text(loginPath), loginManager, "PrepareForSleep",
                 SLOT(prepareForSleep(bool)));
            const QString path = on ? loginSessionPath() : sessionPath_;
            if (!path.isEmpty())
                link(system, loginService, path, properties, "PropertiesChanged",
                     SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        }
    };
    if (on)
        each([this](QDBusConnection& bus, const char* service, const QString& path, const char* interface,
                    const char* name, const char* slot) {
            bus.connect(text(service), path, text(interface), text(name), this, slot);
        });
    else
        each([this](QDBusConnection& bus, const char* service, const QString& path, const char* interface,
                    const char* name, const char* slot) {
            bus.disconnect(text(service), path, text(interface), text(name), this, slot);
        });
}

void SystemIdleDesktop::screenSaverActive(bool active) {
    emit lockChanged(active);
}

void SystemIdleDesktop::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                 const QStringList&) {
    if (interface != QLatin1String(loginSession)) return;
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    if (hint != changed.end()) emit lockChanged(hint->toBool());
}

void SystemIdleDesktop::prepareForSleep(bool start) {
    emit sleepChanged(start);
}

} // namespace orvanta
