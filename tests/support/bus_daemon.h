#pragma once
// A dbus-daemon of the test program's own, for tests that put stand-ins for desktop services on a bus.

#include <memory>
#include <string>

namespace orvanta::test {

class ChildProcess;

// A session bus listening in `folder` that lets anyone own any name and see any message. With a
// `serviceDir`, it starts the services described there on demand. Its output goes to
// `folder`/dbus-daemon.out. It ends with this object, and with the test program should that die first.
class BusDaemon {
public:
    explicit BusDaemon(const std::string& folder, const std::string& serviceDir = {});
    ~BusDaemon();
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    // The address clients connect to; empty when the daemon did not start, and then `error()` says why.
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string address_;
    std::string error_;
};

} // namespace orvanta::test
