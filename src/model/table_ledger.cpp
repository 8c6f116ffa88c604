/*
 * Turns the ledgers of several machines into one project table and works out what this machine's
 * ledger must say next. A ledger holds a base (the rows of some ov.data), additions, deletions and
 * tallies of logged time; mergeLedgers adds the tallies of all ledgers to the rows. ownLedger and
 * rebase go the other way: they merge first, compare the result with a changed table and record
 * the difference. A base whose source file proves to be a program's own is void, and so are the
 * deletions that came with it.
 */
#include "model/table_ledger.h"

#include "model/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <set>
#include <tuple>

namespace orvanta {

namespace {

constexpr std::string_view firstLine = "orvanta ledger 1";

// Accepts only a text that is a number from end to end: an empty field, trailing characters or a
// value too large for Int give none.
template <typename Int> std::optional<Int> number(std::string_view text, int base = 10) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

// There is at least one field, even for an empty line, so parseLedger may read f[0] unchecked. The
// views point into the text behind `line`.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
        fields.push_back(line.substr(0, tab));
    fields.push_back(line);
    return fields;
}

std::string title(std::string_view field) {
    std::string out;
    unescapeTitle(field, out);
    return out;
}

// Totals are 64-bit sums in which a tally may be negative, while the table takes 32-bit values
// from 0 up.
std::int32_t clamped(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

LedgerSums& operator+=(LedgerSums& a, const LedgerSums& b) {
    a.used += b.used;
    a.sessions += b.sessions;
    return a;
}

std::vector<const Ledger*> allOf(const Ledger& own, const std::vector<Ledger>& others) {
    std::vector<const Ledger*> all{&own};
    for (const Ledger& other : others) all.push_back(&other);
    return all;
}

// The hashes of every ov.data that some machine's program wrote.
std::set<std::uint64_t> programFiles(const Ledger& own, const std::vector<Ledger>& others) {
    std::set<std::uint64_t> wrote(own.wrote.begin(), own.wrote.end());
    for (const Ledger& other : others) wrote.insert(other.wrote.begin(), other.wrote.end());
    return wrote;
}

// The bases of the ledgers that are not void, the newest first.
std::vector<const LedgerBase*> basesOf(const Ledger& own, const std::vector<Ledger>& others) {
    // A `from` of 0 names no file, so such a base is never void. The pointers returned reach into
    // the arguments and last no longer than they do.
    const std::set<std::uint64_t> wrote = programFiles(own, others);
    std::vector<const LedgerBase*> bases;
    const auto take = [&](const Ledger& ledger) {
        if (ledger.base && (ledger.base->from == 0 || !wrote.count(ledger.base->from)))
            bases.push_back(&*ledger.base);
    };
    take(own);
    for (const Ledger& other : others) take(other);
    std::sort(bases.begin(), bases.end(), [](const LedgerBase* a, const LedgerBase* b) {
        // Equal times are settled by machine name, so machines that hold the same ledgers put the
        // bases in the same order and merge to the same rows.
        return std::tie(a->taken, a->machine) > std::tie(b->taken, b->machine);
    });
    return bases;
}

// The `from` of every base that turned out to be a program's file.
std::set<std::uint64_t> voidBases(const Ledger& own, const std::vector<Ledger>& others) {
    const std::set<std::uint64_t> wrote = programFiles(own, others);
    std::set<std::uint64_t> found;
    const auto check = [&](const Ledger& ledger) {
        if (ledger.base && ledger.base->from != 0 && wrote.count(ledger.base->from))
            found.insert(ledger.base->from);
    };
    check(own);
    for (const Ledger& other : others) check(other);
    return found;
}

// Every machine's tallies summed, by key; `own` left out when asked.
std::map<ProjectKey, LedgerSums> talliesOf(const Ledger* own, const std::vector<Ledger>& others) {
    std::map<ProjectKey, LedgerSums> sums;
    if (own)
        for (const auto& [key, tally] : own->tallies) sums[key] += tally;
    for (const Ledger& other : others)
        for (const auto& [key, tally] : other.tallies) sums[key] += tally;
    return sums;
}

// A key without tallies counts as zero, and looking it up does not insert it.
LedgerSums sumOf(const std::map<ProjectKey, LedgerSums>& sums, ProjectKey key) {
    const auto found = sums.find(key);
    return found == sums.end() ? LedgerSums{} : found->second;
}

// Key 0 marks a row that has no key yet, so it is drawn again. The loop relies on newSessionName
// giving hexadecimal text that fits a key; otherwise it would not end.
ProjectKey newProjectKey() {
    for (;;)
        if (const auto key = number<ProjectKey>(newSessionName(), 16); key && *key) return *key;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The key of a project that enters a base from the ov.data of hash `from`: made of that file and of
// the project, so that machines that begin their ledgers from the same file (an update on both, each
// offline) name its projects alike, and no other file names one so.
ProjectKey contentKey(const projectDef& project, std::int32_t place, std::uint64_t from) {
    // The zero byte keeps the title apart from the numbers, and `place` tells rows of the same
    // title apart. Machines must build this text alike to arrive at the same key.
    const std::string text = hex(from) + project.title + '\0' + std::to_string(place) + ' ' +
                             std::to_string(project.allocated) + ' ' + std::to_string(project.used) + ' ' +
                             std::to_string(project.sessions);
    const ProjectKey key = dataFileHash(text);
    return key == 0 ? 1 : key;
}

} // namespace

std::string ledgerFileName(const std::string& machine) {
    return "ledger-" + machine + ".tsv";
}

// This is 64-bit FNV-1a. Its values are stored in ledgers and compared across machines, so another
// hash would no longer match what is already written. The cast makes the result the same whether
// char is signed or not.
std::uint64_t dataFileHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Each record is one line with its fields parted by tabs. Titles are escaped, but machine and
// session names go out as they are and so must hold no tab or line feed. The base line comes
// before its rows because the parser drops a row that has no base yet.
std::string formatLedger(const Ledger& ledger) {
    std::string out(firstLine);
    out += "\nmachine\t" + ledger.machine + "\n";
    const auto sums = [](const LedgerSums& s) {
        return std::to_string(s.used) + "\t" + std::to_string(s.sessions);
    };
    if (ledger.base) {
        out += "base\t" + std::to_string(ledger.base->taken) + "\t" + ledger.base->machine + "\t" +
               hex(ledger.base->from) + "\n";
        for (const LedgerRow& row : ledger.base->rows)
            out += "row\t" + hex(row.key) + "\t" + std::to_string(row.allocated) + "\t" + sums(row.sums) +
                   "\t" + escapedTitle(row.title) + "\n";
    }
    for (const LedgerAdd& add : ledger.adds)
        out += "add\t" + hex(add.key) + "\t" + std::to_string(add.when) + "\t" +
               std::to_string(add.allocated) + "\t" + escapedTitle(add.title) + "\n";
    for (const auto& [key, drop] : ledger.drops)
        out += "drop\t" + hex(key) + "\t" + sums(drop.known) + "\t" + hex(drop.base) + "\n";
    for (const auto& [key, tally] : ledger.tallies) out += "tally\t" + hex(key) + "\t" + sums(tally) + "\n";
    for (const std::uint64_t hash : ledger.wrote) out += "wrote\t" + hex(hash) + "\n";
    if (ledger.running)
        out += "running\t" + ledger.running->session + "\t" + hex(ledger.running->key) + "\t" +
               std::to_string(ledger.running->seen) + "\n";
    return out;
}

// The result is none only when the first line is not the expected one with its line feed. After
// that, a line of unknown kind, with a wrong number of fields or an unreadable number, is skipped
// and the rest still counts. When a drop or tally repeats a key, the last line wins.
std::optional<Ledger> parseLedger(std::string_view text) {
    const auto lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos || text.substr(0, lineEnd) != firstLine) return {};
    text.remove_prefix(lineEnd + 1);
    Ledger ledger;
    const auto sums = [](std::string_view used, std::string_view sessions) -> std::optional<LedgerSums> {
        const auto u = number<std::int64_t>(used);
        const auto s = number<std::int64_t>(sessions);
        if (!u || !s) return {};
        return LedgerSums{*u, *s};
    };
    while (!text.empty()) {
        // The last line may lack its line feed: `end` is then the size of the text, and the min
        // below keeps remove_prefix in range.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> f = fieldsOf(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view kind = f[0];
        if (kind == "machine" && f.size() == 2) {
            ledger.machine = std::string(f[1]);
        } else if (kind == "base" && f.size() == 4) {
            const auto taken = number<std::int64_t>(f[1]);
            const auto from = number<std::uint64_t>(f[3], 16);
            // A base starts without rows, so a second base line would discard the rows read for
            // the first.
            if (taken && from) ledger.base = LedgerBase{*taken, std::string(f[2]), *from, {}};
        } else if (kind == "row" && f.size() == 6 && ledger.base) {
            const auto allocated = number<std::int32_t>(f[2]);
            const auto values = sums(f[3], f[4]);
            const auto key = number<ProjectKey>(f[1], 16);
            // Key 0 is refused for rows, additions, drops and tallies alike, since it stands for a
            // project without a key.
            if (key && *key && allocated && values && isEscapedTitle(f[5]))
                ledger.base->rows.push_back({*key, title(f[5]), *allocated, *values});
        } else if (kind == "add" && f.size() == 5) {
            const auto when = number<std::int64_t>(f[2]);
            const auto allocated = number<std::int32_t>(f[3]);
            const auto key = number<ProjectKey>(f[1], 16);
            if (key && *key && when && allocated && isEscapedTitle(f[4]))
                ledger.adds.push_back({*key, *when, title(f[4]), *allocated});
        } else if (kind == "drop" && f.size() == 5) {
            const auto key = number<ProjectKey>(f[1], 16);
            const auto known = sums(f[2], f[3]);
            const auto base = number<std::uint64_t>(f[4], 16);
            if (key && *key && known && base) ledger.drops[*key] = {*known, *base};
        } else if (kind == "tally" && f.size() == 4) {
            const auto key = number<ProjectKey>(f[1], 16);
            const auto values = sums(f[2], f[3]);
            if (key && *key && values) ledger.tallies[*key] = *values;
        } else if (kind == "wrote" && f.size() == 2) {
            if (const auto hash = number<std::uint64_t>(f[1], 16)) ledger.wrote.push_back(*hash);
        } else if (kind == "running" && f.size() == 4) {
            const auto key = number<ProjectKey>(f[2], 16);
            const auto seen = number<std::int64_t>(f[3]);
            if (key && seen) ledger.running = LedgerRunning{std::string(f[1]), *key, *seen};
        }
    }
    return ledger;
}

MergedTable mergeLedgers(const Ledger& own, const std::vector<Ledger>& others) {
    // The newest base in its order, then what older bases hold besides (each deleted by the edit that
    // made the newer one, unless time was logged on it since), then the projects added, in order.
    std::vector<LedgerRow> rows;
    std::set<ProjectKey> keys;
    // The first base to name a key decides its title, allocation and sums; the same key in an
    // older base adds nothing.
    for (const LedgerBase* base : basesOf(own, others))
        for (const LedgerRow& row : base->rows)
            if (keys.insert(row.key).second) rows.push_back(row);
    std::vector<const LedgerAdd*> adds;
    for (const LedgerAdd& add : own.adds) adds.push_back(&add);
    for (const Ledger& other : others)
        for (const LedgerAdd& add : other.adds) adds.push_back(&add);
    std::sort(adds.begin(), adds.end(), [](const LedgerAdd* a, const LedgerAdd* b) {
        // The key settles equal times, so the order of added projects does not depend on whose
        // ledger is read first.
        return std::tie(a->when, a->key) < std::tie(b->when, b->key);
    });
    for (const LedgerAdd* add : adds)
        if (keys.insert(add->key).second) rows.push_back({add->key, add->title, add->allocated, {}});

    const std::map<ProjectKey, LedgerSums> tallies = talliesOf(&own, others);
    const std::set<std::uint64_t> voided = voidBases(own, others);
    std::map<ProjectKey, std::vector<LedgerSums>> drops;
    const auto takeDrops = [&](const Ledger& ledger) {
        // A drop with base 0 was made in the table itself. Any other came with an edited file and
        // falls with that file's base once it is void.
        for (const auto& [key, drop] : ledger.drops)
            if (drop.base == 0 || !voided.count(drop.base)) drops[key].push_back(drop.known);
    };
    takeDrops(own);
    for (const Ledger& other : others) takeDrops(other);
    std::set<ProjectKey> running;
    if (own.running) running.insert(own.running->key);
    for (const Ledger& other : others)
        if (other.running) running.insert(other.running->key);

    MergedTable merged;
    merged.projects.reserve(rows.size());
    for (LedgerRow& row : rows) {
        // Say a deletion knew a tally of 300 for the project. While all machines' tallies still
        // sum to 300 the row stays out; 60 more logged elsewhere make it 360, no drop matches, and
        // the row is back. Sessions must match as well, and of several drops one match is enough.
        const LedgerSums tally = sumOf(tallies, row.key);
        if (const auto dropped = drops.find(row.key); dropped != drops.end()) {
            // A deletion holds while nobody logged time on the project that it did not know of, and no
            // session runs on it.
            if (!running.count(row.key) &&
                std::find(dropped->second.begin(), dropped->second.end(), tally) != dropped->second.end())
                continue;
            // Only a project that this machine deleted is reported; one deleted elsewhere returns
            // without notice.
            if (own.drops.count(row.key)) merged.cameBack.push_back(row.key);
        }
        // A base row of 100 with tallies of 30 here and 20 elsewhere shows 150. Clamping waits for
        // the full sum, so a negative tally counts in full.
        LedgerSums total = row.sums;
        total += tally;
        merged.projects.push_back(
            {std::move(row.title), row.allocated, clamped(total.used), clamped(total.sessions), row.key});
    }
    return merged;
}

// Moves this machine's tallies from keys that only a void base names to the project of the same
// title. Such keys have no row in the merged table, so their time would show nowhere. Other
// machines' tallies stay as they are, since only the own ledger is returned.
Ledger adoptOrphans(const Ledger& own, const std::vector<Ledger>& others) {
    const MergedTable merged = mergeLedgers(own, others);
    std::set<ProjectKey> sourced;              // keys that a valid base or an addition names
    std::map<std::string, ProjectKey> byTitle; // and the last of them of each title
    const auto source = [&](ProjectKey key, const std::string& title) {
        sourced.insert(key);
        byTitle[title] = key;
    };
    for (const LedgerBase* base : basesOf(own, others))
        for (const LedgerRow& row : base->rows) source(row.key, row.title);
    for (const Ledger* ledger : allOf(own, others))
        for (const LedgerAdd& add : ledger->adds) source(add.key, add.title);
    // What the void bases called each of their projects.
    std::map<ProjectKey, std::pair<std::string, std::int32_t>> named;
    const auto names = [&](const Ledger& ledger) {
        if (!ledger.base) return;
        std::map<std::string, std::int32_t> places;
        // Places count from 1 within each base: the titles A, B, A get 1, 1 and 2. Valid bases are
        // noted too, but their keys are in `sourced` and are passed over below.
        for (const LedgerRow& row : ledger.base->rows)
            named.emplace(row.key, std::pair(row.title, ++places[row.title]));
    };
    names(own);
    for (const Ledger& other : others) names(other);
    Ledger adopted = own;
    for (const auto& [key, tally] : own.tallies) {
        if (sourced.count(key)) continue;
        const auto name = named.find(key);
        if (name == named.end()) continue;
        // Its project in the table; else a deleted one of its title, which the time brings back.
        const auto row = rowOfProject(merged.projects, name->second.first, name->second.second);
        const auto deleted = byTitle.find(name->second.first);
        if (!row && deleted == byTitle.end())
            continue; // perhaps its project comes with a ledger still to arrive
        // The time is added because the target may have a tally already. Its key is always a
        // sourced one, so the erase below cannot remove what was just moved. The loop runs over
        // `own`, which the changes to the copy leave intact.
        adopted.tallies[row ? merged.projects[*row].key : deleted->second] += tally;
        adopted.tallies.erase(key);
    }
    return adopted;
}

bool programWrote(const Ledger& own, const std::vector<Ledger>& others, std::uint64_t hash) {
    const auto in = [hash](const Ledger& ledger) {
        return std::find(ledger.wrote.begin(), ledger.wrote.end(), hash) != ledger.wrote.end();
    };
    return in(own) || std::any_of(others.begin(), others.end(), in);
}

// Void bases count here too, unlike in basesOf.
bool baseTakenFrom(const Ledger& own, const std::vector<Ledger>& others, std::uint64_t hash) {
    const auto from = [hash](const Ledger& ledger) { return ledger.base && ledger.base->from == hash; };
    return from(own) || std::any_of(others.begin(), others.end(), from);
}

// Books every difference between `table` and the merge of `before` and `others` as this machine's
// doing. The table must therefore come from those same ledgers, or changes made elsewhere would be
// counted as its own. New rows get their keys in `table` itself.
Ledger ownLedger(const Ledger& before, const std::vector<Ledger>& others, Projects& table, std::int64_t now) {
    const MergedTable merged = mergeLedgers(before, others);
    std::map<ProjectKey, const projectDef*> was;
    for (const projectDef& project : merged.projects) was[project.key] = &project;
    Ledger own = before;
    const std::map<ProjectKey, LedgerSums> othersTallies = talliesOf(nullptr, others);
    std::set<ProjectKey> kept;
    for (projectDef& project : table) {
        const auto found = project.key == 0 ? was.end() : was.find(project.key);
        if (found == was.end()) {
            // Added here since: a new key (or the key of a project that left the merged table, added again).
            if (project.key == 0) project.key = newProjectKey();
            // A project that is added again under its old key keeps its first entry, so the ledger
            // does not gather duplicates.
            if (std::none_of(own.adds.begin(), own.adds.end(),
                             [&](const LedgerAdd& a) { return a.key == project.key; }))
                own.adds.push_back({project.key, now, project.title, project.allocated});
            own.drops.erase(project.key);
            LedgerSums& tally = own.tallies[project.key];
            const LedgerSums others_ = sumOf(othersTallies, project.key);
            // An addition carries no sums, so the tallies alone must make up the figures shown:
            // with 90 in the table and 30 from other machines, 60 is this machine's part.
            tally = {project.used - others_.used, project.sessions - others_.sessions};
        } else {
            const projectDef& then = *found->second;
            if (project.used != then.used || project.sessions != then.sessions) {
                LedgerSums& tally = own.tallies[project.key];
                // If the merge gives 500 and the table shows 560, the own tally grows by 60. The
                // tally is changed, not set, because it also holds earlier time. Widening first
                // keeps the subtraction from overflowing 32 bits.
                tally.used += std::int64_t{project.used} - then.used;
                tally.sessions += std::int64_t{project.sessions} - then.sessions;
            }
            own.drops.erase(project.key); // in the table: a deletion of it, if any, is void
        }
        kept.insert(project.key);
    }
    // These sums are taken after the loop so that a deletion knows the tallies as this ledger now
    // has them; mergeLedgers compares against exactly these values.
    const std::map<ProjectKey, LedgerSums> tallies = talliesOf(&own, others);
    for (const projectDef& project : merged.projects)
        if (!kept.count(project.key)) own.drops[project.key] = {sumOf(tallies, project.key), 0};
    return own;
}

// Makes the edited file the newest base of this machine's ledger, arranged so that the next merge
// gives the edited figures back. Rows keep the key of the project with the same title and place; a
// renamed row counts as a new project, and the old one as deleted.
Ledger rebase(const Ledger& before, const std::vector<Ledger>& others, Projects& edited, std::uint64_t from,
              std::int64_t now) {
    const MergedTable merged = mergeLedgers(before, others);
    const std::map<ProjectKey, LedgerSums> tallies = talliesOf(&before, others);
    Ledger own = before;
    LedgerBase base;
    base.machine = own.machine;
    base.from = from;
    base.taken = now;
    // With an older base taken at 1000 and a clock at 900 this gives 1001. Otherwise mergeLedgers
    // would put the older base first and its titles and sums would win over the edit.
    for (const LedgerBase* older : basesOf(before, others))
        base.taken = std::max(base.taken, older->taken + 1); // later than any base, whatever the clocks say
    std::set<ProjectKey> kept;
    for (std::size_t row = 0; row < edited.size(); ++row) {
        projectDef& project = edited[row];
        // The check of `kept` stops two rows from sharing one key. A row without a match gets a
        // key made from the file's content, so that another machine that starts from the same file
        // finds the same one.
        const auto same = rowOfProject(merged.projects, project.title, placeOf(edited, row));
        project.key = same && !kept.count(merged.projects[*same].key)
                          ? merged.projects[*same].key
                          : contentKey(project, placeOf(edited, row), from);
        kept.insert(project.key);
        const LedgerSums tally = sumOf(tallies, project.key);
        // The tallies remain in the ledgers and are added again at each merge, so they are taken
        // off here: 500 in the file with tallies of 120 gives a base of 380, and 380 + 120 is 500
        // again.
        base.rows.push_back({project.key,
                             project.title,
                             project.allocated,
                             {project.used - tally.used, project.sessions - tally.sessions}});
        own.drops.erase(project.key);
    }
    for (const projectDef& project : merged.projects)
        if (!kept.count(project.key)) own.drops[project.key] = {sumOf(tallies, project.key), from};
    // The projects the edit does not hold stay named in the base, deleted: should time be logged on one
    // that its deletion did not know, it comes back, even once the base it came from is replaced.
    const auto keepNamed = [&](const LedgerRow& row) {
        if (kept.insert(row.key).second) base.rows.push_back(row);
    };
    // This has to follow the loop that records the drops, because keepNamed adds keys to `kept`;
    // run earlier, it would hide the missing projects and they would not be dropped.
    for (const LedgerBase* older : basesOf(before, others))
        for (const LedgerRow& row : older->rows) keepNamed(row);
    for (const Ledger* ledger : allOf(before, others))
        for (const LedgerAdd& add : ledger->adds) keepNamed({add.key, add.title, add.allocated, {}});
    // The own additions and tallies stay. An addition with a key of the base is passed over in the
    // merge, since bases are read first.
    own.base = std::move(base);
    return own;
}

} // namespace orvanta
