#pragma once
// A process that a test starts and owns.

#include <string>
#include <sys/types.h>
#include <vector>

namespace orvanta::test {

// `argv` run with its output (both streams) appended to the file `output`. It is ended (SIGTERM, SIGKILL
// after 5 s) when this object goes, and killed with the test program should that die first. `passFd`,
// when not -1, is handed to the process as its descriptor 3.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& output, int passFd = -1);
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    void end();

private:
    pid_t pid_ = -1;
};

} // namespace orvanta::test
