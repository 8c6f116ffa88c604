#pragma once
// The journal files in the data folder: "journal-<machine>.tsv", one for each machine that keeps the
// folder, so that a file-sync tool never has two writers of one file. This machine appends to its own
// and reads all of them.

#include "model/history.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvanta {

// This machine's name as its journal file carries it: the host name, with every byte but letters,
// digits, '.', '-' and '_' made '_' ("localhost" when there is none), then "-" and eight hexadecimal
// digits derived from /etc/machine-id when it can be read, so that two machines of one host name keep
// two files: "laptop-3f9a1c2e".
std::string machineName();
// "journal-<machine>.tsv".
std::string journalFileName(const std::string& machine);

// Adds the records of one journal file's text to `into`; each line that is not a record (but the
// header) is skipped and named "<name> line <n>" in `skipped`.
void readJournalText(std::string_view text, const std::string& name, SessionReplay& into,
                     std::vector<std::string>& skipped);

class JournalFile : public JournalStore {
public:
    JournalFile(std::string folder, std::string machine);
    const std::string& path() const { return path_; }

    // Appends the records' lines in one write and flushes the file to disk. A new file gets the header
    // line first, with mode 0600, and its folder is flushed too; a file whose last line a crash cut short
    // gets a line end first, so that the cut line stays one damaged line. IOError when the file cannot be
    // written, or is not a regular file (5).
    void append(const std::vector<JournalRecord>& records) override;
    using JournalStore::append;
    // Reads every "journal-*.tsv" in the folder. A file that cannot be opened or read to its end (no
    // permission, not a regular file, a read error) is named in `unreadable`, the records read before
    // the failure kept; a file that went away meanwhile is none. A damaged line is skipped and counted.
    JournalReading readAll() const override;
    // Reads the last `recentBytes` of this machine's file, from the first whole line in them.
    JournalReading readRecent() const override;
    static constexpr off_t recentBytes = 256 * 1024;

private:
    // Reads the file `name` from `from` bytes before its end (all of it when 0).
    void readFile(const std::string& name, SessionReplay& into, JournalReading& reading,
                  off_t from = 0) const;

    std::string folder_;
    std::string name_;
    std::string path_;
};

} // namespace orvanta
