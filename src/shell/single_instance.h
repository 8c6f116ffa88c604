#pragma once
// One running copy per data folder. The first copy holds a lock on a file in the data folder (the kernel
// drops it if the copy dies) and listens on a user-only local socket; a second copy finds it there,
// asks it to show its window, and ends.

#include <QObject>

#include <string>

class QSocketNotifier;

namespace orvanta {

// The data folder's lock and the socket of the copy that holds it.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes the lock of `dataFolder`, made (mode 0700) when missing. True for the first copy, and also
    // when no lock can be had at all (the start-up then reports the folder's own error).
    bool claim(const std::string& dataFolder);
    const std::string& socketPath() const { return socketPath_; }

private:
    int fd_ = -1;
    std::string socketPath_;
};

// The socket of the copy that runs on `dataFolder`: in $XDG_RUNTIME_DIR, named from the folder's path.
std::string instanceSocketPath(const std::string& dataFolder);

// The one request a second copy sends.
inline constexpr char showRequest[] = "orvanta: show\n";

// For the second copy: asks the first to show its window. Gives up quietly after a few seconds.
bool askFirstCopyToShow(const std::string& socketPath);

// For the first copy: listens for the request and reports it. A client is read without blocking, at
// most the request's length, and dropped after two seconds; anything else is ignored.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(const std::string& socketPath, QObject* parent = nullptr);
    ~InstanceServer() override;
    bool listening() const { return fd_ >= 0; }

signals:
    void showRequested();

private:
    void accept();

    int fd_ = -1;
    std::string path_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvanta
