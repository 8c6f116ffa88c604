// Several machines share one data folder through a file-sync tool: every second logged anywhere is
// counted once in the table every machine ends with, whatever order the files arrive in.

#include "model/journal.h"
#include "model/journal_file.h"
#include "model/shared_table.h"
#include "model/table_ledger.h"
#include "support/project_print.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

namespace orvanta {

namespace {

using test::readFile;
using test::writeFile;

// One machine: its copy of the shared folder, and the program's table while it runs.
struct Machine {
    std::string name;
    std::string folder;
    std::int64_t clock = 1'800'000'000;
    std::unique_ptr<SharedTable> shared;
    Projects table;
    std::vector<std::string> toldBack; // titles that came back, as told
    // For the random interleavings: how many changes this machine booked on each title, how many of each
    // other machine's the ledger in this folder holds, and how many of them this machine read.
    std::map<std::string, int> booked;
    std::map<std::string, int> net; // seconds booked here on each title, less those mended away here
    std::map<std::string, std::map<std::string, int>> inFolder, known;

    bool running() const { return shared != nullptr; }
    std::string dataPath() const { return folder + "/ov.data"; }
    std::string ledgerPath() const { return folder + "/" + ledgerFileName(name); }

    void start() {
        shared = std::make_unique<SharedTable>(folder, name, [this] { return clock; });
        table.clear();
        std::optional<std::string> bytes;
        if (std::filesystem::exists(dataPath())) {
            bytes = readFile(dataPath());
            TextReader in(*bytes);
            readProjects(in, table);
        }
        for (const std::string& title : shared->start(table, bytes, true)) toldBack.push_back(title);
        known = inFolder;
    }
    void save() {
        shared->save(table, nullptr, {});
        writeFile(dataPath(), dataFileText(table));
    }
    void fold() {
        if (!running()) return;
        known = inFolder;
        if (shared->fold(table, toldBack) && shared->ledgerOwed()) save();
    }
    void quit() {
        save();
        shared.reset();
    }
    std::optional<std::size_t> row(const std::string& title) const { return rowOfProject(table, title); }
};

// Copies a file of one machine's folder into another's, as a sync tool does.
void carry(const Machine& from, Machine& to, const std::string& name) {
    const std::string source = from.folder + "/" + name;
    if (std::filesystem::exists(source)) writeFile(to.folder + "/" + name, readFile(source));
}

void syncAll(std::vector<Machine>& machines) {
    for (Machine& from : machines)
        for (Machine& to : machines)
            if (&from != &to) {
                carry(from, to, ledgerFileName(from.name));
                to.inFolder[from.name] = from.booked;
            }
}

projectDef project(std::string title, std::int32_t used, std::int32_t sessions = 0) {
    return {std::move(title), 0, used, sessions};
}

class SharedFolder : public ::testing::Test {
protected:
    // Machines that shared the folder before (each has the others' journals) and begin with `initial`.
    std::vector<Machine> machines(std::size_t count, const Projects& initial) {
        std::vector<Machine> all(count);
        for (std::size_t i = 0; i < count; ++i) {
            all[i].name = "m" + std::to_string(i);
            all[i].folder = dirs_.emplace_back(std::make_unique<test::TempDir>())->path();
            writeFile(all[i].dataPath(), dataFileText(initial));
        }
        for (Machine& m : all)
            for (const Machine& other : all) writeFile(m.folder + "/" + journalFileName(other.name), "");
        return all;
    }
    std::vector<std::unique_ptr<test::TempDir>> dirs_;
};

TEST(LedgerFile, KeepsEveryItemAndTitleBytes) {
    Ledger ledger;
    ledger.machine = "host-0a1b2c3d";
    ledger.base = LedgerBase{1'800'000'000,
                             "host-0a1b2c3d",
                             0xfedcba9876543210ULL,
                             {{0xa1, "Tab\there\\ and\r\nnew", 3600, {120, 3}}, {0xa2, "", 0, {-5, 0}}}};
    ledger.adds = {{0xffffffffffffffb1ULL, 1'800'000'100, "Ünïcode \xff bytes", 60}};
    ledger.drops = {{0xa2, {{7, 1}, 0}}, {0xa3, {{0, 0}, 0xfedcba9876543210ULL}}};
    ledger.tallies = {{0xa1, {-30, 2}}, {0xffffffffffffffb1ULL, {90, 1}}};
    ledger.wrote = {0, 0xffffffffffffffffULL, 0x0123456789abcdefULL};
    ledger.running = LedgerRunning{"0123456789abcdef", 0xffffffffffffffb1ULL, 1'800'000'200};
    const std::string text = formatLedger(ledger);
    EXPECT_EQ(parseLedger(text), ledger) << text;
    // A line of a kind not known is passed over; a file without the first line is no ledger.
    EXPECT_EQ(parseLedger(text + "later\tkind\n"), ledger);
    EXPECT_FALSE(parseLedger("machine\tx\n").has_value());
    EXPECT_FALSE(parseLedger("").has_value());
}

TEST_F(SharedFolder, OneMachineAloneKeepsNoLedgerUntilAnotherComes) {
    test::TempDir dir;
    Machine alone;
    alone.name = "laptop";
    alone.folder = dir.path();
    writeFile(alone.dataPath(), dataFileText({project("A", 5)}));
    alone.start();
    alone.table[0].used += 10;
    alone.table.push_back(project("B", 0));
    alone.save();
    EXPECT_FALSE(std::filesystem::exists(alone.ledgerPath()));
    EXPECT_EQ(alone.table[0].key, 0u);
    // A second machine's journal arrives: the table as it is begins the ledger.
    writeFile(dir / journalFileName("desk"), "");
    alone.fold();
    alone.table[1].used += 7;
    alone.save();
    const std::optional<Ledger> ledger = parseLedger(readFile(alone.ledgerPath()));
    ASSERT_TRUE(ledger && ledger->base);
    ASSERT_EQ(ledger->base->rows.size(), 2u);
    EXPECT_EQ(ledger->base->rows[0].sums, (LedgerSums{15, 0}));
    EXPECT_EQ(ledger->tallies.at(ledger->base->rows[1].key), (LedgerSums{7, 0}));
}

TEST_F(SharedFolder, TimeLoggedOfflineOnBothIsAddedUp) {
    // Both start from 60 s and log 30 s each while apart: the same bytes on both, and yet 120 s.
    auto all = machines(2, {project("Report", 60, 1)});
    for (Machine& m : all) {
        m.start();
        m.table[0].used += 30;
        m.table[0].sessions += 1;
        m.quit();
    }
    EXPECT_EQ(readFile(all[0].dataPath()), readFile(all[1].dataPath()));
    syncAll(all);
    carry(all[0], all[1], "ov.data"); // the sync tool keeps one ov.data
    for (Machine& m : all) m.start();
    EXPECT_EQ(all[0].table, (Projects{project("Report", 120, 3)}));
    EXPECT_EQ(all[1].table, all[0].table);
}

TEST_F(SharedFolder, ProjectsAddedApartAreAllKeptInTheOrderTheyWereAdded) {
    auto all = machines(2, {project("A", 10)});
    for (Machine& m : all) m.start();
    all[1].clock += 5;
    all[1].table.push_back(project("From m1", 0));
    all[1].save();
    all[0].clock += 9;
    all[0].table.push_back(project("From m0", 0));
    all[0].save();
    syncAll(all);
    for (Machine& m : all) m.fold();
    const Projects expected{project("A", 10), project("From m1", 0), project("From m0", 0)};
    EXPECT_EQ(all[0].table, expected);
    EXPECT_EQ(all[1].table, expected);
}

TEST_F(SharedFolder, ADeletedProjectComesBackWhenTimeWasLoggedOnItUnseen) {
    struct Case {
        const char* name;
        std::int32_t loggedElsewhere;
        bool comesBack;
    };
    for (const Case& c : {Case{"nothing logged elsewhere: gone", 0, false},
                          Case{"logged offline elsewhere: back with all its time", 25, true}}) {
        SCOPED_TRACE(c.name);
        auto all = machines(2, {project("Keep", 5), project("Old", 40, 2)});
        for (Machine& m : all) m.start();
        all[1].table[1].used += c.loggedElsewhere;
        all[1].save();
        all[0].table.erase(all[0].table.begin() + 1);
        all[0].save();
        syncAll(all);
        for (Machine& m : all) m.fold();
        const Projects expected =
            c.comesBack ? Projects{project("Keep", 5), project("Old", 40 + c.loggedElsewhere, 2)}
                        : Projects{project("Keep", 5)};
        EXPECT_EQ(all[0].table, expected);
        EXPECT_EQ(all[1].table, expected);
        EXPECT_EQ(all[0].toldBack,
                  c.comesBack ? std::vector<std::string>{"Old"} : std::vector<std::string>{});
        // Told once: the deletion is forgotten once the project is back.
        all[0].save();
        syncAll(all);
        for (Machine& m : all) m.fold();
        EXPECT_EQ(all[0].toldBack.size(), c.comesBack ? 1u : 0u);
        EXPECT_EQ(all[1].table, expected);
        dirs_.clear();
    }
}

TEST_F(SharedFolder, AProjectWithARunningSessionIsNotDeletedElsewhere) {
    auto all = machines(2, {project("Busy", 100)});
    for (Machine& m : all) m.start();
    RecordOverride running{0, project("Busy", 100 + 61, 1)};
    all[1].shared->save(all[1].table, &running, "0123456789abcdef");
    syncAll(all);
    all[0].fold();
    all[0].table.clear();
    all[0].save();
    syncAll(all);
    all[1].fold();
    EXPECT_EQ(all[1].table, (Projects{project("Busy", 100)})); // the running seconds are booked at the stop
    running.record.used += 60;                                 // the next minute save
    all[1].shared->save(all[1].table, &running, "0123456789abcdef");
    syncAll(all);
    all[0].fold();
    EXPECT_EQ(all[0].table, (Projects{project("Busy", 221, 1)}));
    EXPECT_EQ(all[0].toldBack, std::vector<std::string>{"Busy"});
}

TEST_F(SharedFolder, AHandEditWhileNoCopyRunsCountsEverywhere) {
    auto all = machines(2, {project("A", 10), project("B", 20)});
    for (Machine& m : all) {
        m.start();
        m.table[0].used += 5;
        m.quit();
    }
    syncAll(all);
    all[0].start();
    all[0].quit();
    carry(all[0], all[1], "ov.data");
    // The user edits ov.data on m1: A is set to 100 and a project is written in by hand; B is taken out.
    writeFile(all[1].dataPath(), dataFileText({project("A", 100, 4), project("Typed", 7)}));
    all[1].start();
    EXPECT_EQ(all[1].table, (Projects{project("A", 100, 4), project("Typed", 7)}));
    all[1].table[0].used += 1;
    all[1].quit();
    all[0].start();
    all[0].table[1].used += 2; // logged on m0 before m1's edit arrives
    all[0].save();
    syncAll(all);
    for (Machine& m : all) {
        if (!m.running()) m.start();
        m.fold();
    }
    const Projects expected{project("A", 101, 4), project("Typed", 7), project("B", 22)};
    EXPECT_EQ(all[0].table, expected);
    EXPECT_EQ(all[1].table, expected);
}

TEST_F(SharedFolder, AnOvDataThatArrivesBeforeItsLedgerIsNotTakenForAnEdit) {
    // m0 starts with m1's ov.data but only m1's older ledger: that ov.data is m1's, written by a program.
    auto all = machines(2, {project("A", 10)});
    for (Machine& m : all) m.start();
    all[1].table[0].used += 4;
    all[1].quit();
    syncAll(all);
    all[1].start();
    all[1].table[0].used += 6;
    all[1].quit();
    all[0].quit();
    carry(all[1], all[0], "ov.data"); // without the ledger that tells it apart
    all[0].start();
    // Taken for an edit until m1's ledger comes; then the sums hold again.
    carry(all[1], all[0], ledgerFileName("m1"));
    all[0].fold();
    all[0].quit();
    syncAll(all);
    all[1].start();
    EXPECT_EQ(all[1].table[0].used, 20);
    all[0].start();
    EXPECT_EQ(all[0].table[0].used, 20);
}

// Random interleavings of two or three machines' work with random, late, stale and conflicting delivery.
// The truth: what the table held, plus every change booked anywhere, each once.
TEST_F(SharedFolder, RandomInterleavingsConvergeOnTheTruth) {
    std::mt19937 random(20261218);
    const auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dirs_.clear();
        const Projects initial{project("P0", 100, 2), project("P1", 0), project("P2", 50, 1)};
        auto all = machines(2 + roll(2), initial);
        std::map<std::string, std::int64_t> truth;
        for (const projectDef& p : initial) truth[p.title] = p.used;
        struct Version {
            std::string text;
            std::map<std::string, int> booked;
        };
        std::map<std::string, std::vector<Version>> versions;         // versions of each machine's ledger
        std::map<std::string, std::vector<std::string>> dataVersions; // and of its ov.data
        int added = 0;
        struct Deletion {
            std::string title;
            std::map<std::string, int> known; // by machine: the changes on the project it knew of
        };
        std::vector<Deletion> deletions;
        for (Machine& m : all) m.start();
        for (int step = 0; step < 80; ++step) {
            Machine& m = all[static_cast<std::size_t>(roll(static_cast<int>(all.size())))];
            for (Machine& other : all) other.clock += roll(3);
            const int what = roll(12);
            if (!m.running()) {
                if (what < 6) m.start();
                continue;
            }
            if (what <= 2 && !m.table.empty()) { // a session, or a mend that takes time away
                projectDef& p = m.table[static_cast<std::size_t>(roll(static_cast<int>(m.table.size())))];
                const std::int32_t before = p.used;
                // A mend takes away time this machine logged: two machines that take away the same
                // time both count, and the total stops at zero (the README says so), which no truth here
                // would follow.
                p.used = what == 2 ? p.used - std::min({p.used, roll(30), m.net[p.title]})
                                   : p.used + 1 + roll(100);
                m.net[p.title] += p.used - before;
                p.sessions += what == 2 ? 0 : 1;
                truth[p.title] += p.used - before;
                m.booked[p.title] += p.used != before;
                m.save();
            } else if (what == 3) {
                const std::string title = "N" + std::to_string(added++);
                m.table.push_back(project(title, 0));
                truth[title] = 0;
                m.save();
            } else if (what == 4 && !m.table.empty()) {
                const auto row = static_cast<std::size_t>(roll(static_cast<int>(m.table.size())));
                Deletion deletion{m.table[row].title, {{m.name, m.booked[m.table[row].title]}}};
                for (const auto& [other, booked] : m.known)
                    deletion.known[other] = booked.count(deletion.title) ? booked.at(deletion.title) : 0;
                deletions.push_back(deletion);
                m.table.erase(m.table.begin() + static_cast<std::ptrdiff_t>(row));
                m.save();
            } else if (what <= 7) { // a ledger arrives: the newest, or now and then an older version
                Machine& from = all[static_cast<std::size_t>(roll(static_cast<int>(all.size())))];
                if (&from == &m || !std::filesystem::exists(from.ledgerPath())) continue;
                std::vector<Version>& kept = versions[from.name];
                kept.push_back({readFile(from.ledgerPath()), from.booked});
                const Version& sent =
                    roll(4) == 0 ? kept[static_cast<std::size_t>(roll(static_cast<int>(kept.size())))]
                                 : kept.back();
                writeFile(m.folder + "/" + ledgerFileName(from.name), sent.text);
                m.inFolder[from.name] = sent.booked;
            } else if (what == 8) {
                // ov.data arrives, an older version now and then: the sync tool keeps one machine's. Its
                // writer's ledger comes with it (one that comes after it is another test's).
                Machine& from = all[static_cast<std::size_t>(roll(static_cast<int>(all.size())))];
                if (&from != &m && std::filesystem::exists(from.ledgerPath())) {
                    carry(from, m, ledgerFileName(from.name));
                    m.inFolder[from.name] = from.booked;
                }
                std::vector<std::string>& files = dataVersions[from.name];
                files.push_back(readFile(from.dataPath()));
                writeFile(m.dataPath(),
                          roll(4) == 0 ? files[static_cast<std::size_t>(roll(static_cast<int>(files.size())))]
                                       : files.back());
            } else if (what == 9) {
                m.fold();
            } else if (what == 10) {
                m.quit();
            } else { // a crash: what was not saved is lost, and was never counted
                m.shared.reset();
            }
        }
        // The sync settles: every machine has every ledger, runs and has seen the others' files.
        for (Machine& m : all)
            if (!m.running()) m.start();
        for (Machine& m : all) m.save();
        for (int twice = 0; twice < 2; ++twice) {
            syncAll(all);
            for (Machine& m : all) m.fold();
        }
        for (Machine& m : all) carry(all[0], m, "ov.data");
        for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i].table, all[0].table) << all[i].name;
        for (const projectDef& p : all[0].table)
            EXPECT_EQ(p.used, std::max<std::int64_t>(0, truth[p.title])) << p.title;
        // A project that is gone was deleted by a machine that knew of every change booked on it.
        for (const auto& [title, used] : truth) {
            if (rowOfProject(all[0].table, title)) continue;
            const bool knewAll =
                std::any_of(deletions.begin(), deletions.end(), [&, t = title](const Deletion& d) {
                    return d.title == t && std::all_of(all.begin(), all.end(), [&](Machine& m) {
                               const auto known = d.known.find(m.name);
                               return (known == d.known.end() ? 0 : known->second) == m.booked[t];
                           });
                });
            EXPECT_TRUE(knewAll) << title << " went with changes that its deletion did not know";
        }
        // Restarted on the settled folder, each machine shows the same table.
        for (Machine& m : all) {
            m.quit();
            m.start();
            EXPECT_EQ(m.table, all[0].table) << m.name;
        }
    }
}

} // namespace

} // namespace orvanta
