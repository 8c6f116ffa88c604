#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvanta::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvanta-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders that a test made read-only must be writable again to be emptied.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0777);
    ::chmod(path_.c_str(), 0777);
    fs::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string fixturePath(std::string_view name) {
    return std::string(ORVANTA_FIXTURES) + "/" + std::string(name);
}

std::string fixture(std::string_view name) {
    return readFile(fixturePath(name));
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    had_ ? ::setenv(name_.c_str(), old_.c_str(), 1) : ::unsetenv(name_.c_str());
}

std::function<ssize_t(int, const void*, std::size_t)> FullDisk::writer() {
    return [this](int fd, const void* data, std::size_t size) -> ssize_t {
        // A save writes its new file from the start, one piece after the other: the file's offset is
        // what this save has written, and a write at offset 0 begins a new save.
        const off_t offset = ::lseek(fd, 0, SEEK_CUR);
        const std::size_t written = offset > 0 ? static_cast<std::size_t>(offset) : 0;
        if (written == 0) ++saves;
        if (!full) return ::write(fd, data, size);
        const std::size_t room = rooms.empty() ? 0 : rooms[(saves > 0 ? saves - 1 : 0) % rooms.size()];
        if (written >= room) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, std::min(size, room - written));
    };
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int runUnprivileged(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(120);
        }
        int rc = 121;
        try {
            rc = body();
        } catch (...) {
            rc = 122;
        }
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvanta::test
