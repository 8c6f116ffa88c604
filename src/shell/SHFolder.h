#pragma once
// Where Orvanta keeps its files: the folder "orvanta" in the user's data folder.

#include <functional>
#include <string>

namespace orvanta {

// The user's home folder from the password database, or empty.
std::string passwdHomeFolder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share, with the
// home folder taken from `passwdHome` when HOME is unset or empty. Empty when no folder can be found.
std::string getSpecialFolder(const std::function<std::string()>& passwdHome = passwdHomeFolder);

// The program's own folder below `base`: "<base>/orvanta", the base trimmed of blanks and control
// characters, with doubled and trailing slashes dropped.
std::string dataFolderPath(const std::string& base);

// Creates the missing folders of `path`, parents first, each with mode 0700. Failures are left for the
// caller's own use of the folder to report.
void createFolders(const std::string& path);

struct FileNames {
    std::string configFile; // <folder>/ovconf
    std::string dataFile;   // <folder>/ov.data
};

// Finds the data folder below `base` (see getSpecialFolder), creates it and any missing folder on the
// way with mode 0700, and sets the two file names. When the folder cannot be created an IOError with
// the system's code is raised (183 when a file of that name is in the way); configFile is then still
// empty and dataFile holds the folder's path.
void setupDataFolder(FileNames& names, const std::string& base);

} // namespace orvanta
