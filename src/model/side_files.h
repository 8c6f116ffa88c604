#pragma once
// Side files: earlier versions of the data file kept beside it as "<name>.<why>-YYYYMMDD-HHMMSS",
// never overwritten and never read by the program.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// "YYYYMMDD-HHMMSS" of `when` in local time.
std::string sideFileStamp(std::time_t when);

// Keeps the current content of `source` as "<path>.<why>-<stamp>" (with "-2", "-3", ... added when that
// name is taken). A hard link where the file system allows it, a copy otherwise. Returns the new path.
// Throws IOError when the file cannot be kept.
std::string keepAside(const std::string& path, const std::string& source, std::string_view why,
                      std::time_t when);

// The copies of the file at `path` that file-sync tools keep beside it when two machines changed it
// at once: "ov.sync-conflict-20261218-101010-ABCDEFG.data", "ov (conflicted copy 2026-12-18 101010).data",
// "ov (Anna's conflicted copy 2026-12-18).data", "ovconf.sync-conflict-20261218-101010-ABCDEFG": a name
// of the file's stem and extension with "conflict" between them. The program's own side files and
// hidden files are none. Full paths, sorted.
std::vector<std::string> syncToolCopies(const std::string& path);

} // namespace orvanta
