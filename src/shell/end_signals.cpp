#include "end_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta {

namespace {

int pipeEnds[2] = {-1, -1}; // written by the signal handler, read on the GUI thread
constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : endSignals) ::sigaction(s, &action, nullptr);
}

EndSignals::~EndSignals() {
    for (const int s : endSignals) ::signal(s, SIG_DFL);
    if (pipeEnds[0] >= 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        pipeEnds[0] = pipeEnds[1] = -1;
    }
}

void EndSignals::readSignal() {
    char byte;
    while (::read(pipeEnds[1], &byte, 1) == 1) emit received(static_cast<unsigned char>(byte));
}

} // namespace orvanta
