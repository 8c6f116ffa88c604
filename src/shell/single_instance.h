#pragma once
// One running copy per data folder. The copy that runs holds locks that the kernel drops when it dies:
// on the data folder itself and on its "orvanta.lock", which are all that two starts in different sessions
// (different runtime folders) share, and one in the user's runtime folder named after the data folder's
// real path, which a removal of the data folder cannot take away. Beside the last it listens
// on a socket of the user's own; a second start finds a lock held, asks the first copy there to show its
// window, and ends.

#include "shell/commands.h"

#include <QObject>

#include <deque>
#include <functional>
#include <string>
#include <sys/file.h>
#include <vector>

class QSocketNotifier;

namespace orvanta {

// The folder for the sockets and locks of the user's running copies, with room for a name of
// `nameLength` characters in a socket's path: $XDG_RUNTIME_DIR when it is an absolute path to a folder of
// the user's own, mode 0700, that the user may write; otherwise "orvanta-<uid>" in the system's
// temporary folder ($TMPDIR when it is an absolute path, else /tmp), made with mode 0700 when missing and
// refused when it is a symbolic link, belongs to someone else or has other permission bits. Empty when
// that one cannot be trusted either; `why` then says why.
std::string runtimeFolder(std::size_t nameLength, std::string* why = nullptr);
// The same folder for one who only looks, as a command does: nothing is made; empty when it is not there
// (or cannot be trusted).
std::string existingRuntimeFolder(std::size_t nameLength);

// The name of the lock and the socket of the copy that runs on the data folder whose real path is
// `realDataFolder`: "orvanta-" and 16 hexadecimal digits.
std::string instanceName(const std::string& realDataFolder);

// The socket of the copy that runs on `dataFolder` (see InstanceLock), made from its real path; empty when
// no runtime folder is there that can be trusted. Makes nothing.
std::string socketPathOf(const std::string& dataFolder);

// A socket connected to `socketPath` whose listener is a process of this user (set in `peerPid` when
// given), or -1 when there is none, or when the listener's queue stays full for two seconds: then
// `queueFull` (when given) is set, as a listener is there that takes no one.
int connectToSocket(const std::string& socketPath, int* peerPid = nullptr, bool* queueFull = nullptr);

// The data folder's guard, taken before any window opens.
class InstanceLock {
public:
    // `lockCall` stands in for flock(2), in tests.
    using LockCall = int (*)(int fd, int operation);
    explicit InstanceLock(LockCall lockCall = ::flock) : lockCall_(lockCall) {}
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes the locks of `dataFolder` (made, mode 0700, when missing): the one in the runtime folder, one
    // on the data folder itself and one on its "orvanta.lock"; for the first copy, starts listening on
    // the socket. An orvanta.lock that cannot serve is mended: a file of the user's own that the user may
    // not open gets mode 0600; a folder, a symbolic link (never followed), a pipe or another user's file
    // gives way to an empty file made where it lies, and a folder with something in it is kept as
    // "orvanta.lock.moved-YYYYMMDD-HHMMSS". A lock file that may only be read is used as it is. False when
    // another copy holds any of the locks. True also when no lock can be had at all; warnings() then says so.
    bool claim(const std::string& dataFolder);
    // After the data folder was made again (or replaced): the locks of the folder now there, as claim
    // takes them; what this copy holds already is kept. False when another copy holds one of them.
    bool renew(const std::string& dataFolder);
    // Whether the data folder itself is locked: then nothing done to the files in it lets a second copy in.
    // Where folders cannot be locked (a network file system) orvanta.lock alone guards, and is to be
    // renewed once it was removed or replaced.
    bool holdsFolder() const { return dirLock_ >= 0; }

    // The socket of the copy that runs on the folder; empty when no runtime folder can be trusted.
    const std::string& socketPath() const { return socketPath_; }
    // The listening socket, for InstanceServer; -1 when there is none or it was taken.
    int takeListener();
    // What the user should be told on standard error: a runtime folder that cannot be trusted, or a
    // folder that no lock can guard.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    enum class Guard { Held, Taken, None };
    // The locks on the data folder and its lock file; what is held of the folder there already is kept.
    Guard guardFolder(const std::string& dataFolder);

    LockCall lockCall_;
    int folderLock_ = -1; // orvanta.lock
    int dirLock_ = -1;    // the data folder itself
    int runtimeLock_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    std::vector<std::string> warnings_;
};

// The request a second start sends, and the first copy's answer once its window is shown.
inline constexpr char showRequest[] = "orvanta: show\n";
inline constexpr char shownAnswer[] = "orvanta: shown\n";
// A command of the command line: this line, then a JSON array of the command's name and its arguments,
// ended by the end of the client's sending. An argument is a string (its UTF-8 bytes) or, for bytes that
// are not valid UTF-8, {"base64":"..."}. The answer is one JSON object of any size, {"ok":true,
// "value":...} or {"ok":false,"failure":N,"message":"..."}. The command "follow" is answered by one line
// of JSON with the status at once and one more at every change, until either side ends.
inline constexpr char callRequest[] = "orvanta: call\n";

enum class HandOver {
    Shown,       // the first copy answered: its window is shown
    Unreachable, // no answer in time
    Interrupted, // `interruptFd` became readable first
    Claimed,     // nobody listened, and `claim` took the folder over: the first copy had ended
};

// For a second start: asks the copy that listens on `socketPath` to show its window and waits for its
// answer, `timeoutMs` at most for everything (connecting, sending and reading). Only a peer of the same
// user is asked. Ends at once with Interrupted when `interruptFd` (when not -1) becomes readable. While
// nobody listens (or there is no socket to ask), `claim` (when given) is tried between attempts.
HandOver askFirstCopyToShow(const std::string& socketPath, int timeoutMs, int interruptFd = -1,
                            const std::function<bool()>& claim = {});

// Listens on a socket of the user's own at `socketPath`, made after removing what a dead copy left
// there; -1 on failure.
int listenOn(const std::string& socketPath);

// For the first copy: answers second starts and commands on a listening socket (taken over, closed and
// removed at the end). A client of another user is dropped at once; a client is read without blocking, at
// most `maxRequest` bytes, and dropped when its request is not whole after two seconds or its answer (of
// any size), once made, is not taken for `answerMs`; a few are served at once and a new one drops the
// oldest. A client that has gone before its command was carried out is dropped unanswered. The window is
// asked for only when the answer reached the client. Followers of the status are kept apart,
// `maxFollowers` at most, the oldest dropped for a new one, and one that lets more than `maxUnread` bytes
// pile up unread is dropped. When the system runs out of descriptors the listener rests a moment instead
// of spinning.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    InstanceServer(int listeningFd, std::string socketPath, QObject* parent = nullptr);
    ~InstanceServer() override;
    bool listening() const { return fd_ >= 0; }
    // Where commands are carried out; none: a command is answered as by a copy that is starting.
    void setCommands(Commands* commands) { commands_ = commands; }
    // The status changed: each follower is sent a line.
    void statusChanged(const ProgramStatus& status);

    static constexpr std::size_t maxClients = 8;
    static constexpr std::size_t maxFollowers = 16;
    static constexpr std::size_t maxRequest = std::size_t{1} << 20;
    static constexpr std::size_t maxUnread = std::size_t{1} << 20; // a follower's lines not yet taken
    static constexpr int requestMs = 2000;
    static constexpr int answerMs = 30000;
    static constexpr int restMs = 500; // the listener's rest after running out of descriptors

signals:
    void showRequested();

private:
    class Client;
    void accept();
    void received(Client* client);
    void answer(Client* client, const std::string& request);
    void send(Client* client, const std::string& data);
    void sendMore(Client* client);
    void drop(Client* client);

    int fd_ = -1;
    std::string path_;
    Commands* commands_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::deque<Client*> clients_;   // oldest first
    std::deque<Client*> followers_; // oldest first
};

} // namespace orvanta
