#include "shell/dbus_service.h"

#include "orvanta1_adaptor.h"
#include "shell/command_client.h"
#include "shell/command_values.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace orvanta {

namespace {

// The lists of records in a value as arrays of a{sv} (aa{sv}), not arrays of variants.
QVariantMap onTheBus(QVariantMap value) {
    for (QVariant& item : value) {
        if (item.metaType() != QMetaType::fromType<QVariantList>()) continue;
        QList<QVariantMap> records;
        for (const QVariant& record : item.toList()) records.append(record.toMap());
        item = QVariant::fromValue(records);
    }
    return value;
}

} // namespace

DBusService::DBusService(Commands& commands, QObject* parent) : QObject(parent), commands_(commands) {
    qDBusRegisterMetaType<QList<QVariantMap>>();
    new OrvantaAdaptor(this); // owned by this object; relays StatusChanged
}

DBusService::~DBusService() {
    if (!published_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(busName));
    bus.unregisterObject(QLatin1String(busPath));
}

bool DBusService::publish() {
    if (published_ || !sessionBusExpected()) return published_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(QLatin1String(busPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(QLatin1String(busName))) {
        bus.unregisterObject(QLatin1String(busPath));
        return false;
    }
    published_ = true;
    return true;
}

void DBusService::statusChanged(const ProgramStatus& status) {
    if (published_) emit StatusChanged(statusValue(status));
}

void DBusService::flush() {
    if (!published_) return;
    // Messages leave in order: once the bus has answered this, everything sent before it has gone.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, 1000);
}

bool DBusService::callerGaveUp() const {
    if (!calledFromDBus() || !message().isReplyRequired()) return false;
    const QDBusReply<bool> there = connection().interface()->isServiceRegistered(message().service());
    return there.isValid() && !there.value();
}

template <typename Result, typename Command> Result DBusService::answer(Command command) {
    // A caller that waited for the answer and has gone meanwhile (this copy was stopped or busy) has been
    // told that no answer came: its command is not carried out afterwards.
    if (callerGaveUp()) {
        setDelayedReply(true); // and nobody is answered
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    try {
        if constexpr (std::is_void_v<Result>)
            command();
        else
            return command();
    } catch (const CommandError& e) {
        sendErrorReply(errorName(e.failure()), QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        sendErrorReply(errorName(CommandFailure::Failed), QString::fromStdString(e.what()));
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

void DBusService::Start(const QString& title) {
    answer<void>([&] { commands_.start(titleFromOutside(title)); });
}
void DBusService::Stop() {
    answer<void>([&] { commands_.stop(); });
}
void DBusService::Toggle() {
    answer<void>([&] { commands_.toggle(); });
}
void DBusService::Add(const QString& title, const QString& estimate) {
    answer<void>([&] { commands_.add(titleFromOutside(title), estimate); });
}
void DBusService::Show() {
    answer<void>([&] { commands_.show(); });
}
void DBusService::Hide() {
    answer<void>([&] { commands_.hide(); });
}
void DBusService::ToggleWindow() {
    answer<void>([&] { commands_.toggleWindow(); });
}
void DBusService::Quit() {
    answer<void>([&] { commands_.quit(); });
}
QVariantMap DBusService::Status() {
    return answer<QVariantMap>([&] { return statusValue(commands_.status()); });
}
QList<QVariantMap> DBusService::Projects() {
    return answer<QList<QVariantMap>>([&] {
        QList<QVariantMap> rows;
        for (const QVariant& row : projectsValue(commands_.projects())) rows.append(row.toMap());
        return rows;
    });
}
QVariantMap DBusService::Report(const QString& from, const QString& to, const QString& by) {
    return answer<QVariantMap>([&] { return onTheBus(reportValue(commands_.report({from, to}, by))); });
}
QVariantMap DBusService::Log(const QString& from, const QString& to) {
    return answer<QVariantMap>([&] { return onTheBus(logValue(commands_.log({from, to}))); });
}

} // namespace orvanta
