#pragma once
// Replacing a file so that a failed or interrupted save always leaves the previous file whole:
// the new content goes to a temporary file beside it, is flushed to disk, renamed over the old file,
// and the folder is flushed.

#include "model/file_kit.h"
#include "model/text_io.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace orvanta {

// The write(2) that a save uses; tests hand in one that fails.
using WriteFn = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

struct SaveOptions {
    WriteFn write;               // ::write when empty
    bool replaceExisting = true; // when false, an existing file is never replaced: IOError 183
    // Runs after the new content is safely on disk and before it replaces the existing file `target`
    // (not run when there is none). Throwing from it cancels the save.
    std::function<void(const std::string& target)> beforeReplace;
};

// The file that `path` finally names once symbolic links are followed (at most 40 of them: IOError 1921).
std::string followLinks(std::string path);

// Saves what `produce` writes as the content of `path`. A symbolic link is followed and the real file
// replaced; the new file keeps the old one's mode. An existing file that may not be written (no write
// permission, read-only) or is not a regular file fails with IOError 5 and is left alone. Any failure
// raises IOError with the system's code and leaves the old file as it was. Returns the status of the new file
// in place.
struct stat saveFileSafely(const std::string& path, const std::function<void(TextWriter&)>& produce,
                           const SaveOptions& options = {});

// Name of the temporary files that saves of `fileName` create beside it; a crash may leave one behind.
std::string tempFilePrefix(const std::string& fileName);

// Removes the temporary files of `fileName` in `folder` (its own name pattern only) that a crash left.
void removeStaleTempFiles(const std::string& folder, const std::string& fileName);

// Removes the temporary files that a crash during a save of `path` left: beside it, and, when it is a
// symbolic link, beside the file it names (where its saves write), each for its own name pattern only.
void removeStaleTempFilesOf(const std::string& path);

} // namespace orvanta
