/*
 * Keeps one project table in step between machines that share a folder. A machine writes only its
 * own ledger file and reads those of the others, and the table is the merge of them. start decides
 * whether the ledgers or the data file give the table, save publishes local edits, and fold takes
 * in what the others published. own_ and others_ hold the ledgers that the table in memory rests
 * on, and ownLedger needs both to work out this machine's part. While active_ is false, no ledger
 * is written.
 */
#include "model/shared_table.h"

#include "model/errors.h"
#include "model/file_kit.h"
#include "model/safe_save.h"
#include "model/text_io.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace orvanta {

// Collects in memory what the writer puts out, so that it can be hashed or compared with bytes
// from the disk. The flush must come before the return, or text could lack its end.
std::string dataFileText(const Projects& projects, const RecordOverride* override) {
    std::string text;
    TextWriter out([&](const char* data, std::size_t size) { text.append(data, size); });
    writeProjects(projects, out, override);
    out.flush();
    return text;
}

// ownPath_ is built from the members folder_ and machine_, not from the parameters, which have
// been moved from. Both must therefore be declared before it in the class.
SharedTable::SharedTable(std::string folder, std::string machine, Now now)
    : folder_(std::move(folder)), machine_(std::move(machine)),
      ownPath_(folder_ + "/" + ledgerFileName(machine_)), now_(std::move(now)) {
    own_.machine = machine_;
}

std::int64_t SharedTable::now() const {
    return now_ ? now_() : static_cast<std::int64_t>(std::time(nullptr));
}

// A ledger that is missing, cannot be read or does not parse gives none, and start then begins
// with an empty one.
std::optional<Ledger> SharedTable::readOwn() const {
    std::string text;
    if (readRegularFile(ownPath_, text) != 0) return {};
    return parseLedger(text);
}

// Builds the list afresh, so a ledger whose file is gone drops out, while one that exists but
// cannot be read or parsed now keeps its last good content from cache_. The map orders by file
// name and not by folder order, so two reads of unchanged files give equal vectors, which the
// comparison in fold needs.
std::vector<Ledger> SharedTable::readOthers() {
    std::vector<Ledger> others;
    std::map<std::string, Read> seen;
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return others_; // the folder cannot be read now: what was read stands
    const std::string ownName = ledgerFileName(machine_);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The prefix takes 7 characters and the ending 4, so a length of 12 asks for at least one
        // between them, as in ledger-a.tsv.
        if (name == ownName || name.rfind("ledger-", 0) != 0 || name.size() < 12 ||
            name.compare(name.size() - 4, 4, ".tsv") != 0)
            continue;
        const std::string path = folder_ + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Taken before the file is read: if the file is replaced in between, the new content is
        // stored under the old stamp and read again next time.
        const Stamp stamp{st.st_ino, st.st_size,
                          std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
        if (const auto cached = cache_.find(name); cached != cache_.end() && cached->second.stamp == stamp) {
            seen.emplace(name, cached->second);
            continue;
        }
        std::string text;
        const int err = readRegularFile(path, text);
        std::optional<Ledger> ledger = err == 0 ? parseLedger(text) : std::nullopt;
        if (ledger && !ledger->machine.empty() && ledger->machine != machine_)
            seen.emplace(name, Read{stamp, std::move(*ledger)});
        else if (const auto cached = cache_.find(name); cached != cache_.end())
            seen.emplace(name, cached->second); // cannot be read now: as it was
    }
    ::closedir(dir);
    cache_ = std::move(seen);
    for (const auto& [name, read] : cache_) others.push_back(read.ledger);
    return others;
}

// Chooses where the table comes from and returns the titles of projects that the merge brought
// back. The ledgers win over a completely loaded file when its bytes are known as a program's or
// equal the merged table. Otherwise the loaded table stands, as after an edit by hand, and own_ is
// rebased on it.
std::vector<std::string> SharedTable::start(Projects& table, const std::optional<std::string>& bytes,
                                            bool whole) {
    std::optional<Ledger> own = readOwn();
    own_ = own ? std::move(*own) : Ledger{};
    own_.machine = machine_;
    own_.running.reset(); // a session that ran here when the program ended no longer runs
    others_ = readOthers();
    // Must be set before programWrote is called below, which answers false while this is false.
    active_ = own.has_value() || !others_.empty() || otherMachineWasHere();
    if (!active_) return {}; // one machine alone: ov.data is the table, as it always was
    // Kept for comparison: if adoptOrphans changes the tallies, the ledger file is behind own_,
    // and ledgerOwed_ records that a save is due.
    const std::map<ProjectKey, LedgerSums> tallies = own_.tallies;
    own_ = adoptOrphans(own_, others_);
    ledgerOwed_ = own_.tallies != tallies;
    const bool anyLedger = own.has_value() || !others_.empty();
    MergedTable merged = mergeLedgers(own_, others_);
    bool fromLedgers = false;
    if (anyLedger && whole) {
        if (!bytes)
            fromLedgers =
                !others_.empty(); // a machine that joins before ov.data came; else the user's removal
        else
            fromLedgers = programWrote(*bytes) || *bytes == dataFileText(merged.projects);
    }
    if (!fromLedgers) {
        own_ = rebase(own_, others_, table, bytes ? dataFileHash(*bytes) : 0, now());
        ledgerOwed_ = true; // the other machines learn of the edit from this ledger
        return {};
    }
    table = std::move(merged.projects);
    std::vector<std::string> titles;
    // Runs over table because merged.projects has just been moved from.
    for (const projectDef& project : table)
        if (std::count(merged.cameBack.begin(), merged.cameBack.end(), project.key))
            titles.push_back(project.title);
    return titles;
}

// Another machine's journal is enough, since a machine writes no ledger before it knows of a
// second one. Waiting for a ledger would leave two machines each waiting for the other.
bool SharedTable::otherMachineWasHere() const {
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return false;
    const std::string own = "journal-" + machine_ + ".tsv";
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if ((name.rfind("journal-", 0) == 0 || name.rfind("ledger-", 0) == 0) && name.size() > 12 &&
            name.substr(name.size() - 4) == ".tsv" && name != own && name != ledgerFileName(machine_)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Only asks; unlike activate it neither sets active_ nor begins a ledger.
bool SharedTable::sharedFolder() const {
    struct stat st {};
    return active_ || ::stat(ownPath_.c_str(), &st) == 0 || otherMachineWasHere();
}

// save and fold pass through here first, so sharing can begin in the middle of a run when another
// machine's file turns up.
bool SharedTable::activate(Projects& table) {
    if (active_) return true;
    if (!otherMachineWasHere()) return false;
    // The folder is shared from now on: the table as it is begins this machine's ledger, named as any
    // machine that begins from the same ov.data names it.
    active_ = true;
    others_ = readOthers();
    own_ = rebase(own_, others_, table, dataFileHash(dataFileText(table)), now());
    return true;
}

// Works on the copies saved and own until the file is in place. If saveFileSafely throws, own_,
// ledgerOwed_ and the table's keys stay as activate left them, and the next save starts from the
// same state.
void SharedTable::save(Projects& table, const RecordOverride* running, const std::string& session) {
    if (!activate(table)) return;
    Projects saved = table;
    if (running && running->index < saved.size()) {
        // The override supplies the row's values but must not change its key, by which the ledgers
        // know the project.
        const ProjectKey key = saved[running->index].key;
        saved[running->index] = running->record;
        saved[running->index].key = key;
    }
    Ledger own = ownLedger(own_, others_, saved, now());
    // Without a running session the ledger must not go on announcing an earlier one.
    own.running.reset();
    if (running && running->index < saved.size())
        own.running = LedgerRunning{session, saved[running->index].key, now()};
    // Taken over the table with the running record in it. Other machines that later find a data
    // file with this hash know it as a program's work and not as a user's edit.
    const std::uint64_t hash = dataFileHash(dataFileText(saved));
    if (!baseTakenFrom(own, others_, hash)) own.wrote.push_back(hash);
    // New hashes go to the end, so the oldest are cut from the front.
    if (own.wrote.size() > ledgerWroteKept)
        own.wrote.erase(own.wrote.begin(), own.wrote.end() - static_cast<std::ptrdiff_t>(ledgerWroteKept));
    const std::string text = formatLedger(own);
    saveFileSafely(ownPath_, [&](TextWriter& out) { out.put(text); });
    own_ = std::move(own);
    ledgerOwed_ = false;
    // ownLedger saw only the copy, so any key it gave a row there must be brought back; otherwise
    // table and ledger would know one project by two keys.
    for (std::size_t row = 0; row < table.size(); ++row) table[row].key = saved[row].key;
}

// Returns false when the others' ledgers are as before. Otherwise the table is replaced by the new
// merge, titles that came back are appended to cameBack, and the ledger file itself waits for the
// next save.
bool SharedTable::fold(Projects& table, std::vector<std::string>& cameBack, const ProjectKey* runningKey) {
    if (!activate(table)) return false;
    std::vector<Ledger> others = readOthers();
    if (others == others_) return false;
    // Local edits go into own_ while others_ is still the old state. With the new one in place
    // first, a change made by another machine would look like an edit made here.
    own_ = ownLedger(own_, others_, table, now());
    if (runningKey)
        own_.running =
            LedgerRunning{own_.running ? own_.running->session : std::string(), *runningKey, now()};
    else
        own_.running.reset();
    others_ = std::move(others);
    const std::map<ProjectKey, LedgerSums> tallies = own_.tallies;
    own_ = adoptOrphans(own_, others_);
    // Keeps a debt from start or an earlier fold, which a plain assignment would forget; save
    // clears it once the file is written.
    ledgerOwed_ = ledgerOwed_ || own_.tallies != tallies;
    MergedTable merged = mergeLedgers(own_, others_);
    for (const projectDef& project : merged.projects)
        if (std::count(merged.cameBack.begin(), merged.cameBack.end(), project.key))
            cameBack.push_back(project.title);
    table = std::move(merged.projects);
    return true;
}

// Reads the ledgers anew because another machine may have published the hash since the last fold.
// others_ is left as it is, so that fold still notices the change.
bool SharedTable::programWrote(std::string_view bytes) {
    if (!active_) return false;
    const std::uint64_t hash = dataFileHash(bytes);
    const std::vector<Ledger> others = readOthers();
    return orvanta::programWrote(own_, others, hash) || baseTakenFrom(own_, others, hash);
}

bool SharedTable::shared() {
    return active_ && !readOthers().empty();
}

std::vector<std::pair<std::string, LedgerRunning>> SharedTable::othersRunning() {
    std::vector<std::pair<std::string, LedgerRunning>> running;
    if (!active_) return running;
    for (const Ledger& other : readOthers())
        if (other.running) running.emplace_back(other.machine, *other.running);
    return running;
}

bool SharedTable::otherRunning(std::int64_t withinSeconds) {
    // The limit is inclusive: with now at 1000 and 300 seconds allowed, a session last seen at 700
    // counts and one seen at 699 does not. A time ahead of this machine's clock counts too.
    const std::int64_t since = now() - withinSeconds;
    for (const auto& [machine, running] : othersRunning())
        if (running.seen >= since) return true;
    return false;
}

} // namespace orvanta
