// The first copy's answer to second starts: the one request only, from a client of the same user, also
// when flooded with silent clients or out of descriptors.

#include "shell/hand_over.h"
#include "shell/instance_requests.h"
#include "shell/instance_server.h"
#include "shell/instance_test_support.h"
#include "shell/user_socket.h"
#include "support/event_loop.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {
namespace {

using test::application;
using test::asRoot;
using test::connectTo;
using test::PrivateRuntime;
using test::waitFor;

// Runs a second start's handover on another thread while this one answers it.
HandOver handOverWhileServing(const std::string& path, int timeoutMs = 5000) {
    auto result = std::async(std::launch::async, [&] { return askFirstCopyToShow(path, timeoutMs); });
    waitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            timeoutMs + 2000);
    return result.get();
}

// Connects to `path`, sends what of `bytes` fits without waiting, and closes.
void sendRaw(const std::string& path, const std::string& bytes) {
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    EXPECT_GT(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT), bytes.empty() ? -1 : 0);
    ::close(fd);
}

// `path`, with a file there such as a copy that died leaves.
std::string leftBehind(std::string path) {
    test::writeFile(path, "left by a copy that died");
    return path;
}

// A first copy's server in a runtime folder of the test's own, counting the window's showings.
struct ServerTest : ::testing::Test {
    QCoreApplication& app = application();
    PrivateRuntime runtime;
    std::string path = leftBehind(runtime.folder + "/orvanta.socket");
    InstanceServer server{listenOn(path), path};
    int shown = 0;
    QMetaObject::Connection counting =
        QObject::connect(&server, &InstanceServer::showRequested, [this] { ++shown; });
};

TEST_F(ServerTest, AnswersTheOneRequestOnly) {
    ASSERT_TRUE(server.listening());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u); // the user's alone

    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 1);
    // Other requests, and the request itself from a client that left before it could be answered.
    for (const std::string& other :
         {std::string("orvanta: quit\n"), std::string(showRequest) + "x", std::string("orvanta: sh"),
          std::string(100000, 'x'), std::string(), std::string(showRequest)}) {
        sendRaw(path, other);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    waitFor([] { return false; }, 2500); // let every client be read or dropped
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 2);
}

TEST_F(ServerTest, FloodOfSilentClientsDoesNotShutOutTheNextStart) {
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(connectTo(path, true));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown);
    EXPECT_EQ(shown, 1);
    for (const int fd : silent) ::close(fd);
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(ServerTest, RunningOutOfDescriptorsRestsInsteadOfSpinning) {
    const int served = connectTo(path, true); // a client being read when the descriptors run out
    waitFor([] { return false; }, 100);
    const int waiting = connectTo(path, true); // a client that the server cannot accept

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    const double before = threadCpuSeconds();
    QTimer::singleShot(1000, [] { QCoreApplication::exit(0); }); // a second of the event loop, which sleeps
    QCoreApplication::exec();                                    // unless something is to be done
    const double busy = threadCpuSeconds() - before;
    for (const int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LT(busy, 0.5) << "the server spun on a listener it could not accept from";
    char byte;
    EXPECT_EQ(::recv(served, &byte, 1, MSG_DONTWAIT), 0) << "the oldest client is dropped to make room";

    EXPECT_EQ(handOverWhileServing(path), HandOver::Shown); // and it serves again once there is room
    EXPECT_EQ(shown, 1);
    ::close(waiting);
    ::close(served);
}

TEST(InstanceServer, ClientOfAnotherUserIsNotServed) {
    if (!asRoot) GTEST_SKIP() << "needs root for a second user";
    application();
    test::TempDir dir; // open to all, so that another user can reach the socket
    const std::string path = dir / "orvanta.socket";
    InstanceServer server(listenOn(path), path);
    ::chmod(path.c_str(), 0666);
    int shown = 0;
    QObject::connect(&server, &InstanceServer::showRequested, [&] { ++shown; });
    auto answered = std::async(std::launch::async, [&] {
        return test::runUnprivileged([&] {
            const int fd = connectTo(path);
            if (fd < 0) return 2;
            static_cast<void>(::send(fd, showRequest, sizeof showRequest - 1, MSG_NOSIGNAL));
            ::shutdown(fd, SHUT_WR);
            pollfd p{fd, POLLIN, 0};
            char answer[32];
            const bool got = ::poll(&p, 1, 1000) == 1 && ::recv(fd, answer, sizeof answer, 0) > 0;
            return got ? 1 : 0;
        });
    });
    waitFor([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
    EXPECT_EQ(answered.get(), 0);
    EXPECT_EQ(shown, 0);
}

} // namespace
} // namespace orvanta
