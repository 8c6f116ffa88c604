#pragma once
// One running copy per data folder. The copy that runs holds two locks, which the kernel drops when it
// dies: "orvanta.lock" in the data folder, and one in the user's runtime folder named after the data
// folder's real path, which a removal of the data folder cannot take away. Beside the second it listens
// on a socket of the user's own; a second start finds a lock held, asks the first copy there to show its
// window, and ends.

#include "shell/commands.h"

#include <QObject>

#include <deque>
#include <functional>
#include <string>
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

// The name of the lock and the socket of the copy that runs on the data folder whose real path is
// `realDataFolder`: "orvanta-" and 16 hexadecimal digits.
std::string instanceName(const std::string& realDataFolder);

// The socket of the copy that runs on `dataFolder` (see InstanceLock), made from its real path; empty when
// no runtime folder can be trusted.
std::string socketPathOf(const std::string& dataFolder);

// A socket connected to `socketPath` whose listener is a process of this user (set in `peerPid` when
// given), or -1 when there is none (or the listener's queue stays full for two seconds).
int connectToSocket(const std::string& socketPath, int* peerPid = nullptr);

// The data folder's guard, taken before any window opens.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes both locks of `dataFolder` (made, mode 0700, when missing; the lock file is opened for
    // reading when it may not be written) and, for the first copy, starts listening on the socket.
    // False when another copy holds either lock. True also when no lock can be had at all; warnings()
    // then says so.
    bool claim(const std::string& dataFolder);
    // After the data folder was made again: a lock on the new folder's lock file. False when another
    // copy holds it already.
    bool renew(const std::string& dataFolder);

    // The socket of the copy that runs on the folder; empty when no runtime folder can be trusted.
    const std::string& socketPath() const { return socketPath_; }
    // The listening socket, for InstanceServer; -1 when there is none or it was taken.
    int takeListener();
    // What the user should be told on standard error: a runtime folder that cannot be trusted, or a
    // folder that no lock can guard.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    int folderLock_ = -1;
    int runtimeLock_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    std::vector<std::string> warnings_;
};

// The request a second start sends, and the first copy's answer once its window is shown.
inline constexpr char showRequest[] = "orvanta: show\n";
inline constexpr char shownAnswer[] = "orvanta: shown\n";
// A command of the command line: this line, then a JSON array of the command's name and its arguments,
// ended by the end of the client's sending. The answer is one JSON object, {"ok":true,"value":...} or
// {"ok":false,"failure":N,"message":"..."}. The command "follow" is answered by one line of JSON with the
// status at once and one more at every change, until either side ends.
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
// most `maxRequest` bytes, and dropped when its request is not whole after two seconds or its answer not
// taken after `answerMs`; a few are served at once and a new one drops the oldest. The window is asked for
// only when the answer reached the client. Followers of the status are kept apart, `maxFollowers` at
// most, the oldest dropped for a new one, and one that does not read what it is sent is dropped. When the
// system runs out of descriptors the listener rests a moment instead of spinning.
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
