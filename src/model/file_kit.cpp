/*
 * Splits paths and wraps the POSIX calls that make, open and read files, reporting failure through
 * errno or a returned errno value. readRegularFile builds on the others: openForReading gives it a
 * descriptor and the file's status, and readToEnd loops over readSome.
 */
#include "model/file_kit.h"

#include <cerrno>
#include <fcntl.h>

namespace orvanta {

std::string folderOfPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    // A slash at index 0 is itself the folder: "/a" gives "/", where cutting before the slash
    // would give an empty text.
    return std::string(slash == 0 ? std::string_view("/") : path.substr(0, slash));
}

std::string fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

FileDescriptor openForReading(const std::string& path, struct stat* st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !st || ::fstat(fd, st) == 0) return FileDescriptor(fd);
    // close may overwrite errno, so the reason fstat failed is kept across it for the caller.
    const int err = errno;
    ::close(fd);
    errno = err;
    return FileDescriptor(-1);
}

ssize_t readSome(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int readToEnd(int fd, const std::function<void(std::string_view piece)>& take) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) return errno;
        if (n == 0) return 0;
        take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

int readRegularFile(const std::string& path, std::string& content) {
    struct stat st {};
    const FileDescriptor file = openForReading(path, &st);
    if (file.get() < 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // Pieces are appended, so text already in `content` stays in front, and a read that fails
    // midway leaves what came before it.
    return readToEnd(file.get(), [&](std::string_view piece) { content.append(piece); });
}

} // namespace orvanta
