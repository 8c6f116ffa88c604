// Killed at any moment during a save, the data file is always one whole table or the other.

#include "model/project_file.h"
#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

Projects table(int count, int salt) {
    Projects projects;
    projects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        projects.push_back({"Project " + std::to_string(i) + " of table " + std::to_string(salt), i * 60,
                            i * 7 + salt, i % 9});
    return projects;
}

std::string bytesOf(const Projects& projects) {
    std::string bytes;
    TextWriter out([&](const char* d, std::size_t n) { bytes.append(d, n); });
    writeProjects(projects, out);
    out.flush();
    return bytes;
}

TEST(KillLoop, DataFileIsAlwaysOneWholeTable) {
    test::TempDir dir;
    const std::string path = dir / "ov.data";
    const Projects a = table(100000, 1), b = table(100000, 2);
    const std::string bytesA = bytesOf(a), bytesB = bytesOf(b);

    // One measured save sets the range of the random delays.
    const auto start = std::chrono::steady_clock::now();
    ProjectFile(path).save(a);
    const auto saveUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();

    std::mt19937 random(2026);
    std::uniform_int_distribution<long> delay(0, 2 * saveUs);
    for (int round = 0; round < 200; ++round) {
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            ProjectFile file(path);
            for (;;) {
                file.save(b);
                file.save(a);
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        const std::string now = test::readFile(path);
        ASSERT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
        // What a crash leaves is only ever a temporary file of the program's own pattern.
        for (const std::string& name : test::listFolder(dir.path()))
            ASSERT_TRUE(name == "ov.data" || name.rfind(".ov.data.tmp-", 0) == 0 ||
                        name.rfind("ov.data.bak-", 0) == 0)
                << name;
        removeStaleTempFiles(dir.path(), "ov.data");
    }
}

} // namespace
} // namespace orvanta
