#include "model/journal_file.h"

#include "model/errors.h"
#include "model/file_kit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

std::string machineName() {
    char host[HOST_NAME_MAX + 1] = {};
    std::string name = ::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0' ? host : "localhost";
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    // Two machines of one name (every fresh install of a system may have the same) must not share a
    // file: a short code from the machine's id follows. The id itself is never written: the code is an
    // FNV-1a hash of it with the program's own prefix, of which 32 bits are kept.
    std::string id;
    const FileDescriptor file = openForReading("/etc/machine-id");
    if (file.get() >= 0)
        readToEnd(file.get(), [&](std::string_view piece) { id.append(piece.substr(0, 64)); });
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (id.empty()) return name;
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : "orvanta journal " + id)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char code[16];
    std::snprintf(code, sizeof code, "-%08x", static_cast<unsigned>(hash >> 32));
    return name + code;
}

std::string journalFileName(const std::string& machine) {
    return "journal-" + machine + ".tsv";
}

namespace {

// The lines of one journal file, handed on piece by piece as the file is read.
class LineReader {
public:
    LineReader(const std::string& name, SessionReplay& into, std::vector<std::string>& skipped)
        : name_(name), into_(into), skipped_(skipped) {}

    void feed(std::string_view piece) {
        for (std::size_t end; (end = piece.find('\n')) != std::string_view::npos;
             piece.remove_prefix(end + 1)) {
            if (carry_.empty() && !overlong_) {
                take(piece.substr(0, end));
            } else { // the line that an earlier piece began
                keep(piece.substr(0, end));
                takeKept();
            }
        }
        keep(piece);
    }
    void finish() {
        if (!carry_.empty() || overlong_) takeKept();
    }
    // The text begins inside the file: its first line is left out, and the header is not looked for.
    void skipFirstLine() {
        skipping_ = true;
        lineNumber_ = 1;
    }

    // The longest line read; a longer one (no title is that long) is skipped as damaged without being
    // held in memory.
    static constexpr std::size_t maxLine = 64 * 1024 * 1024;

private:
    void keep(std::string_view part) {
        if (overlong_) return;
        if (carry_.size() + part.size() > maxLine) {
            overlong_ = true;
            std::string().swap(carry_);
            return;
        }
        carry_.append(part);
    }
    void takeKept() {
        take(carry_, std::exchange(overlong_, false));
        carry_.clear();
    }
    void take(std::string_view line, bool tooLong = false) {
        ++lineNumber_;
        if (std::exchange(skipping_, false)) return;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // saved again with CR LF ends
        if (line.empty() && !tooLong) return;
        if (lineNumber_ == 1 && line == journalHeader.substr(0, journalHeader.size() - 1)) return;
        if (tooLong || !into_.addLine(line))
            skipped_.push_back(name_ + " line " + std::to_string(lineNumber_));
    }

    const std::string& name_;
    SessionReplay& into_;
    std::vector<std::string>& skipped_;
    std::string carry_;
    std::size_t lineNumber_ = 0;
    bool skipping_ = false;
    bool overlong_ = false; // the line being read is longer than maxLine
};

} // namespace

void readJournalText(std::string_view text, const std::string& name, SessionReplay& into,
                     std::vector<std::string>& skipped) {
    LineReader reader(name, into, skipped);
    reader.feed(text);
    reader.finish();
}

JournalFile::JournalFile(std::string folder, std::string machine)
    : folder_(std::move(folder)), name_(journalFileName(machine)), path_(folder_ + "/" + name_) {}

namespace {

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw IOError::fromErrno(n < 0 ? errno : ENOSPC, path);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

void JournalFile::append(const std::vector<JournalRecord>& records) {
    const FileDescriptor file(
        ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (file.get() < 0) throw IOError::fromErrno(errno == ELOOP ? EACCES : errno, path_);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw IOError::fromErrno(errno, path_);
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    std::string bytes;
    char last = '\n';
    const bool fresh = st.st_size == 0;
    if (fresh)
        bytes = journalHeader;
    else if (::pread(file.get(), &last, 1, st.st_size - 1) != 1)
        throw IOError::fromErrno(errno, path_);
    if (last != '\n') bytes += '\n';
    for (const JournalRecord& record : records) bytes += formatRecord(record);
    writeAll(file.get(), bytes, path_);
    if (::fdatasync(file.get()) != 0) throw IOError::fromErrno(errno, path_);
    if (fresh) { // the new file's name, too, survives a power cut
        const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) ::fsync(folder.get());
    }
}

namespace {

// "<path> cannot be read: <why>", the why of the system's error `err` (0: not a regular file).
std::string cannotBeRead(const std::string& path, int err) {
    const IOError error = err ? IOError::fromErrno(err, path) : IOError(ioc::AccessDenied);
    return path + " cannot be read: " + error.what();
}

} // namespace

void JournalFile::readFile(const std::string& name, SessionReplay& into, JournalReading& reading,
                           off_t from) const {
    const std::string path = folder_ + "/" + name;
    struct stat st {};
    const FileDescriptor file = openForReading(path, &st);
    if (file.get() < 0) {
        if (errno != ENOENT) reading.unreadable.push_back(cannotBeRead(path, errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        reading.unreadable.push_back(cannotBeRead(path, 0));
        return;
    }
    LineReader reader(name, into, reading.skipped);
    if (from > 0 && st.st_size > from) {
        // Read from the byte before the window: when it ends a line, the window begins a whole one.
        char before = '\n';
        const ssize_t n = ::pread(file.get(), &before, 1, st.st_size - from - 1);
        if (n != 1 || ::lseek(file.get(), st.st_size - from, SEEK_SET) < 0) {
            reading.unreadable.push_back(cannotBeRead(path, n == 0 ? EIO : errno));
            return;
        }
        if (before != '\n') reader.skipFirstLine(); // only the end of a line
    }
    if (const int err = readToEnd(file.get(), [&](std::string_view piece) { reader.feed(piece); }))
        reading.unreadable.push_back(cannotBeRead(path, err));
    reader.finish();
}

JournalReading JournalFile::readAll() const {
    JournalReading reading;
    std::vector<std::string> names;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folder_.c_str()), ::closedir); folder) {
        while (const dirent* entry = ::readdir(folder.get())) {
            const std::string_view name = entry->d_name;
            if (name.size() > 12 && name.substr(0, 8) == "journal-" && name.substr(name.size() - 4) == ".tsv")
                names.emplace_back(name);
        }
    } else if (errno != ENOENT) { // no folder yet holds no journal
        reading.unreadable.push_back(cannotBeRead(folder_, errno));
    }
    std::sort(names.begin(), names.end());
    SessionReplay sessions;
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (::stat((folder_ + "/" + name).c_str(), &st) == 0 && st.st_size > 0)
            bytes += static_cast<std::size_t>(st.st_size);
    }
    // A line of the journal is about a hundred bytes; room for more than ten years of sessions is made
    // as they come, not on the word of a file's size.
    sessions.reserve(std::min<std::size_t>(bytes / 90, std::size_t{1} << 18));
    for (const std::string& name : names) readFile(name, sessions, reading);
    reading.sessions = sessions.take();
    return reading;
}

JournalReading JournalFile::readRecent() const {
    JournalReading reading;
    SessionReplay sessions;
    readFile(name_, sessions, reading, recentBytes);
    reading.sessions = sessions.take();
    return reading;
}

} // namespace orvanta
