#pragma once
// The first copy's server on its socket: it answers second starts, which ask for the window, and the
// commands of the command line (see instance_requests.h).

#include "shell/commands.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <string>

class QSocketNotifier;

namespace orvanta {

// For the first copy: answers second starts and commands on a listening socket (taken over, closed and
// removed at the end). A client of another user is dropped at once; a client is read without blocking, at
// most `maxRequest` bytes, and dropped when its request is not whole after two seconds or its answer (of
// any size), once made, is not taken for `answerMs`; a few are served at once and a new one drops the
// oldest. A client that has gone before its command was carried out is dropped unanswered. The window is
// asked for only when the answer reached the client. Followers of the status are kept apart,
// `maxFollowers` at most, the oldest dropped for a new one, and one that lets more than `maxUnread` bytes
// pile up unread is dropped. When the system runs out of descriptors the listener rests a moment instead
// of spinning. An activation token that came with a request is offered (ActivationTokenOffer) while the
// window is asked for or the command is carried out.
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
    void answer(Client* client, const std::string& request, const std::string& token);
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
