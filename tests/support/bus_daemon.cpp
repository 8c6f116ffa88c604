#include "support/bus_daemon.h"

#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanta::test {
namespace {

std::string configuration(const std::string& folder, const std::string& serviceDir) {
    std::string services;
    if (!serviceDir.empty()) services = "  <servicedir>" + serviceDir + "</servicedir>\n";
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
           folder + R"(</listen>
  <auth>EXTERNAL</auth>
)" + services +
           R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// The first line written to `fd`, waiting up to 10 s for it; empty when none came.
std::string firstLine(int fd) {
    std::string line;
    pollfd reading{fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&reading, 1, 10000) > 0) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

} // namespace

BusDaemon::BusDaemon(const std::string& folder, const std::string& serviceDir) {
    const std::string config = folder + "/bus.conf";
    const std::string output = folder + "/dbus-daemon.out";
    writeFile(config, configuration(folder, serviceDir));
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = "no pipe for the bus's address";
        return;
    }
    const std::string configArg = "--config-file=" + config;
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::dup2(pipe[1], 3); // without close-on-exec
        ::execl("/usr/bin/dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--print-address=3",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (out >= 0) ::close(out);
    ::close(pipe[1]);
    address_ = firstLine(pipe[0]);
    ::close(pipe[0]);
    if (address_.empty()) error_ = "dbus-daemon (package dbus-daemon) did not start: " + readFile(output);
}

BusDaemon::~BusDaemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace orvanta::test
