#pragma once
// Helpers for tests that touch real files.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvanta::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// It is open to all users so that unprivileged children can work in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
std::string fixture(std::string_view name); // bytes of tests/model/fixtures/<name>
std::string fixturePath(std::string_view name);

// Sets an environment variable (unsets it for nullptr) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_;
};

// A disk that can be made full, for the write(2) that saves take (`writer()`; the disk must outlive it).
// While `full`, a save's writes fail with ENOSPC once `room` bytes of its file are written; with more
// than one entry in `rooms` each save takes the next in turn, so that saves fail at different places.
// Saves begun while the disk is not full count in that turn too.
//     test::FullDisk disk{.full = true, .rooms = {4096}};
//     ProjectFile file(path, disk.writer()); // each save fails after 4096 bytes
struct FullDisk {
    bool full = false;
    std::vector<std::size_t> rooms{0};
    std::size_t saves = 0; // the saves begun so far

    std::function<ssize_t(int fd, const void* data, std::size_t size)> writer();
};

// Names in `folder`, sorted.
std::vector<std::string> listFolder(const std::string& folder);

// Runs `body` in a child process. When the tests run as root the child first becomes the unprivileged
// user "nobody", so that file permissions apply to it. Returns what `body` returned, or -1 when the
// child died.
int runUnprivileged(const std::function<int()>& body);

} // namespace orvanta::test
