#include "single_instance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta {

namespace {

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

void makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) return;
    }
}

} // namespace

std::string instanceSocketPath(const std::string& dataFolder) {
    char name[64];
    std::snprintf(name, sizeof name, "orvanta-%016llx.socket", static_cast<unsigned long long>(fnv1a(dataFolder)));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && runtime[0] == '/' ? std::string(runtime) + "/" + name : "";
    if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path))
        path = "/tmp/orvanta-" + std::to_string(::getuid()) + "-" + name;
    return path;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::claim(const std::string& dataFolder) {
    socketPath_ = instanceSocketPath(dataFolder);
    makeFolders(dataFolder);
    fd_ = ::open((dataFolder + "/orvanta.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return true;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        return true; // locks not supported here: run unguarded
    }
    return true;
}

bool askFirstCopyToShow(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // The first copy may be starting: it listens right after taking the lock.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const ssize_t sent = ::send(fd, showRequest, sizeof showRequest - 1, MSG_NOSIGNAL);
            ::close(fd);
            return sent == static_cast<ssize_t>(sizeof showRequest - 1);
        }
        ::close(fd);
        ::usleep(100 * 1000);
    }
    return false;
}

InstanceServer::InstanceServer(const std::string& socketPath, QObject* parent) : QObject(parent), path_(socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    ::unlink(path_.c_str()); // left by a copy that died: the lock says that none runs now
    const mode_t oldMask = ::umask(0077);   // the socket is the user's alone
    const bool bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd_, 4) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

void InstanceServer::accept() {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    auto* reader = new QSocketNotifier(client, QSocketNotifier::Read, this);
    auto received = std::make_shared<std::string>();
    auto done = [reader, client] {
        reader->setEnabled(false);
        ::close(client);
        reader->deleteLater();
    };
    QTimer::singleShot(2000, reader, done);
    connect(reader, &QSocketNotifier::activated, this, [this, client, received, done] {
        constexpr std::size_t wanted = sizeof showRequest - 1;
        char buffer[sizeof showRequest];
        const ssize_t n = ::recv(client, buffer, wanted + 1 - received->size(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) received->append(buffer, static_cast<std::size_t>(n));
        if (n > 0 && received->size() < wanted) return;
        const bool request = n == 0 && *received == showRequest;
        if (received->size() > wanted || n <= 0) {
            done();
            if (request) emit showRequested();
        }
    });
}

} // namespace orvanta
