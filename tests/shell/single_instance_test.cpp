#include "single_instance.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// Processes events until `done` or two seconds pass.
template <class F> bool waitFor(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Connects to `path`, sends `bytes`, and closes.
void sendRaw(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(InstanceLock, OneHolderPerDataFolder) {
    test::TempDir dir;
    const std::string folder = dir / "share/orvanta";
    auto first = std::make_unique<InstanceLock>();
    EXPECT_TRUE(first->claim(folder));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    InstanceLock second;
    EXPECT_FALSE(second.claim(folder));
    InstanceLock elsewhere;
    EXPECT_TRUE(elsewhere.claim(dir / "other/orvanta"));
    first.reset(); // the lock goes with its holder, whatever the file says
    InstanceLock third;
    EXPECT_TRUE(third.claim(folder));
}

TEST(InstanceLock, FolderThatCannotBeMadeDoesNotStopTheProgram) {
    test::TempDir dir;
    test::writeFile(dir / "orvanta", "a file");
    InstanceLock lock;
    EXPECT_TRUE(lock.claim(dir / "orvanta"));
}

TEST(InstanceSocket, PathFromTheDataFolder) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    const std::string a = instanceSocketPath("/home/u/.local/share/orvanta");
    EXPECT_EQ(a.rfind("/run/user/1000/orvanta-", 0), 0u) << a;
    EXPECT_EQ(a, instanceSocketPath("/home/u/.local/share/orvanta"));
    EXPECT_NE(a, instanceSocketPath("/home/v/.local/share/orvanta"));
    ::setenv("XDG_RUNTIME_DIR", ("/" + std::string(120, 'r')).c_str(), 1); // too long for a socket
    EXPECT_EQ(instanceSocketPath("/x").rfind("/tmp/orvanta-" + std::to_string(::getuid()) + "-", 0), 0u);
    old ? ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceServer, ShowsOnTheOneRequestOnly) {
    application();
    test::TempDir dir;
    const std::string path = dir / "orvanta.socket";
    test::writeFile(path, "left by a copy that died");
    InstanceServer server(path);
    ASSERT_TRUE(server.listening());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u); // the user's alone
    int shown = 0;
    QObject::connect(&server, &InstanceServer::showRequested, [&] { ++shown; });

    EXPECT_TRUE(askFirstCopyToShow(path));
    EXPECT_TRUE(waitFor([&] { return shown == 1; }));
    for (const std::string& other : {std::string("orvanta: quit\n"), std::string(showRequest) + "x",
                                     std::string("orvanta: sh"), std::string(100000, 'x'), std::string()}) {
        sendRaw(path, other);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    waitFor([] { return false; }); // let every client be read
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(askFirstCopyToShow(path));
    EXPECT_TRUE(waitFor([&] { return shown == 2; }));
}

TEST(InstanceServer, NobodyListening) {
    test::TempDir dir;
    EXPECT_FALSE(askFirstCopyToShow(dir / "none.socket")); // gives up after its retries
}

} // namespace
} // namespace orvanta
