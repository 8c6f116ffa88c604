#pragma once
// Small pieces of file handling shared by the model and the shell: the parts of a path, the program's
// folders, a descriptor that closes itself, and reading a file to its end.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvanta {

// The folder part of a path ("." for a bare name, "/" for a file at the root) and its last part.
std::string folderOfPath(std::string_view path);
std::string fileNameOf(std::string_view path);

// Makes the folder `path` with mode 0700, less what the umask takes away. Returns false, with errno
// set, when it cannot (EEXIST when anything of that name is there already).
bool makeFolder(const std::string& path);

// A descriptor closed when it goes out of scope; it may hold -1 for none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens `path` for reading, and tells its status in `*st` when `st` is given. It never waits on a pipe
// or a device (O_NONBLOCK); the caller decides which kinds of file it accepts. On failure the
// descriptor holds -1 and errno tells why.
FileDescriptor openForReading(const std::string& path, struct stat* st = nullptr);

// One read(2) of up to `capacity` bytes, repeated when a signal interrupts it: the count read, 0 at the
// end of the file, or -1 with errno set.
ssize_t readSome(int fd, char* buffer, std::size_t capacity);

// Reads `fd` from where it stands to its end and hands each piece to `take`. Returns 0, or the errno
// of the read that failed (what was read before it has been handed on).
int readToEnd(int fd, const std::function<void(std::string_view piece)>& take);

// Reads a regular file whole into `content`. Returns 0, or the errno of the failure (ENOENT for a
// missing file, EISDIR for a folder, EINVAL for any other kind of file).
int readRegularFile(const std::string& path, std::string& content);

} // namespace orvanta
