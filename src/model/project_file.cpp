#include "project_file.h"

#include "errors.h"
#include "side_files.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// Asks for transparent huge pages for the table's storage, so that a large table costs a few hundred
// page faults instead of hundreds of thousands. Only a hint: it may be refused.
void preferHugePages(const projectDef* first, std::size_t count) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(first) + hugePage - 1) & ~(hugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(first + count) & ~(hugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

ProjectFile::ProjectFile(std::string path, WriteFn write) : path_(std::move(path)), write_(std::move(write)) {}

void ProjectFile::load(Projects& projects) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        keepBeforeReplace_ = true;
        throw IOError::fromErrno(errno, path_);
    }
    if (S_ISDIR(st.st_mode)) return;

    keepBeforeReplace_ = true; // until the whole file has been read
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw IOError::fromErrno(errno, path_);
    const FileDescriptor file(fd);
    if (::fstat(fd, &st) != 0) throw IOError::fromErrno(errno, path_);
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);

    // The shortest record a save writes takes 9 bytes. Capacity that is never filled is never touched,
    // so reserving for that many records (up to a limit) costs address space, not memory, and spares
    // the table's repeated growth.
    constexpr std::size_t reserveLimit = std::size_t{1} << 22;
    projects.reserve(projects.size() + std::min(static_cast<std::size_t>(st.st_size / 9) + 1, reserveLimit));
    preferHugePages(projects.data() + projects.size(), projects.capacity() - projects.size());
    TextReader in([&](char* buffer, std::size_t capacity) -> std::size_t {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, capacity);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw IOError::fromErrno(errno, path_);
        }
    });
    readProjects(in, projects);
    keepBeforeReplace_ = in.hasDataAfterEnd();
}

void ProjectFile::save(const Projects& projects, const RecordOverride* override) {
    SaveOptions options;
    options.write = write_;
    std::string keptAs;
    if (keepBeforeReplace_)
        options.beforeReplace = [&](const std::string& target) {
            keptAs = keepAside(path_, target, "damaged", std::time(nullptr));
        };
    saveFileSafely(path_, [&](TextWriter& out) { writeProjects(projects, out, override); }, options);
    keepBeforeReplace_ = false;
    keptAs_ = keptAs;
}

} // namespace orvanta
