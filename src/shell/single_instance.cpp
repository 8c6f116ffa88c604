#include "shell/single_instance.h"

#include "model/file_kit.h"
#include "model/side_files.h"
#include "shell/SHFolder.h"
#include "shell/command_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

namespace {

constexpr std::size_t socketPathRoom = sizeof(sockaddr_un::sun_path) - 1;
constexpr char socketSuffix[] = ".socket";
constexpr char lockSuffix[] = ".lock";

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result = real;
    std::free(real);
    return result;
}

// A folder that only this user can reach: no symbolic link, the user's own, and mode 0700.
bool isPrivateFolder(const std::string& path, std::string* why) {
    struct stat st {};
    const auto refuse = [&](const char* reason) {
        if (why) *why = path + " " + reason;
        return false;
    };
    if (::lstat(path.c_str(), &st) != 0) return refuse(errno == ENOENT ? "cannot be made" : "cannot be read");
    if (S_ISLNK(st.st_mode)) return refuse("is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
    if (st.st_uid != ::geteuid()) return refuse("belongs to another user");
    if (st.st_mode & 077) return refuse("is open to other users");
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (why) *why = path + " has mode " + mode + " instead of 0700";
        return false;
    }
    return true;
}

int openLock(const std::string& path, int extraFlags) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extraFlags, 0600);
    // flock needs no write access: a lock file that may only be read still guards.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    return fd;
}

enum class Locked { Yes, Taken, NotPossible };

Locked lockExclusively(InstanceLock::LockCall lockCall, int fd) {
    if (fd < 0) return Locked::NotPossible;
    while (lockCall(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Locked::Taken : Locked::NotPossible;
    }
    return Locked::Yes;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Whether the descriptors `a` and `b` are open on one file.
bool sameFile(int a, int b) {
    struct stat first {
    }, second{};
    return a >= 0 && b >= 0 && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

constexpr char folderLockName[] = "orvanta.lock";

// The lock file in the folder `dir`, opened where it lies: never through a symbolic link, never waiting on
// a pipe, made (mode 0600) when missing, and opened for reading when it may not be written. -1 when it
// cannot be opened or is not a regular file (errno EINVAL).
int openLockFile(int dir) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dir, folderLockName, O_RDWR | O_CREAT | flags, 0600);
    // flock needs no write access: a lock file that may only be read still guards.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::openat(dir, folderLockName, O_RDONLY | flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Whether what lies as the lock file, by the error of its opening, cannot serve as one: a symbolic link,
// a folder, a file the user may not open, a socket or a file of another kind.
bool cannotServe(int error) {
    return error == ELOOP || error == EISDIR || error == EACCES || error == EPERM || error == ENXIO ||
           error == ENODEV || error == EINVAL;
}

// Keeps the folder that lies as the lock file in `dir` as "orvanta.lock.moved-<stamp>", with what it
// holds. Only a folder is moved: it takes the place of the empty folder made for it.
bool moveFolderAside(int dir) {
    const std::string base = std::string(folderLockName) + ".moved-" + sideFileStamp(std::time(nullptr));
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (::mkdirat(dir, aside.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::renameat(dir, folderLockName, dir, aside.c_str()) == 0) return true;
        ::unlinkat(dir, aside.c_str(), AT_REMOVEDIR);
        return false;
    }
    return false;
}

// Makes room for a lock file in `dir` where what lies there cannot serve as one. A file of the user's own
// gets back the permissions to be opened; a folder is removed when empty and kept aside otherwise; a link
// (which is never followed), a pipe or another user's file is removed: a lock file holds nothing. Whether
// a lock file may be tried again.
bool makeRoomForLockFile(int dir) {
    struct stat st {};
    if (::fstatat(dir, folderLockName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::fchmodat(dir, folderLockName, 0600, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir, folderLockName, AT_REMOVEDIR) == 0) return true;
        return (errno == ENOTEMPTY || errno == EEXIST) && moveFolderAside(dir);
    }
    return ::unlinkat(dir, folderLockName, 0) == 0 || errno == ENOENT;
}

// Whether the other end of `fd` is a process of this user; `pid` (when given) is set to that process.
bool peerIsThisUser(int fd, int* pid = nullptr) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return false;
    if (pid) *pid = peer.pid;
    return true;
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), socketPathRoom));
    return address;
}

} // namespace

namespace {

std::string findRuntimeFolder(std::size_t nameLength, std::string* why, bool make) {
    const auto fits = [&](const std::string& folder) {
        return folder.size() + 1 + nameLength <= socketPathRoom;
    };
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        const std::string folder = xdg;
        if (isPrivateFolder(folder, nullptr) && ::access(folder.c_str(), W_OK | X_OK) == 0 && fits(folder))
            return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = (base == "/" ? "" : base) + "/orvanta-" + std::to_string(::geteuid());
    if (!fits(folder)) {
        if (why) *why = folder + " is too long a path for a socket";
        return "";
    }
    if (make && makeFolder(folder)) ::chmod(folder.c_str(), 0700); // whatever the umask took away
    return isPrivateFolder(folder, why) ? folder : "";
}

} // namespace

std::string runtimeFolder(std::size_t nameLength, std::string* why) {
    return findRuntimeFolder(nameLength, why, true);
}

std::string existingRuntimeFolder(std::size_t nameLength) {
    return findRuntimeFolder(nameLength, nullptr, false);
}

std::string instanceName(const std::string& realDataFolder) {
    char name[32];
    std::snprintf(name, sizeof name, "orvanta-%016llx",
                  static_cast<unsigned long long>(fnv1a(realDataFolder)));
    return name;
}

std::string socketPathOf(const std::string& dataFolder) {
    const std::string name = instanceName(realPath(dataFolder));
    const std::string runtime = existingRuntimeFolder(name.size() + sizeof socketSuffix - 1);
    return runtime.empty() ? "" : runtime + "/" + name + socketSuffix;
}

int connectToSocket(const std::string& socketPath, int* peerPid, bool* queueFull) {
    if (queueFull) *queueFull = false;
    if (socketPath.empty() || socketPath.size() > socketPathRoom) return -1;
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full queue (the copy is flooded, stopped or hung) makes a connect wait: not for ever.
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int connected;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    if (connected != 0 && queueFull) *queueFull = errno == EAGAIN;
    if (connected != 0 || !peerIsThisUser(fd, peerPid)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

InstanceLock::~InstanceLock() {
    closeFd(listener_);
    closeFd(runtimeLock_);
    closeFd(folderLock_);
    closeFd(dirLock_);
}

bool InstanceLock::claim(const std::string& dataFolder) {
    closeFd(listener_); // what an earlier claim of this object left
    closeFd(runtimeLock_);
    closeFd(folderLock_);
    closeFd(dirLock_);
    socketPath_.clear();
    warnings_.clear();
    createFolders(dataFolder);
    // Named after the real path, so that the folder reached through a link or typed with a trailing slash
    // finds the same lock and socket.
    const std::string name = instanceName(realPath(dataFolder));
    std::string why;
    const std::string runtime = runtimeFolder(name.size() + sizeof socketSuffix - 1, &why);
    if (runtime.empty()) {
        warnings_.push_back("the runtime folder " + why +
                            ", so a second start of Orvanta cannot bring this one's window forward");
    } else {
        socketPath_ = runtime + "/" + name + socketSuffix;
        runtimeLock_ = openLock(runtime + "/" + name + lockSuffix, O_NOFOLLOW);
        const Locked locked = lockExclusively(lockCall_, runtimeLock_);
        if (locked == Locked::Taken) return false;
        if (locked == Locked::NotPossible) closeFd(runtimeLock_);
    }
    if (guardFolder(dataFolder) == Guard::Taken) {
        closeFd(runtimeLock_);
        return false;
    }
    if (runtimeLock_ < 0 && folderLock_ < 0 && dirLock_ < 0)
        warnings_.push_back("no lock can be had on " + dataFolder +
                            ", so a second start of Orvanta will not be detected");
    else if (folderLock_ < 0 && dirLock_ < 0) // the runtime folder's lock guards one session only
        warnings_.push_back("no lock can be had on " + dataFolder + "/" + folderLockName +
                            ", so a second start of Orvanta in another session will not be detected");
    // Listening at once: a second start that comes while this copy starts up waits for its answer.
    if (!socketPath_.empty()) listener_ = listenOn(socketPath_);
    return true;
}

bool InstanceLock::renew(const std::string& dataFolder) {
    return guardFolder(dataFolder) != Guard::Taken;
}

InstanceLock::Guard InstanceLock::guardFolder(const std::string& dataFolder) {
    // The folder itself: a lock that nothing lying in it can take away. Where folders cannot be locked (a
    // network file system) the lock file alone guards.
    int dir = ::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) dir = ::open(dataFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); // may not be read
    if (dir < 0) return Guard::None;
    const bool dirHeld = sameFile(dir, dirLock_);
    const Locked dirLocked = dirHeld ? Locked::Yes : lockExclusively(lockCall_, dir);
    int file = -1;
    bool fileHeld = false;
    Locked fileLocked = Locked::Taken;
    if (dirLocked != Locked::Taken) {
        // What cannot serve as the lock file makes room for one, a few times at most should it come back.
        // With the folder locked, no other copy does the same meanwhile.
        file = openLockFile(dir);
        for (int tries = 0; file < 0 && tries < 3 && cannotServe(errno) && makeRoomForLockFile(dir); ++tries)
            file = openLockFile(dir);
        fileHeld = sameFile(file, folderLock_);
        fileLocked = fileHeld ? Locked::Yes : lockExclusively(lockCall_, file);
    }
    if (fileLocked == Locked::Taken) {
        if (file >= 0) ::close(file);
        ::close(dir);
        return Guard::Taken;
    }
    // What was held of a folder that is gone stays held when nothing of the new one can be.
    if (dirLocked == Locked::Yes && !dirHeld) {
        closeFd(dirLock_);
        dirLock_ = dir;
    } else {
        ::close(dir);
    }
    if (fileLocked == Locked::Yes && !fileHeld) {
        closeFd(folderLock_);
        folderLock_ = file;
    } else if (file >= 0) {
        ::close(file);
    }
    return dirLock_ >= 0 || folderLock_ >= 0 ? Guard::Held : Guard::None;
}

int InstanceLock::takeListener() {
    return std::exchange(listener_, -1);
}

HandOver askFirstCopyToShow(const std::string& socketPath, int timeoutMs, int interruptFd,
                            const std::function<bool()>& claim) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits until `fd` (ignored when -1) is ready for `events`, for at most `capMs` and never past the
    // deadline: 1 ready, 0 not (yet), -1 interrupted.
    const auto wait = [&](int fd, short events, int capMs = INT_MAX) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            pollfd fds[2] = {{fd, events, 0}, {interruptFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, capMs)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return 0;
            if (fds[1].revents) return -1;
            return fds[0].revents ? 1 : 0;
        }
    };
    const bool reachable = !socketPath.empty() && socketPath.size() <= socketPathRoom;
    const sockaddr_un address = socketAddress(socketPath);
    for (;;) {
        const int fd = reachable ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // Nobody listens: the first copy may be starting, or ending (then the folder may be free by
            // now), or its queue is full. A moment later, again.
            if (fd >= 0) ::close(fd);
            if (claim && claim()) return HandOver::Claimed;
            const int waited = wait(-1, 0, 100);
            if (waited < 0) return HandOver::Interrupted;
            if (Clock::now() >= deadline) return HandOver::Unreachable;
            continue;
        }
        HandOver result = HandOver::Unreachable;
        std::string sent = showRequest, answer;
        bool readable = peerIsThisUser(fd);
        while (readable && !sent.empty()) {
            const ssize_t n = ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
            if (n > 0)
                sent.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                readable = false;
            else if (const int w = wait(fd, POLLOUT); w <= 0) {
                if (w < 0) result = HandOver::Interrupted;
                readable = false;
            }
        }
        if (readable) ::shutdown(fd, SHUT_WR); // the request is whole
        while (readable && answer.size() < sizeof shownAnswer - 1) {
            char buffer[sizeof shownAnswer];
            const ssize_t n = ::recv(fd, buffer, sizeof shownAnswer - 1 - answer.size(), 0);
            if (n > 0)
                answer.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                readable = false;
            else if (const int w = wait(fd, POLLIN); w <= 0) {
                if (w < 0) result = HandOver::Interrupted;
                readable = false;
            }
        }
        ::close(fd);
        if (answer == shownAnswer) return HandOver::Shown;
        return result;
    }
}

int listenOn(const std::string& socketPath) {
    if (socketPath.empty() || socketPath.size() > socketPathRoom) return -1;
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ::unlink(socketPath.c_str());         // left by a copy that died: the lock says that none runs now
    const mode_t oldMask = ::umask(0077); // the socket is the user's alone
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One client: its socket, what it sent so far, and what it is still to be sent.
class InstanceServer::Client : public QObject {
public:
    Client(int socket, InstanceServer* server)
        : QObject(server), fd(socket), reader(new QSocketNotifier(socket, QSocketNotifier::Read, this)),
          writer(new QSocketNotifier(socket, QSocketNotifier::Write, this)), deadline(new QTimer(this)) {
        writer->setEnabled(false);
        connect(reader, &QSocketNotifier::activated, this, [this, server] { server->received(this); });
        connect(writer, &QSocketNotifier::activated, this, [this, server] { server->sendMore(this); });
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, server] { server->drop(this); });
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
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    for (Client* client : clients_) delete client;
    for (Client* client : followers_) delete client;
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

void InstanceServer::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection stays and the listener stays readable: rest instead of spinning,
            // and make room by dropping the oldest clients.
            for (std::size_t n = (clients_.size() + 1) / 2; n > 0; --n) drop(clients_.front());
            notifier_->setEnabled(false);
            QTimer::singleShot(restMs, this, [this] { notifier_->setEnabled(true); });
        }
        return;
    }
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return;
    }
    if (clients_.size() >= maxClients) drop(clients_.front());
    clients_.push_back(new Client(fd, this));
}

void InstanceServer::received(Client* client) {
    char buffer[16384];
    const std::size_t room = maxRequest + 1 - client->request.size();
    const ssize_t n = ::recv(client->fd, buffer, std::min(sizeof buffer, room), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) client->request.append(buffer, static_cast<std::size_t>(n));
    if (n > 0 && client->request.size() <= maxRequest) return;
    // The request ends where the client ends its sending; one that ends otherwise is dropped.
    client->reader->setEnabled(false);
    if (n != 0) return drop(client);
    if (client->request == showRequest) {
        // A client that gave up meanwhile (the answer cannot reach it) no longer wants the window.
        const bool answered =
            ::send(client->fd, shownAnswer, sizeof shownAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
        drop(client);
        if (answered) emit showRequested();
        return;
    }
    if (client->request.rfind(callRequest, 0) != 0) return drop(client);
    answer(client, client->request.substr(sizeof callRequest - 1));
}

namespace {

std::string jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string failureLine(CommandFailure failure, const std::string& message) {
    return jsonLine({{QStringLiteral("ok"), false},
                     {QStringLiteral("failure"), static_cast<int>(failure)},
                     {QStringLiteral("message"), QString::fromStdString(message)}});
}

} // namespace

void InstanceServer::answer(Client* client, const std::string& request) {
    // A caller that gave up waiting (this copy was stopped or busy) has been told that no answer came:
    // its command is not carried out afterwards. It closed the connection; one that waits only ended its
    // sending.
    pollfd peer{client->fd, 0, 0};
    if (::poll(&peer, 1, 0) == 1 && (peer.revents & POLLHUP)) return drop(client);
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
            const ProgramStatus status = commands_->status();
            clients_.erase(std::find(clients_.begin(), clients_.end(), client));
            if (followers_.size() >= maxFollowers) drop(followers_.front());
            followers_.push_back(client);
            client->closeWhenSent = false;
            client->deadline->stop();
            send(client, jsonLine(QJsonObject::fromVariantMap(statusValue(status))));
            return;
        }
        const QVariant value = carryOut(*commands_, verb, arguments);
        QJsonObject reply{{QStringLiteral("ok"), true}};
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
    for (Client* follower : std::deque<Client*>(followers_)) send(follower, line);
}

void InstanceServer::send(Client* client, const std::string& data) {
    // An answer goes out whole, whatever its size; a follower that lets its lines pile up does not read.
    const bool follower = std::find(followers_.begin(), followers_.end(), client) != followers_.end();
    if (follower && client->outgoing.size() - client->sent + data.size() > maxUnread) return drop(client);
    if (!follower) client->deadline->start(answerMs); // however long the answer took to make
    if (client->sent > maxUnread) {
        client->outgoing.erase(0, client->sent);
        client->sent = 0;
    }
    client->outgoing += data;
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
