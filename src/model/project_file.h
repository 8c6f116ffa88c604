#pragma once
// The data file on disk: loading it into the project table and saving the table to it, keeping earlier
// versions beside it where one would otherwise be lost.

#include "model/project.h"
#include "model/safe_save.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace orvanta {

// What a save kept beside the data file (paths; empty when none).
struct SaveReport {
    std::string conflict; // the version another program wrote since this program last read or wrote it
    std::string damaged;  // a file that did not load completely
    std::string backup;   // the day's first version
};

class ProjectFile {
public:
    using Now = std::function<std::time_t()>;
    // `write` replaces write(2) and `now` the wall clock, for tests.
    explicit ProjectFile(std::string path, WriteFn write = {}, Now now = {});

    const std::string& path() const { return path_; }

    // Appends the file's records to `projects`. A missing file (or a folder of that name) gives no
    // records and no error. On failure the records read before it stay in `projects`, the file is kept
    // at once as a "damaged" side file (see keptAsDamaged; when that fails, before it is first replaced),
    // and the error is raised. A file that holds anything after a byte 26 other than that one final byte
    // loads without an error and is kept as "damaged" before it is first replaced. A file that is not a
    // regular file fails with IOError 5 and is never opened.
    void load(Projects& projects);

    // The side file that a failed load kept the file in; empty when none.
    const std::string& keptAsDamaged() const { return keptAsDamaged_; }

    // Replaces the file's content with the table (see saveFileSafely), with `override` in place of its
    // record when given. Before the file is replaced, it is kept beside itself as
    //  - "conflict" when it is not the file this object last read or wrote (device, inode, size,
    //    modification and change times compared; a file that appeared where there was none counts too);
    //  - "damaged" when it did not load completely;
    //  - "bak" on the first replacement of a calendar day; the newest 14 of those are kept (see
    //    pruneBackups).
    SaveReport save(const Projects& projects, const RecordOverride* override = nullptr);

    // A file that is not the one last read or written is kept as "conflict" unless this says that a
    // program wrote it (another machine's copy of the program, through a shared folder).
    using Explained = std::function<bool(const std::string& path)>;
    void setExplained(Explained explained) { explained_ = std::move(explained); }

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0; // no program can set it back, unlike the modification time
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    static Identity identityOf(const struct stat* st);
    void keepDaysBackup(const std::string& target, std::time_t now, SaveReport& report);

    std::string path_;
    WriteFn write_;
    Now now_;
    bool keepBeforeReplace_ = false;
    std::string keptAsDamaged_;
    std::optional<Identity> known_; // what this object last read or wrote; none before either
    std::string backupDay_;         // the day whose first version is kept already
    Explained explained_;
};

// Keeps the newest `keep` backups "<path>.bak-YYYYMMDD-HHMMSS[-N]" among those not dated after `now`
// and removes the older ones; those dated after `now` (a clock that was wrong) are neither counted nor
// removed, and neither is `justMade`, the name of the backup that was just made.
void pruneBackups(const std::string& path, std::size_t keep, std::time_t now,
                  const std::string& justMade = {});

// Reads the data file at `path` into `projects` for a reader that does not keep it: nothing is kept
// aside or written. A missing file (or a folder of that name) gives no records; a file that is not a
// regular file fails with IOError 5; a failed read raises its error, the records read before it in
// `projects`.
void readDataFile(const std::string& path, Projects& projects);

} // namespace orvanta
