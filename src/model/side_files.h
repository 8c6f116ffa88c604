#pragma once
// Side files: earlier versions of the data file kept beside it as "<name>.<why>-YYYYMMDD-HHMMSS",
// never overwritten and never read by the program.

#include <ctime>
#include <string>
#include <string_view>

namespace orvanta {

// "YYYYMMDD-HHMMSS" of `when` in local time.
std::string sideFileStamp(std::time_t when);

// Keeps the current content of `source` as "<path>.<why>-<stamp>" (with "-2", "-3", ... added when that
// name is taken). A hard link where the file system allows it, a copy otherwise. Returns the new path.
// Throws IOError when the file cannot be kept.
std::string keepAside(const std::string& path, const std::string& source, std::string_view why,
                      std::time_t when);

} // namespace orvanta
