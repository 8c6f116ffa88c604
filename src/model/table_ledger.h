#pragma once
// The project table shared by several machines through one data folder that a file-sync tool keeps in
// step. ov.data is written by every machine, so a sync tool keeps one machine's version of it and the
// other's work would be lost. Each machine therefore also keeps a ledger of its own, a file no other
// machine writes: what it did to the table, as sums that add up whatever order they arrive in.
//
// A ledger holds
//  - base:  the table as a user edited ov.data by hand (or as it was when the ledgers began), with a name
//           for each project; the newest base of any ledger counts, the others are history;
//  - add:   each project this machine added, with when;
//  - drop:  each project this machine deleted, with the sums of every machine's time on it that it knew
//           then; a drop holds only while those sums hold: a project on which any machine logged or
//           mended time that the deleting machine did not know comes back, time and all;
//  - tally: per project, the seconds and sessions this machine added to it (sessions, mends, time left
//           out), all its life long;
//  - wrote: the last versions of ov.data it wrote, by a hash of their bytes, so that every machine knows
//           an ov.data that a program wrote from one that a user edited.
// The table is then the base, the projects of older bases and those added since, less those deleted,
// each with its base values plus every machine's tally. Every machine that has read the same ledgers computes
// the same table, byte for byte.

#include "model/project.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct LedgerSums {
    std::int64_t used = 0;
    std::int64_t sessions = 0;
    friend bool operator==(const LedgerSums&, const LedgerSums&) = default;
};

struct LedgerRow {
    ProjectKey key = 0;
    std::string title; // bytes
    std::int32_t allocated = 0;
    LedgerSums sums; // before any tally
    friend bool operator==(const LedgerRow&, const LedgerRow&) = default;
};

struct LedgerBase {
    std::int64_t taken = 0; // UTC seconds
    std::string machine;    // the machine that took it: of two bases taken in one second, the greater wins
    // The hash of the ov.data it was taken from. Should any machine's ledger say that a program wrote
    // that file (its ledger came later than the file), it was no edit: the base and its deletions are void.
    std::uint64_t from = 0;
    std::vector<LedgerRow> rows;
    friend bool operator==(const LedgerBase&, const LedgerBase&) = default;
};

struct LedgerAdd {
    ProjectKey key = 0;
    std::int64_t when = 0; // UTC seconds; projects added on several machines come in this order
    std::string title;
    std::int32_t allocated = 0;
    friend bool operator==(const LedgerAdd&, const LedgerAdd&) = default;
};

// The running session of a machine, as of its last save. A project on which a session runs is not
// deleted by another machine: it stays, as time is being logged on it.
struct LedgerRunning {
    std::string session;   // its name in the journal
    ProjectKey key = 0;    // its project's
    std::int64_t seen = 0; // UTC seconds of the save
    friend bool operator==(const LedgerRunning&, const LedgerRunning&) = default;
};

struct LedgerDrop {
    LedgerSums known;       // every machine's tallies of the project known at the deletion
    std::uint64_t base = 0; // the `from` of the base whose edit took the project out; 0 for a deletion
    friend bool operator==(const LedgerDrop&, const LedgerDrop&) = default;
};

struct Ledger {
    std::string machine;
    std::optional<LedgerBase> base;
    std::vector<LedgerAdd> adds;
    std::map<ProjectKey, LedgerDrop> drops;   // by key
    std::map<ProjectKey, LedgerSums> tallies; // by key
    std::vector<std::uint64_t> wrote;         // hashes of ov.data, the newest last
    std::optional<LedgerRunning> running;
    friend bool operator==(const Ledger&, const Ledger&) = default;
};

// How many versions of ov.data a ledger remembers: a minute save each for four hours of logging.
inline constexpr std::size_t ledgerWroteKept = 256;

// "ledger-<machine>.tsv".
std::string ledgerFileName(const std::string& machine);

// A ledger as its file holds it, and back. The file is text, one item a line, fields separated by TAB,
// titles written as the journal writes them. Lines that are not understood are skipped, so a later
// version may add kinds; a file without the first line is no ledger (none).
std::string formatLedger(const Ledger& ledger);
std::optional<Ledger> parseLedger(std::string_view text);

// The hash that `wrote` keeps of a version of ov.data (64-bit FNV-1a of its bytes).
std::uint64_t dataFileHash(std::string_view bytes);

// What the ledgers make of the table.
struct MergedTable {
    Projects projects; // each with its key
    // Projects that this machine (the first ledger) deleted and that came back: another machine logged
    // time on them that the deletion did not know.
    std::vector<ProjectKey> cameBack;
};

// The table of `own` and the other machines' ledgers.
MergedTable mergeLedgers(const Ledger& own, const std::vector<Ledger>& others);

// This machine's ledger once its table is `table`, which began as mergeLedgers(before, others) and
// was changed here since: its tallies take up every difference, a row without a key is a project
// added here (it gets its key, `now` as when), a project gone from the table is a deletion, and a
// deletion whose project came back is forgotten.
Ledger ownLedger(const Ledger& before, const std::vector<Ledger>& others, Projects& table, std::int64_t now);

// ov.data as the user left it, `edited` (its bytes' hash `from`, 0 for no file), becomes the base: each of
// its rows keeps the key of the merged table's project of its title and place, and gets one made of
// its content otherwise; a project of the merged table that the user took out is a deletion.
// Afterwards mergeLedgers(result, others) is `edited`.
Ledger rebase(const Ledger& before, const std::vector<Ledger>& others, Projects& edited, std::uint64_t from,
              std::int64_t now);

// A base that turned out void leaves this machine's tallies on projects that only it named: each goes
// to the project of the same title and place in the merged table, when there is one.
Ledger adoptOrphans(const Ledger& own, const std::vector<Ledger>& others);

// Some ledger says a program wrote the ov.data of this hash.
bool programWrote(const Ledger& own, const std::vector<Ledger>& others, std::uint64_t hash);
// Some ledger's base was taken from the ov.data of this hash: a program that writes that file again
// does not say it wrote it, or the base would be void.
bool baseTakenFrom(const Ledger& own, const std::vector<Ledger>& others, std::uint64_t hash);

} // namespace orvanta
