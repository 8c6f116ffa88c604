#include "model/side_files.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/safe_save.h"

#include <cerrno>
#include <unistd.h>

namespace orvanta {

std::string sideFileStamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

namespace {

void copyContent(const std::string& source, TextWriter& out) {
    const FileDescriptor file = openForReading(source);
    if (file.get() < 0) throw IOError::fromErrno(errno, source);
    if (const int err = readToEnd(file.get(), [&](std::string_view piece) { out.put(piece); }))
        throw IOError::fromErrno(err, source);
}

} // namespace

std::string keepAside(const std::string& path, const std::string& source, std::string_view why,
                      std::time_t when) {
    const std::string base = path + "." + std::string(why) + "-" + sideFileStamp(when);
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (::link(source.c_str(), name.c_str()) == 0) return name;
        if (errno == EEXIST) continue;
        if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            throw IOError::fromErrno(errno, name);
        try {
            SaveOptions options;
            options.replaceExisting = false;
            saveFileSafely(
                name, [&](TextWriter& out) { copyContent(source, out); }, options);
            return name;
        } catch (const IOError& e) {
            if (e.code() != ioc::AlreadyExists) throw;
        }
    }
    throw IOError(ioc::AlreadyExists);
}

} // namespace orvanta
