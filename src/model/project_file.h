#pragma once
// The data file on disk: loading it into the project table and saving the table to it.

#include "project.h"
#include "safe_save.h"

#include <string>

namespace orvanta {

class ProjectFile {
public:
    explicit ProjectFile(std::string path, WriteFn write = {});

    const std::string& path() const { return path_; }

    // Appends the file's records to `projects`. A missing file (or a folder of that name) gives no
    // records and no error. On failure the records read before it stay in `projects`, the error is
    // raised, and the file is kept as a "damaged" side file before it is first replaced. The same
    // happens, without an error, to a file that holds anything after a byte 26 other than that one
    // final byte. A file that is not a regular file fails with IOError 5 and is never opened.
    void load(Projects& projects);

    // Replaces the file's content with the table (see saveFileSafely), with `override` in place of
    // its record when given.
    void save(const Projects& projects, const RecordOverride* override = nullptr);

    // The side file that the last save made of a damaged file, or empty.
    const std::string& keptAs() const { return keptAs_; }

private:
    std::string path_;
    WriteFn write_;
    bool keepBeforeReplace_ = false;
    std::string keptAs_;
};

} // namespace orvanta
