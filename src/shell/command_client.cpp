#include "shell/command_client.h"

#include "model/file_kit.h"
#include "shell/command_table.h"
#include "shell/command_values.h"
#include "shell/instance_requests.h"
#include "shell/runtime_folder.h"
#include "shell/user_socket.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char connectionName[] = "orvanta-command";
// How long a connect waits while the copy's queue is full (see connectToSocket).
constexpr std::chrono::seconds queueWait(2);

// The command's own connection to the session bus (see BusConnection).
QDBusConnection commandBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(connectionName));
}

struct Failure {
    CommandFailure failure;
    const char* name;
};
constexpr Failure failureNames[] = {
    {CommandFailure::Failed, "Failed"},         {CommandFailure::Usage, "Usage"},
    {CommandFailure::NotRunning, "NotRunning"}, {CommandFailure::NoSuchProject, "NoSuchProject"},
    {CommandFailure::NotReady, "NotReady"},     {CommandFailure::Waiting, "Waiting"}};

// The connection went before a whole answer came: the copy ended meanwhile, or sent what is no answer.
[[noreturn]] void noAnswer() {
    throw CommandError(CommandFailure::Failed, "Orvanta gave no answer");
}

// The copy (the process `pid`, 0 when not known) took no call or gave no answer within `limit`: it is
// stopped, hung, or too busy.
[[noreturn]] void noAnswerWithin(std::chrono::milliseconds limit, int pid) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    throw NoAnswer((pid > 0 ? "Orvanta (process " + std::to_string(pid) + ")" : std::string("Orvanta")) +
                   " gave no answer within " + std::to_string(seconds) +
                   (seconds == 1 ? " second" : " seconds"));
}

// A failure's number as the socket carries it; one this command does not know is a failure of its own.
CommandFailure failureNumbered(int number) {
    for (const Failure& known : failureNames)
        if (static_cast<int>(known.failure) == number) return known.failure;
    return CommandFailure::Failed;
}

// Connected to the socket of the copy that guards `dataFolder`, a process of this user (`pid`); -1 when
// none listens. A copy whose queue stays full is no answer.
int connectTo(const std::string& dataFolder, int* pid = nullptr) {
    bool queueFull = false;
    const int fd = connectToSocket(socketPathOf(dataFolder), pid, &queueFull);
    if (queueFull) noAnswerWithin(queueWait, 0);
    return fd;
}

// Waits until `fd` is ready for `events` or `deadline` has come; false then.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd one{fd, events, 0};
        const int n = ::poll(&one, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// Sends the whole of `data` before `deadline`: false when the copy takes it not all by then (timedOut
// set) or ended.
bool sendAll(int fd, const std::string& data, Clock::time_point deadline, bool& timedOut) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (errno == EAGAIN && !waitFor(fd, POLLOUT, deadline)) {
                timedOut = true;
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// The request of a call: text as JSON strings, other bytes in base64 (see callRequest).
std::string callRequestOf(const QString& verb, const QStringList& arguments) {
    QJsonArray call{verb};
    for (const QString& argument : arguments) {
        if (isText(argument)) {
            call.append(argument);
        } else {
            const std::string bytes = argumentBytes(argument);
            call.append(QJsonObject{
                {QStringLiteral("base64"),
                 QString::fromLatin1(
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64())}});
        }
    }
    return callRequest + QJsonDocument(call).toJson(QJsonDocument::Compact).toStdString();
}

// Sends `request` on `fd` and waits until the copy (the process `pid`) has taken it: read it whole, or
// begun to answer. CommandError when it has not within takeLimit: it is stopped or hung.
void hand(int fd, const std::string& request, int pid) {
    const Clock::time_point deadline = Clock::now() + takeLimit;
    bool timedOut = false;
    if (!sendAll(fd, request, deadline, timedOut)) {
        if (timedOut) noAnswerWithin(takeLimit, pid);
        noAnswer();
    }
    ::shutdown(fd, SHUT_WR);
    for (;;) {
        int unread = 0; // of the request, by the copy
        if (::ioctl(fd, SIOCOUTQ, &unread) != 0 || unread == 0) return;
        pollfd answer{fd, POLLIN, 0};
        if (::poll(&answer, 1, 0) > 0) return;
        if (Clock::now() >= deadline) noAnswerWithin(takeLimit, pid);
        ::poll(&answer, 1, 20);
    }
}

// The copy's refusal, as the socket carries it.
[[noreturn]] void refused(const QJsonObject& answer) {
    throw CommandError(failureNumbered(answer.value(QStringLiteral("failure")).toInt(1)),
                       answer.value(QStringLiteral("message")).toString().toStdString());
}

class SocketCopy : public RunningCopy {
public:
    explicit SocketCopy(std::string dataFolder) : folder_(std::move(dataFolder)) {}

    QVariant call(const QString& verb, const QStringList& arguments) override {
        const std::chrono::milliseconds limit = answerLimit(verb);
        const Clock::time_point deadline = Clock::now() + limit;
        int pid = 0;
        const FileDescriptor socket(connectTo(folder_, &pid));
        if (socket.get() < 0) throw CommandError(CommandFailure::NotRunning, "Orvanta is not running");
        const std::string token =
            activationToken_.empty() ? std::string() : tokenRequest + activationToken_ + '\n';
        hand(socket.get(), token + callRequestOf(verb, arguments), pid);
        // The whole answer within the limit, however long it is.
        QByteArray answer;
        char buffer[65536];
        for (;;) {
            if (!waitFor(socket.get(), POLLIN, deadline)) noAnswerWithin(limit, pid);
            const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) noAnswer();
            if (n == 0) break;
            answer.append(buffer, n);
        }
        if (answer.isEmpty() && !token.empty()) {
            // A copy of a version before tokens closes on a request it does not know: asked again without.
            activationToken_.clear();
            return call(verb, arguments);
        }
        const QJsonObject reply = QJsonDocument::fromJson(answer).object();
        if (reply.isEmpty()) noAnswer();
        if (!reply.value(QStringLiteral("ok")).toBool()) refused(reply);
        return reply.value(QStringLiteral("value")).toVariant();
    }

    void follow(const std::function<void(const ProgramStatus&)>& line,
                const std::function<void()>& gone) override {
        // The first line within the limit of a status; the others whenever they come.
        const std::chrono::milliseconds limit = answerLimit(QStringLiteral("status"));
        const Clock::time_point deadline = Clock::now() + limit;
        int pid = 0;
        const FileDescriptor socket(connectTo(folder_, &pid));
        if (socket.get() < 0) throw CommandError(CommandFailure::NotRunning, "Orvanta is not running");
        hand(socket.get(), callRequestOf(QStringLiteral("follow"), {}), pid);
        bool first = true;
        std::string pending;
        char buffer[4096];
        for (;;) {
            if (first && !waitFor(socket.get(), POLLIN, deadline)) noAnswerWithin(limit, pid);
            const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) { // the copy ended
                gone();
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;
                 pending.erase(0, end + 1)) {
                const QJsonObject object =
                    QJsonDocument::fromJson(QByteArray::fromStdString(pending.substr(0, end))).object();
                if (object.value(QStringLiteral("ok")) == QJsonValue(false)) refused(object);
                line(statusOf(object.toVariantMap()));
                first = false;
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
        const CommandInfo* command = commandNamed(verb);
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(busName), QLatin1String(busPath), QLatin1String(busInterface),
            command ? methodOf(*command, arguments.size()) : methodName(verb));
        QVariantList values;
        for (const QString& argument : arguments) values.append(argument);
        message.setArguments(values);
        const std::chrono::milliseconds limit = answerLimit(verb);
        // Whether the copy takes calls at all, before a wait that may be long.
        if (limit > takeLimit) BusCopy().call(QStringLiteral("status"), {});
        QDBusConnection bus = commandBus();
        if (!activationToken_.empty()) {
            // Unanswered, and ahead of the call: the bus keeps the order of one connection's messages.
            QDBusMessage token = QDBusMessage::createMethodCall(
                QLatin1String(busName), QLatin1String(busPath), QLatin1String(busInterface),
                QLatin1String(provideActivationTokenMethod));
            token << QString::fromStdString(activationToken_);
            token.setAutoStartService(false);
            bus.send(token);
        }
        const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(limit.count()));
        if (reply.type() == QDBusMessage::ErrorMessage && isNoReply(reply.errorName()))
            noAnswerWithin(limit, busOwnerPid());
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw CommandError(failureOfError(reply.errorName()), reply.errorMessage().toStdString());
        if (reply.type() != QDBusMessage::ReplyMessage) noAnswer();
        return reply.arguments().isEmpty() ? QVariant() : plain(reply.arguments().first());
    }

    void follow(const std::function<void(const ProgramStatus&)>& line,
                const std::function<void()>& gone) override {
        StatusReceiver receiver(line);
        QDBusConnection bus = commandBus();
        if (!bus.connect(QLatin1String(busName), QLatin1String(busPath), QLatin1String(busInterface),
                         QStringLiteral("StatusChanged"), &receiver, SLOT(changed(QVariantMap))))
            noAnswer();
        // The copy's end is its name leaving the bus: after its last StatusChanged, also when it crashed.
        // A copy that takes the name later announces its status itself.
        QDBusServiceWatcher watcher(QLatin1String(busName), bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &watcher, [&] { gone(); });
        if (busOwnerPid())
            line(statusOf(call(QStringLiteral("status"), {}).toMap()));
        else
            gone();
        QCoreApplication::exec(); // until the command is ended: a copy started later is heard too
    }
};

} // namespace

std::chrono::milliseconds answerLimit(const QString& verb) {
    // Measured on a slow machine: a log of ten years of the journal (110,000 sessions) is made in 2 s, the
    // projects of a table of a million in 10 s; a status in a few milliseconds.
    const CommandInfo* command = commandNamed(verb);
    if (command && command->longAnswer) return std::chrono::seconds(30);
    return takeLimit;
}

bool isNoReply(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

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
