// Another machine's work arrives through a shared data folder while the window runs: the table takes it
// up, the running session stays on its project, and nothing of it is booked as this machine's own.

#include "forms/forms_test_support.h"
#include "model/journal_file.h"
#include "model/table_ledger.h"

#include <QItemSelectionModel>

#include <filesystem>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::readFile;

constexpr const char* twoProjects = "Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n";

struct SharedFolderWindow : ::testing::Test, test::WindowFixture {
    // The folder was shared before: another machine's journal lies in it.
    SharedFolderWindow() {
        std::filesystem::create_directories(folder());
        test::writeFile(folder() + "/" + journalFileName("desk-00000000"), "");
    }
    std::string ownLedger() const { return folder() + "/" + ledgerFileName(machineName()); }
    // Another machine's ledger: it logged `used` seconds in `sessions` sessions on Report, and added a
    // project.
    void otherMachineLogged(std::int32_t used, std::int32_t sessions) {
        const std::optional<Ledger> own = parseLedger(readFile(ownLedger()));
        ASSERT_TRUE(own && own->base);
        Ledger other;
        other.machine = "desk-00000000";
        other.tallies[own->base->rows.at(0).key] = {used, sessions};
        other.adds.push_back({0xd1, 1'900'000'000, "From the desk", 0});
        test::writeFile(folder() + "/" + ledgerFileName(other.machine), formatLedger(other));
        emit keeper->ledgersChanged();
    }
};

TEST_F(SharedFolderWindow, AnotherMachinesTimeIsTakenUpWhileASessionRuns) {
    TMainOVForm& w = start(twoProjects, "[Main]\r\nselected=1\r\n");
    w.GoBtnClick(); // on Client
    clock.advance(4000);
    w.StopBtnClick(); // the first save: the ledger begins
    w.GoBtnClick();
    clock.advance(3000);
    otherMachineLogged(500, 2);
    EXPECT_EQ(w.projects(),
              (Projects{{"Report", 36000, 600, 5}, {"Client", 3600, 1804, 2}, {"From the desk", 0, 0, 0}}));
    ASSERT_TRUE(w.session().logging());
    EXPECT_EQ(w.session().activeProject(), 1);
    const QModelIndexList selected = test::projectList(w)->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);
    EXPECT_EQ(test::rowText(w, 1), "(Active) Client");
    clock.advance(2000);
    w.StopBtnClick();
    EXPECT_EQ(readFile(dataFile()),
              "Report\r\n36000 600 5\r\nClient\r\n3600 1809 3\r\nFrom the desk\r\n0 0 0\r\n");
    // This machine's ledger holds its own time alone.
    const std::optional<Ledger> own = parseLedger(readFile(ownLedger()));
    ASSERT_TRUE(own);
    const ProjectKey reportKey = own->base->rows.at(0).key;
    EXPECT_EQ(own->tallies.count(reportKey) ? own->tallies.at(reportKey) : LedgerSums{}, LedgerSums{});
    EXPECT_EQ(own->tallies.at(own->base->rows.at(1).key), (LedgerSums{9, 2}));
}

TEST_F(SharedFolderWindow, AStartUpOnAFolderThatAnotherMachineSharesCountsBoth) {
    start(twoProjects, "[Main]\r\nselected=1\r\n");
    window->GoBtnClick();
    clock.advance(5000);
    window->StopBtnClick();
    otherMachineLogged(60, 1);
    window->FormDestroy();
    EXPECT_EQ(readFile(dataFile()),
              "Report\r\n36000 160 4\r\nClient\r\n3600 1805 2\r\nFrom the desk\r\n0 0 0\r\n");
    // Started again on the same files: the same table, and ov.data is not taken for an edit.
    TMainOVForm& again = start(nullptr);
    EXPECT_EQ(again.projects(),
              (Projects{{"Report", 36000, 160, 4}, {"Client", 3600, 1805, 2}, {"From the desk", 0, 0, 0}}));
}

} // namespace
} // namespace orvanta
