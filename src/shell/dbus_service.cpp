#include "shell/dbus_service.h"

#include "shell/activation_token.h"
#include "shell/command_client.h"
#include "shell/command_table.h"
#include "shell/command_values.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>

#include <utility>

namespace orvanta {

namespace {

constexpr char propertiesInterface[] = "org.freedesktop.DBus.Properties";

// A command's value as D-Bus carries it: a list of records, and the lists of records in a record, as
// arrays of a{sv} (aa{sv}), not arrays of variants.
QVariant onTheBus(const QVariant& value) {
    const auto records = [](const QVariant& list) {
        QList<QVariantMap> records;
        for (const QVariant& record : list.toList()) records.append(record.toMap());
        return QVariant::fromValue(records);
    };
    if (value.metaType() == QMetaType::fromType<QVariantList>()) return records(value);
    if (value.metaType() != QMetaType::fromType<QVariantMap>()) return value;
    QVariantMap map = value.toMap();
    for (QVariant& item : map)
        if (item.metaType() == QMetaType::fromType<QVariantList>()) item = records(item);
    return map;
}

// Whether the caller of `call` waited for its answer and has left the bus since.
bool callerGaveUp(const QDBusMessage& call, const QDBusConnection& connection) {
    if (!call.isReplyRequired()) return false;
    const QDBusReply<bool> there = connection.interface()->isServiceRegistered(call.service());
    return there.isValid() && !there.value();
}

// The standard properties interface asked about ours, which has no properties: all of them are none, and
// each one is not found. False for a call that is not about ours.
bool answerProperties(const QDBusMessage& call, const QDBusConnection& connection) {
    const QString signature = call.signature();
    const QString member = call.member();
    const bool get = member == QLatin1String("Get") && signature == QLatin1String("ss");
    const bool set = member == QLatin1String("Set") && signature == QLatin1String("ssv");
    const bool getAll = member == QLatin1String("GetAll") && signature == QLatin1String("s");
    if (!get && !set && !getAll) return false;
    const QVariantList arguments = call.arguments();
    const QString interface = arguments.at(0).toString();
    if (interface != QLatin1String(busInterface) && !interface.isEmpty()) return false;
    if (getAll) {
        connection.send(call.createReply(QVariant::fromValue(QVariantMap())));
    } else {
        const QString property =
            interface + (interface.isEmpty() ? QString() : QStringLiteral(".")) + arguments.at(1).toString();
        connection.send(call.createErrorReply(
            QDBusError::UnknownProperty,
            QStringLiteral("Property %1 was not found in object %2").arg(property, call.path())));
    }
    return true;
}

} // namespace

DBusService::DBusService(Commands& commands, QObject* parent)
    : QDBusVirtualObject(parent), commands_(commands) {
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

DBusService::~DBusService() {
    if (!published_) return;
    bus_.unregisterService(QLatin1String(busName));
    bus_.unregisterObject(QLatin1String(busPath));
}

QString DBusService::interfaceXml() {
    QFile file(QStringLiteral(":/dbus/org.orvanta.Orvanta1.xml"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

bool DBusService::publish() {
    if (published_ || !sessionBusExpected()) return published_;
    return publish(QDBusConnection::sessionBus());
}

bool DBusService::publish(const QDBusConnection& bus) {
    if (published_) return true;
    QDBusConnection connection = bus;
    if (!connection.isConnected() || !connection.registerVirtualObject(QLatin1String(busPath), this))
        return false;
    if (!connection.registerService(QLatin1String(busName))) {
        connection.unregisterObject(QLatin1String(busPath));
        return false;
    }
    bus_ = connection;
    published_ = true;
    return true;
}

void DBusService::statusChanged(const ProgramStatus& status) {
    if (!published_) return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(busPath), QLatin1String(busInterface),
                                                     QStringLiteral("StatusChanged"));
    signal << statusValue(status);
    bus_.send(signal);
}

void DBusService::flush() {
    if (!published_) return;
    // Messages leave in order: once the bus has answered this, everything sent before it has gone.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus_.call(ping, QDBus::Block, 1000);
}

QString DBusService::introspect(const QString&) const {
    // The interface element of the description; Qt adds the standard interfaces around it.
    static const QString element = [] {
        const QString xml = interfaceXml();
        const qsizetype from = xml.indexOf(QLatin1String("<interface"));
        const QString end = QStringLiteral("</interface>");
        const qsizetype to = xml.indexOf(end, from);
        return from < 0 || to < 0
                   ? QString()
                   : QStringLiteral("  ") + xml.mid(from, to + end.size() - from) + QLatin1Char('\n');
    }();
    return element;
}

bool DBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    const bool ours = interface == QLatin1String(busInterface);
    if ((interface.isEmpty() || interface == QLatin1String(propertiesInterface)) &&
        answerProperties(message, connection))
        return true;
    // Anything else not addressed to this interface Qt answers as for any object: Introspect, or an error.
    if (!ours && !interface.isEmpty()) return false;
    if (message.member() == QLatin1String(provideActivationTokenMethod) &&
        message.signature() == QLatin1String("s")) {
        const std::string token = message.arguments().at(0).toString().toStdString();
        if (!isActivationToken(token)) {
            if (message.isReplyRequired())
                connection.send(message.createErrorReply(errorName(CommandFailure::Usage),
                                                         QStringLiteral("that is no activation token")));
            return true;
        }
        tokenCaller_ = message.service();
        token_ = token;
        if (message.isReplyRequired()) connection.send(message.createReply());
        return true;
    }
    const CommandInfo* command = commandOfMethod(message.member());
    if (!command ||
        message.signature() != QString(argumentsOfMethod(*command, message.member()), QLatin1Char('s'))) {
        if (!ours) return false;
        connection.send(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No such method '%1' in interface '%2' at object path '%3' (signature '%4')")
                .arg(message.member(), interface, message.path(), message.signature())));
        return true;
    }
    // A caller that waited for the answer and has gone meanwhile (this copy was stopped or busy) has been
    // told that no answer came: its command is not carried out afterwards, and nobody is answered.
    // The token its caller provided last, for this command alone.
    const bool tokenHere = !tokenCaller_.isEmpty() && message.service() == tokenCaller_;
    const ActivationTokenOffer offer(tokenHere ? std::exchange(token_, {}) : std::string());
    if (tokenHere) tokenCaller_.clear();
    if (callerGaveUp(message, connection)) return true;
    QStringList arguments;
    for (const QVariant& argument : message.arguments()) arguments.append(argument.toString());
    QDBusMessage reply;
    try {
        const QVariant value = valueOf(perform(commands_, *command, arguments));
        if (!message.isReplyRequired()) return true;
        reply = message.createReply();
        if (value.isValid()) reply << onTheBus(value);
    } catch (const CommandError& e) {
        reply = message.createErrorReply(errorName(e.failure()), QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        reply = message.createErrorReply(errorName(CommandFailure::Failed), QString::fromStdString(e.what()));
    }
    if (message.isReplyRequired())
        connection.send(reply); // a caller that wants no answer gets no error either
    return true;
}

} // namespace orvanta
