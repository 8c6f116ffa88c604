// The data file follows the table: saved after every change and once a minute during a session.

#include "forms/OVConfig.h"
#include "forms/forms_test_support.h"
#include "forms/newProjectDlgUnit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

using test::button;
using test::projectList;
using test::timer;

using test::readFile;

constexpr const char* twoProjects = "Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n";

struct SavingTest : ::testing::Test, test::WindowFixture {
    // While full, each save fails at another place; every room is smaller than any file saved here.
    test::FullDisk disk{.rooms = {0, 1, 17}};
    TMainOVForm& startWithDisk(const char* data, const char* config) {
        std::filesystem::create_directories(folder());
        test::writeFile(dataFile(), data);
        test::writeFile(configFile(), config);
        make(disk.writer()).FormCreate();
        return *window;
    }
    void addProject(const char* title) {
        test::whenModalOpens([title](QWidget& d) {
            auto& dialog = static_cast<TnewProjectDlg&>(d);
            dialog.titleEdt->setText(QString::fromUtf8(title));
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        });
        QTest::mouseClick(button(*window, "newProjBtn"), Qt::LeftButton);
    }
};

TEST_F(SavingTest, EveryChangeIsSavedAtOnceAndNothingElse) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    EXPECT_EQ(readFile(dataFile()), twoProjects);     // loading writes nothing
    EXPECT_FALSE(timer(w, "minuteSave")->isActive()); // nor does an idle program
    addProject("Added");
    EXPECT_EQ(readFile(dataFile()), std::string(twoProjects) + "Added\r\n0 0 0\r\n");
    boxes.answers.push_back(true);
    w.deleteBtnClick(); // the added one, selected
    EXPECT_EQ(readFile(dataFile()), twoProjects);

    test::writeFile(dataFile() + ".probe", "");
    const auto before = std::filesystem::last_write_time(dataFile());
    w.GoBtnClick(); // a start changes nothing yet
    EXPECT_EQ(std::filesystem::last_write_time(dataFile()), before);
    EXPECT_TRUE(timer(w, "minuteSave")->isActive());
    clock.advance(5000);
    w.StopBtnClick();
    // The delete left the last row selected: the session ran on it.
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 100 3\r\nClient\r\n3600 1805 2\r\n");
    EXPECT_FALSE(timer(w, "minuteSave")->isActive());
}

TEST_F(SavingTest, SwitchSavesTheStoppedSession) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    w.StartStopExecute();
    clock.advance(7000);
    projectList(w)->setCurrentIndex(projectList(w)->model()->index(1, 0));
    w.GoBtnClick();
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 107 4\r\nClient\r\n3600 1800 1\r\n");
}

TEST_F(SavingTest, MinuteSavesBookTheRunningSecondsAndTheSessionGoesOn) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=1\r\n");
    w.StartStopExecute();
    ASSERT_TRUE(timer(w, "minuteSave")->isActive());
    EXPECT_EQ(timer(w, "minuteSave")->interval(),
              60500); // half a second after the session's first whole minute
    clock.advance(60 * 1000 + 700);
    w.minuteSaveTimer(); // what the minute timer does
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 100 3\r\nClient\r\n3600 1860 2\r\n");
    EXPECT_TRUE(w.session().logging());
    clock.advance(61 * 1000);
    w.minuteSaveTimer(); // the next one replaces those figures
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 100 3\r\nClient\r\n3600 1921 2\r\n");
    clock.advance(30 * 1000);
    w.StartStopExecute();
    EXPECT_EQ(readFile(dataFile()), "Report\r\n36000 100 3\r\nClient\r\n3600 1951 2\r\n");
    EXPECT_EQ(w.projects()[1], (projectDef{"Client", 3600, 1951, 2}));
}

TEST_F(SavingTest, ConfirmedSettingsAreWrittenAtOnce) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    test::whenModalOpens([](QWidget& d) {
        auto& dialog = static_cast<TConfigForm&>(d);
        dialog.startStateChk->click();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    w.Configuration1Click();
    EXPECT_NE(readFile(configFile()).find("DisplayFormOnLoad=0"), std::string::npos);
}

TEST_F(SavingTest, FullDiskIsReportedOnceAndTheFileStaysWhole) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    disk.full = true;
    for (int i = 0; i < 8; ++i) addProject(("Project " + std::to_string(i)).c_str());
    w.StartStopExecute();
    clock.advance(65 * 1000);
    w.minuteSaveTimer();
    w.minuteSaveTimer();
    test::showNotices();
    EXPECT_EQ(boxes.errors, std::vector<QString>{"Disk full."}); // once, not at every change or minute
    EXPECT_EQ(readFile(dataFile()), twoProjects);                // whole throughout
    EXPECT_EQ(w.projects().size(), 10u);                         // the table is kept
    EXPECT_TRUE(timer(w, "minuteSave")->isActive());

    disk.full = false; // room again: the next minute saves everything
    w.minuteSaveTimer();
    const std::string saved = readFile(dataFile());
    // Every added project, and the session running on the last one added (the selected row).
    EXPECT_NE(saved.find("Project 0\r\n0 0 0\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Project 7\r\n0 65 1\r\n"), std::string::npos);
    disk.full = true; // full again: a new failure is reported again
    addProject("Another");
    test::showNotices();
    EXPECT_EQ(boxes.errors.size(), 2u);
    w.FormDestroy(); // and the end tries once more and reports it
    EXPECT_EQ(boxes.errors.size(), 3u);
    EXPECT_EQ(boxes.errors.back(), "Disk full.");
    EXPECT_EQ(readFile(dataFile()), saved);
}

TEST_F(SavingTest, PendingSaveIsTriedAgainEachMinuteWithoutASession) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    disk.full = true;
    addProject("Owed");
    EXPECT_TRUE(timer(w, "minuteSave")->isActive()); // a save is owed
    disk.full = false;
    w.minuteSaveTimer();
    EXPECT_NE(readFile(dataFile()).find("Owed"), std::string::npos);
    EXPECT_FALSE(timer(w, "minuteSave")->isActive()); // nothing owed, nothing running: no more wake-ups
}

TEST_F(SavingTest, RemovedDataFolderIsMadeAgain) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    std::filesystem::remove_all(folder());
    addProject("After");
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(dataFile()), std::string(twoProjects) + "After\r\n0 0 0\r\n");
    EXPECT_TRUE(boxes.errors.empty());
    w.FormDestroy();
    EXPECT_NE(readFile(configFile()).find("selected=2"), std::string::npos);
}

TEST_F(SavingTest, ChangedByAnotherProgramIsKeptAndSaidOnce) {
    TMainOVForm& w = startWithDisk(twoProjects, "[Main]\r\nselected=0\r\n");
    test::writeFile(dataFile(), "Edited elsewhere\r\n0 0 0\r\n");
    addProject("Mine");
    test::showNotices();
    ASSERT_EQ(boxes.messages.size(), 1u);
    const QString text = boxes.messages[0];
    EXPECT_TRUE(
        text.startsWith("ov.data was changed by another program; that version is kept as ov.data.conflict-"));
    EXPECT_TRUE(text.endsWith("."));
    const std::string kept = text.mid(64, text.size() - 65).toStdString();
    EXPECT_EQ(readFile(folder() + "/" + kept), "Edited elsewhere\r\n0 0 0\r\n");
    addProject("More");
    test::showNotices();
    EXPECT_EQ(boxes.messages.size(), 1u); // once
    EXPECT_NE(readFile(dataFile()).find("More"), std::string::npos);
    w.FormDestroy();
}

TEST_F(SavingTest, StaleTemporaryFilesGoAtStart) {
    std::filesystem::create_directories(folder());
    test::writeFile(folder() + "/.ov.data.tmp-a1B2c3", "half a save");
    test::writeFile(folder() + "/.ovconf.tmp-z9Y8x7", "half a save");
    test::writeFile(folder() + "/notes.txt", "mine");
    start(twoProjects);
    const auto names = test::listFolder(folder());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".tmp-") != std::string::npos; }),
              0);
    EXPECT_EQ(readFile(folder() + "/notes.txt"), "mine");
}

} // namespace
} // namespace orvanta
