/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Qt signal received(). The handler writes the signal's
 * number to a socket pair, whose other end wakes the event loop through a notifier. Signals held
 * beforehand stay pending until an EndSignals is constructed, and its destruction holds them
 * again.
 */
#include "shell/end_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta {

namespace {

int pipeEnds[2] = {-1, -1}; // written by the signal handler, read on the GUI thread
constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Interrupts code at any point, so it makes only an async-signal-safe call and restores errno for
// the interrupted code.
void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : endSignals) sigaddset(&set, s);
    return set;
}

} // namespace

// The mask belongs to the calling thread and is inherited by threads it starts later.
void holdEndSignals() {
    const sigset_t set = endSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int openHeldEndSignalsFd() {
    const sigset_t set = endSignalSet();
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = endSignalSet();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr); // never deaf to an end, even without the pipe
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Handlers must precede the unblocking, or a pending SIGTERM would end the process by default.
    for (const int s : endSignals) ::sigaction(s, &action, nullptr);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr); // one that came while held is delivered now
}

EndSignals::~EndSignals() {
    // Blocked first, so that no handler on this thread writes to a closed descriptor.
    holdEndSignals();
    for (const int s : endSignals) ::signal(s, SIG_DFL);
    if (pipeEnds[0] >= 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        pipeEnds[0] = pipeEnds[1] = -1;
    }
}

// Drains the non-blocking socket until nothing is left; SIGTERM arrives as 15.
void EndSignals::readSignal() {
    char byte;
    while (::read(pipeEnds[1], &byte, 1) == 1) emit received(static_cast<unsigned char>(byte));
}

} // namespace orvanta
