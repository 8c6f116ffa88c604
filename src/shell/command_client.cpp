#include "shell/command_client.h"

#include "model/file_kit.h"
#include "shell/command_values.h"
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace orvanta {

namespace {

constexpr int answerTimeoutMs = 60000;
constexpr char connectionName[] = "orvanta-command";

// The command's own connection to the session bus (see BusConnection).
QDBusConnection commandBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(connectionName));
}

struct Failure {
    CommandFailure failure;
    const char* name;
};
constexpr Failure failureNames[] = {{CommandFailure::Failed, "Failed"},
                                    {CommandFailure::Usage, "Usage"},
                                    {CommandFailure::NotRunning, "NotRunning"},
                                    {CommandFailure::NoSuchProject, "NoSuchProject"},
                                    {CommandFailure::NotReady, "NotReady"}};

[[noreturn]] void noAnswer() {
    throw CommandError(CommandFailure::Failed, "Orvanta gave no answer");
}

// Connected to the socket of the copy that guards `dataFolder`, a process of this user (`pid`); -1 when
// none listens.
int connectTo(const std::string& dataFolder, int* pid = nullptr) {
    return connectToSocket(socketPathOf(dataFolder), pid);
}

// Waits for `fd` to be readable until `deadline`; false when it is not.
bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        pollfd one{fd, POLLIN, 0};
        const int n = ::poll(&one, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string callRequestOf(const QStringList& call) {
    return callRequest +
           QJsonDocument(QJsonArray::fromStringList(call)).toJson(QJsonDocument::Compact).toStdString();
}

class SocketCopy : public RunningCopy {
public:
    explicit SocketCopy(std::string dataFolder) : folder_(std::move(dataFolder)) {}

    QVariant call(const QString& verb, const QStringList& arguments) override {
        const FileDescriptor socket(connectTo(folder_));
        if (socket.get() < 0) throw CommandError(CommandFailure::NotRunning, "Orvanta is not running");
        if (!sendAll(socket.get(), callRequestOf(QStringList{verb} + arguments))) noAnswer();
        ::shutdown(socket.get(), SHUT_WR);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerTimeoutMs);
        QByteArray answer;
        char buffer[65536];
        for (;;) {
            if (!waitReadable(socket.get(), deadline)) noAnswer();
            const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) noAnswer();
            if (n == 0) break;
            answer.append(buffer, n);
        }
        const QJsonObject reply = QJsonDocument::fromJson(answer).object();
        if (reply.isEmpty()) noAnswer();
        if (!reply.value(QStringLiteral("ok")).toBool())
            throw CommandError(static_cast<CommandFailure>(reply.value(QStringLiteral("failure")).toInt(1)),
                               reply.value(QStringLiteral("message")).toString().toStdString());
        return reply.value(QStringLiteral("value")).toVariant();
    }

    void follow(const std::function<void(const ProgramStatus&)>& line) override {
        const FileDescriptor socket(connectTo(folder_));
        if (socket.get() < 0) throw CommandError(CommandFailure::NotRunning, "Orvanta is not running");
        if (!sendAll(socket.get(), callRequestOf({QStringLiteral("follow")}))) noAnswer();
        ::shutdown(socket.get(), SHUT_WR);
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // the copy ended
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;
                 pending.erase(0, end + 1)) {
                const QJsonObject object =
                    QJsonDocument::fromJson(QByteArray::fromStdString(pending.substr(0, end))).object();
                if (object.value(QStringLiteral("ok")) == QJsonValue(false))
                    throw CommandError(
                        static_cast<CommandFailure>(object.value(QStringLiteral("failure")).toInt(1)),
                        object.value(QStringLiteral("message")).toString().toStdString());
                line(statusOf(object.toVariantMap()));
            }
        }
    }

private:
    std::string folder_;
};

// A D-Bus value as plain QVariant maps and lists.
QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString key;
            QDBusVariant item;
            argument >> key >> item;
            argument.endMapEntry();
            map.insert(key, plain(item.variant()));
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd()) list.append(plain(argument.asVariant()));
        argument.endArray();
        return list;
    }
    default:
        return argument.asVariant();
    }
}

class StatusReceiver : public QObject {
    Q_OBJECT
public:
    explicit StatusReceiver(std::function<void(const ProgramStatus&)> line) : line_(std::move(line)) {}
public slots:
    void changed(const QVariantMap& status) { line_(statusOf(plain(status).toMap())); }

private:
    std::function<void(const ProgramStatus&)> line_;
};

class BusCopy : public RunningCopy {
public:
    QVariant call(const QString& verb, const QStringList& arguments) override {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(busName), QLatin1String(busPath),
                                                              QLatin1String(busInterface), methodName(verb));
        QVariantList values;
        for (const QString& argument : arguments) values.append(argument);
        message.setArguments(values);
        const QDBusMessage reply = commandBus().call(message, QDBus::Block, answerTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw CommandError(failureOfError(reply.errorName()), reply.errorMessage().toStdString());
        if (reply.type() != QDBusMessage::ReplyMessage) noAnswer();
        return reply.arguments().isEmpty() ? QVariant() : plain(reply.arguments().first());
    }

    void follow(const std::function<void(const ProgramStatus&)>& line) override {
        StatusReceiver receiver(line);
        QDBusConnection bus = commandBus();
        if (!bus.connect(QLatin1String(busName), QLatin1String(busPath), QLatin1String(busInterface),
                         QStringLiteral("StatusChanged"), &receiver, SLOT(changed(QVariantMap))))
            noAnswer();
        line(busOwnerPid() ? statusOf(call(QStringLiteral("status"), {}).toMap()) : ProgramStatus{});
        QCoreApplication::exec(); // until the command is ended: a copy started later is heard too
    }
};

} // namespace

bool sessionBusExpected() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && runtime[0] == '/' && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

QString errorName(CommandFailure failure) {
    for (const Failure& known : failureNames)
        if (known.failure == failure)
            return QLatin1String(busInterface) + QStringLiteral(".Error.") + QLatin1String(known.name);
    return QLatin1String(busInterface) + QStringLiteral(".Error.Failed");
}

CommandFailure failureOfError(const QString& name) {
    for (const Failure& known : failureNames)
        if (name == errorName(known.failure)) return known.failure;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return CommandFailure::NotRunning;
    return CommandFailure::Failed;
}

BusConnection::~BusConnection() {
    QDBusConnection::disconnectFromBus(QLatin1String(connectionName));
}

int runningCopyPid(const std::string& dataFolder) {
    int pid = 0;
    const FileDescriptor socket(connectTo(dataFolder, &pid));
    return socket.get() < 0 ? 0 : pid;
}

int busOwnerPid() {
    const QDBusConnection bus = commandBus();
    if (!bus.isConnected() || !bus.interface()) return 0;
    const QDBusReply<uint> pid = bus.interface()->servicePid(QLatin1String(busName));
    return pid.isValid() ? static_cast<int>(pid.value()) : 0;
}

std::unique_ptr<RunningCopy> socketCopy(const std::string& dataFolder) {
    return std::make_unique<SocketCopy>(dataFolder);
}

std::unique_ptr<RunningCopy> busCopy() {
    return std::make_unique<BusCopy>();
}

} // namespace orvanta

#include "command_client.moc"
