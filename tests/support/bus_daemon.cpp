#include "support/bus_daemon.h"

#include "support/child_process.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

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
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/dbus-daemon",
                                                                       "--config-file=" + config, "--nofork",
                                                                       "--print-address=3"},
                                              output, pipe[1]);
    ::close(pipe[1]);
    address_ = firstLine(pipe[0]);
    ::close(pipe[0]);
    if (address_.empty()) error_ = "dbus-daemon (package dbus-daemon) did not start: " + readFile(output);
}

BusDaemon::~BusDaemon() = default;

} // namespace orvanta::test
