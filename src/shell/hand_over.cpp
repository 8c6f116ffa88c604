#include "shell/hand_over.h"

#include "shell/activation_token.h"
#include "shell/instance_requests.h"
#include "shell/user_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta {

HandOver askFirstCopyToShow(const std::string& socketPath, int timeoutMs, int interruptFd,
                            const std::function<bool()>& claim, const std::string& activationToken) {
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
    std::string token = isActivationToken(activationToken) ? activationToken : std::string();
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
        std::string sent =
            token.empty() ? std::string(showRequest) : tokenRequest + token + '\n' + showRequest;
        std::string answer;
        bool readable = peerIsThisUser(fd), closed = false;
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
                readable = false, closed = closed || n == 0 || errno == ECONNRESET;
            else if (const int w = wait(fd, POLLIN); w <= 0) {
                if (w < 0) result = HandOver::Interrupted;
                readable = false;
            }
        }
        ::close(fd);
        if (answer == shownAnswer) return HandOver::Shown;
        // A copy of a version before tokens closes on a request it does not know: asked again without.
        if (closed && answer.empty() && !token.empty()) {
            token.clear();
            continue;
        }
        return result;
    }
}

} // namespace orvanta
