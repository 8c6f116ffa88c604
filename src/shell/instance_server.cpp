/*
 * Accepts connections on a listening socket, gathers each client's request and sends back an
 * answer, all on the event loop and without blocking on a socket. A request counts as whole when
 * the client ends its sending; received then answers a request for the window itself and hands a
 * command to answer, whose reply leaves through send and sendMore. A client waits in clients_
 * until its connection ends or "follow" moves it to followers_, and the list it is in decides
 * which limits apply to its output. While the server lives, connections end through drop, which
 * may happen inside send or sendMore.
 */
#include "shell/instance_server.h"

#include "shell/activation_token.h"
#include "shell/command_values.h"
#include "shell/instance_requests.h"
#include "shell/user_socket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

namespace {

// The descriptor becomes -1 so that a second call does nothing: ~Client runs after drop has closed
// the socket, and by then the kernel may have given the same number to another connection.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Compact JSON holds no raw line break, so the added one marks the end of the object, which a
// follower needs to tell one status from the next.
std::string jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string failureLine(CommandFailure failure, const std::string& message) {
    return jsonLine({{QStringLiteral("ok"), false},
                     {QStringLiteral("failure"), static_cast<int>(failure)},
                     {QStringLiteral("message"), QString::fromStdString(message)}});
}

} // namespace

// One client: its socket, what it sent so far, and what it is still to be sent.
class InstanceServer::Client : public QObject {
public:
    Client(int socket, InstanceServer* server)
        : QObject(server), fd(socket), reader(new QSocketNotifier(socket, QSocketNotifier::Read, this)),
          writer(new QSocketNotifier(socket, QSocketNotifier::Write, this)), deadline(new QTimer(this)) {
        // A socket with room in its send buffer counts as writable, so this notifier would fire
        // without pause; sendMore enables it only while data is held back.
        writer->setEnabled(false);
        connect(reader, &QSocketNotifier::activated, this, [this, server] { server->received(this); });
        connect(writer, &QSocketNotifier::activated, this, [this, server] { server->sendMore(this); });
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, server] { server->drop(this); });
        // Runs from the moment of acceptance and is not restarted by arriving bytes, so a client
        // that sends a little at a time gets no longer than the others.
        deadline->start(requestMs);
    }
    ~Client() override { closeFd(fd); }

    int fd;
    QSocketNotifier* const reader;
    QSocketNotifier* const writer;
    QTimer* const deadline;
    std::string request;
    std::string outgoing;
    std::size_t sent = 0; // of `outgoing`
    bool closeWhenSent = false;
};

InstanceServer::InstanceServer(int listeningFd, std::string socketPath, QObject* parent)
    : QObject(parent), fd_(listeningFd), path_(std::move(socketPath)) {
    // Without a listening socket notifier_ stays null, accept never runs and the destructor leaves
    // the path alone.
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    // Deleted directly, not through drop, which would change the list during the loop.
    for (Client* client : clients_) delete client;
    for (Client* client : followers_) delete client;
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

void InstanceServer::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // Half of the clients go, rounded up: of 5 the oldest 3, of 1 that one, of 0 none. The
        // count is fixed before drop shortens the list.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection stays and the listener stays readable: rest instead of spinning,
            // and make room by dropping the oldest clients.
            for (std::size_t n = (clients_.size() + 1) / 2; n > 0; --n) drop(clients_.front());
            notifier_->setEnabled(false);
            QTimer::singleShot(restMs, this, [this] { notifier_->setEnabled(true); });
        }
        return;
    }
    // Checked before room is made, so that a connection refused here does not push out a waiting
    // client.
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return;
    }
    if (clients_.size() >= maxClients) drop(clients_.front());
    clients_.push_back(new Client(fd, this));
}

void InstanceServer::received(Client* client) {
    char buffer[16384];
    // One byte more than allowed is let in, which tells a request that is too long from one of
    // just the greatest size. The room is never 0, because reading stops once the limit is passed;
    // a recv of 0 bytes would look like the client's end.
    const std::size_t room = maxRequest + 1 - client->request.size();
    const ssize_t n = ::recv(client->fd, buffer, std::min(sizeof buffer, room), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) client->request.append(buffer, static_cast<std::size_t>(n));
    if (n > 0 && client->request.size() <= maxRequest) return;
    // The request ends where the client ends its sending; one that ends otherwise is dropped.
    client->reader->setEnabled(false);
    if (n != 0) return drop(client);
    std::string_view request = client->request;
    std::string token;
    // For "orvanta: token abc", a line break and the show request, the token is "abc" and the view
    // moves on to the show request. The sizeof counts the closing null byte, hence the - 1.
    if (request.rfind(tokenRequest, 0) == 0) {
        const std::size_t end = request.find('\n');
        if (end == std::string_view::npos) return drop(client);
        token = request.substr(sizeof tokenRequest - 1, end - (sizeof tokenRequest - 1));
        if (!isActivationToken(token)) token.clear();
        request.remove_prefix(end + 1);
    }
    if (request == showRequest) {
        // A client that gave up meanwhile (the answer cannot reach it) no longer wants the window.
        const bool answered =
            ::send(client->fd, shownAnswer, sizeof shownAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
        // The connection closes before the signal, so the client need not wait for what the
        // signal's receivers do.
        drop(client);
        const ActivationTokenOffer offer(token);
        if (answered) emit showRequested();
        return;
    }
    if (request.rfind(callRequest, 0) != 0) return drop(client);
    answer(client, std::string(request.substr(sizeof callRequest - 1)), token);
}

void InstanceServer::answer(Client* client, const std::string& request, const std::string& token) {
    // A caller that gave up waiting (this copy was stopped or busy) has been told that no answer came:
    // its command is not carried out afterwards. It closed the connection; one that waits only ended its
    // sending.
    pollfd peer{client->fd, 0, 0};
    // poll reports POLLHUP even though no events were asked for, and the timeout of 0 makes this a
    // check without waiting.
    if (::poll(&peer, 1, 0) == 1 && (peer.revents & POLLHUP)) return drop(client);
    // Text that cannot be parsed gives an empty array here; it is refused below, together with an
    // array that holds nothing.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request));
    const QJsonArray call = document.array();
    QStringList arguments;
    bool readable = true;
    for (const QJsonValue& value : call) {
        // Text, or bytes as {"base64":"..."}; both kept byte for byte (see argumentText).
        QByteArray bytes;
        if (value.isString()) {
            bytes = value.toString().toUtf8();
        } else {
            const QJsonObject object = value.toObject();
            const auto decoded =
                QByteArray::fromBase64Encoding(object.value(QStringLiteral("base64")).toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            // An argument that is neither text nor an object, such as a number, becomes an empty
            // object and fails on its size. The loop runs on, but one bad argument refuses the
            // whole command.
            readable = readable && object.size() == 1 && object.value(QStringLiteral("base64")).isString() &&
                       decoded;
            bytes = decoded.decoded;
        }
        arguments.append(
            argumentText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    }
    client->deadline->start(answerMs);
    client->closeWhenSent = true; // but for a follower
    if (!document.isArray() || arguments.isEmpty() || !readable)
        return send(client, failureLine(CommandFailure::Usage, "the request is not a command"));
    if (!commands_) return send(client, failureLine(CommandFailure::NotReady, "Orvanta is starting"));
    const QString verb = arguments.takeFirst();
    try {
        if (verb == QLatin1String("follow") && arguments.isEmpty()) {
            // Asked for before the client changes lists: if this throws, the client is still an
            // ordinary one and is closed after the failure line.
            const ProgramStatus status = commands_->status();
            clients_.erase(std::find(clients_.begin(), clients_.end(), client));
            if (followers_.size() >= maxFollowers) drop(followers_.front());
            followers_.push_back(client);
            client->closeWhenSent = false;
            // The next change may be long in coming, so a follower has no deadline; maxUnread
            // bounds it instead.
            client->deadline->stop();
            send(client, jsonLine(QJsonObject::fromVariantMap(statusValue(status))));
            return;
        }
        const ActivationTokenOffer offer(token);
        const QVariant value = carryOut(*commands_, verb, arguments);
        QJsonObject reply{{QStringLiteral("ok"), true}};
        // A command without a result is answered by {"ok":true} alone.
        if (value.isValid()) reply.insert(QStringLiteral("value"), QJsonValue::fromVariant(value));
        send(client, jsonLine(reply));
    } catch (const CommandError& e) {
        send(client, failureLine(e.failure(), e.what()));
    } catch (const std::exception& e) {
        send(client, failureLine(CommandFailure::Failed, e.what()));
    }
}

void InstanceServer::statusChanged(const ProgramStatus& status) {
    if (followers_.empty()) return;
    const std::string line = jsonLine(QJsonObject::fromVariantMap(statusValue(status)));
    // Loops over a copy, because send may drop a follower and so erase it from followers_.
    for (Client* follower : std::deque<Client*>(followers_)) send(follower, line);
}

void InstanceServer::send(Client* client, const std::string& data) {
    // An answer goes out whole, whatever its size; a follower that lets its lines pile up does not read.
    const bool follower = std::find(followers_.begin(), followers_.end(), client) != followers_.end();
    // Counts what is unsent plus the new line: 1,048,000 bytes waiting and 600 more exceed
    // 1,048,576, and the follower goes.
    if (follower && client->outgoing.size() - client->sent + data.size() > maxUnread) return drop(client);
    if (!follower) client->deadline->start(answerMs); // however long the answer took to make
    // The sent part is cut off only once it is large, which saves moving the rest of the buffer
    // for each line.
    if (client->sent > maxUnread) {
        client->outgoing.erase(0, client->sent);
        client->sent = 0;
    }
    client->outgoing += data;
    // Tried at once; the writer notifier takes over only if the socket is full. The client may be
    // dropped on return.
    sendMore(client);
}

void InstanceServer::sendMore(Client* client) {
    while (client->sent < client->outgoing.size()) {
        const ssize_t n = ::send(client->fd, client->outgoing.data() + client->sent,
                                 client->outgoing.size() - client->sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            client->writer->setEnabled(true);
            return;
        }
        if (n <= 0) return drop(client);
        client->sent += static_cast<std::size_t>(n);
        // A client that takes its answer is given time for the rest.
        if (client->closeWhenSent) client->deadline->start(answerMs);
    }
    client->outgoing.clear();
    client->sent = 0;
    client->writer->setEnabled(false);
    if (client->closeWhenSent) drop(client);
}

// A client found in neither list was dropped before, and nothing happens. The notifiers are turned
// off before the descriptor is closed, since its number may be reused at once. Deletion is
// deferred because the call may come from a signal of the client's own notifier or timer.
void InstanceServer::drop(Client* client) {
    for (std::deque<Client*>* list : {&clients_, &followers_}) {
        const auto place = std::find(list->begin(), list->end(), client);
        if (place == list->end()) continue;
        list->erase(place);
        client->reader->setEnabled(false);
        client->writer->setEnabled(false);
        client->deadline->stop();
        closeFd(client->fd); // at once: a dropped client may be making room for another
        client->deleteLater();
        return;
    }
}

} // namespace orvanta
