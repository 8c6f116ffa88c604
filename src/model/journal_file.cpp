#include "model/journal_file.h"

#include "model/errors.h"
#include "model/file_kit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

std::string machineName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
    std::string name = host;
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return name;
}

std::string journalFileName(const std::string& machine) {
    return "journal-" + machine + ".tsv";
}

void readJournalText(std::string_view text, const std::string& name, JournalReading& into) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // saved again with CR LF ends
        if (line.empty()) continue;
        if (lineNumber == 1 && line == journalHeader.substr(0, journalHeader.size() - 1)) continue;
        if (std::optional<JournalRecord> record = parseRecord(line))
            into.records.push_back(std::move(*record));
        else
            into.skipped.push_back(name + " line " + std::to_string(lineNumber));
    }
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

void JournalFile::append(const JournalRecord& record) {
    const FileDescriptor file(
        ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (file.get() < 0) throw IOError::fromErrno(errno == ELOOP ? EACCES : errno, path_);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw IOError::fromErrno(errno, path_);
    if (!S_ISREG(st.st_mode)) throw IOError(ioc::AccessDenied);
    std::string bytes;
    char last = '\n';
    if (st.st_size == 0)
        bytes = journalHeader;
    else if (::pread(file.get(), &last, 1, st.st_size - 1) != 1)
        throw IOError::fromErrno(errno, path_);
    if (last != '\n') bytes += '\n';
    bytes += formatRecord(record);
    writeAll(file.get(), bytes, path_);
    if (::fdatasync(file.get()) != 0) throw IOError::fromErrno(errno, path_);
}

void JournalFile::readFile(const std::string& name, JournalReading& into) const {
    struct stat st {};
    const FileDescriptor file = openForReading(folder_ + "/" + name, &st);
    if (file.get() < 0) {
        if (errno != ENOENT) into.skipped.push_back(name);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        into.skipped.push_back(name);
        return;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max<off_t>(0, st.st_size)));
    if (readToEnd(file.get(), [&](std::string_view piece) { text += piece; }) != 0)
        into.skipped.push_back(name);
    readJournalText(text, name, into);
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
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) readFile(name, reading);
    return reading;
}

JournalReading JournalFile::readOwn() const {
    JournalReading reading;
    readFile(name_, reading);
    return reading;
}

} // namespace orvanta
