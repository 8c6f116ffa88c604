#pragma once
// The project table of a data folder that several machines share: this machine's ledger file in the
// folder, the other machines' ledgers as last folded into the table, and the decisions of start-up (is
// ov.data as a program wrote it, or as a user edited it?). The rules are in table_ledger.h.

#include "model/project.h"
#include "model/table_ledger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvanta {

// The data file's bytes for `projects` (with `override` in place of its row).
std::string dataFileText(const Projects& projects, const RecordOverride* override = nullptr);

class SharedTable {
public:
    using Now = std::function<std::int64_t()>; // UTC seconds
    // `folder` holds the ledgers; `machine` names this machine's.
    SharedTable(std::string folder, std::string machine, Now now = {});

    // Until another machine's journal or ledger is in the folder, none of this is done: ov.data is the
    // table, no ledger is written and the rows have no keys. Once one is, the table as it is then
    // begins this machine's ledger (at a start, a save or a fold).

    // Start-up, once ov.data is read into `table`: `bytes` is the file as read, none when there was
    // none; `whole` is false when it did not load completely. When ov.data is a version some machine
    // wrote, or there is none while other machines keep ledgers here, the table becomes what the
    // ledgers make of it; otherwise (a user's edit, a damaged file, the first start) the table stays
    // as read and becomes the base of the ledgers. Every row gets its key. Returns the titles of projects
    // deleted here that came back.
    std::vector<std::string> start(Projects& table, const std::optional<std::string>& bytes, bool whole);

    // Before ov.data is saved: this machine's ledger takes up the table's changes (`running`, when given,
    // is the running session's row as a stop would leave it, and `session` its name) and is written.
    // New rows get their keys. IOError when the ledger cannot be written (then nothing changed).
    void save(Projects& table, const RecordOverride* running, const std::string& session);

    // The other machines' ledgers as the folder holds them now are folded into `table`; false when none
    // changed since. `cameBack` receives the titles of projects deleted here that came back.
    // `runningKey` names the project of a session that runs here: no deletion elsewhere takes it away.
    bool fold(Projects& table, std::vector<std::string>& cameBack, const ProjectKey* runningKey = nullptr);
    // The start took ov.data as an edit, or the fold or the start moved this machine's time from a
    // project that only a void base named to its project: the other machines learn of it once the
    // ledger is saved, which is owed now.
    bool ledgerOwed() const { return ledgerOwed_; }

    // True when some machine's ledger says it wrote ov.data with these bytes.
    bool programWrote(std::string_view bytes);
    // Other machines keep ledgers in the folder.
    bool shared();
    // This machine keeps a ledger in the folder, or another machine was here: the folder is shared.
    bool sharedFolder() const;
    // Another machine logs a session now, as far as its ledger tells (its save within `withinSeconds`).
    bool otherRunning(std::int64_t withinSeconds);
    // The other machines' running sessions: machine, and its last save.
    std::vector<std::pair<std::string, LedgerRunning>> othersRunning();

    const std::string& ownPath() const { return ownPath_; }

private:
    struct Stamp {
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Read {
        Stamp stamp;
        Ledger ledger;
    };
    // The other machines' ledgers as the folder holds them now, each read again only when it changed.
    std::vector<Ledger> readOthers();
    // Another machine's journal or ledger lies in the folder.
    bool otherMachineWasHere() const;
    // Shares the table from now on, if another machine was here; false while none was.
    bool activate(Projects& table);
    std::optional<Ledger> readOwn() const;
    std::int64_t now() const;

    std::string folder_;
    std::string machine_;
    std::string ownPath_;
    Now now_;
    Ledger own_; // as the table in memory has it (with the running session's seconds as last saved)
    std::vector<Ledger> others_;        // as folded into the table
    std::map<std::string, Read> cache_; // by file name
    bool ledgerOwed_ = false;
    bool active_ = false; // the folder is shared
};

} // namespace orvanta
