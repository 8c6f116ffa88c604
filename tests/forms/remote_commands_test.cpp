// The commands from outside carried out on the main window, as its own controls would.

#include "forms/forms_test_support.h"
#include "forms/remote_commands.h"
#include "support/project_print.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace orvanta {
namespace {

constexpr const char* threeProjects =
    "Report\r\n36000 5400 3\r\nClient\r\n3600 1800 1\r\nDesign\r\n0 0 0\r\n";
constexpr const char* firstSelected = "[Main]\r\nselected=0\r\n";

struct RemoteCommandsTest : ::testing::Test, test::WindowFixture, test::CommandRefusals {
    // The window after its start-up, and the commands on it.
    RemoteCommands& on(const char* data, const char* config = firstSelected) {
        start(data, config);
        commands = new RemoteCommands(*window);
        return *commands;
    }
    int runningRow() const { return window->session().logging() ? window->session().activeProject() : -1; }

    RemoteCommands* commands = nullptr; // the window's child
};

TEST_F(RemoteCommandsTest, StartByTitleSelectsTheRowAndStartsIt) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    EXPECT_EQ(window->selectedRow(), 1);
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(c.status(), (ProgramStatus{true, "Client", 0, 1800, 3600}));
    const ProjectListing listing = c.projects();
    EXPECT_EQ(listing.runningRow, 1);
    EXPECT_EQ(listing.projects.size(), 3u);
}

TEST_F(RemoteCommandsTest, StartByTheBytesOrTheShownTextOfATitleFromWindows) {
    RemoteCommands& c = on("Report\r\n0 0 0\r\nCaf\xe9 \x80\r\n0 0 0\r\n");
    for (const char* title : {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80"}) {
        SCOPED_TRACE(title);
        c.start(title);
        EXPECT_EQ(runningRow(), 1);
        EXPECT_EQ(c.status().project, "Caf\xe9 \x80"); // the bytes as they are
        c.start("Report");
    }
}

TEST_F(RemoteCommandsTest, StartOfNoSuchProjectChangesNothing) {
    RemoteCommands& c = on(threeProjects);
    EXPECT_EQ(failureOf([&] { c.start("Nobody"); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "there is no project titled 'Nobody'");
    EXPECT_EQ(failureOf([&] { c.start("client"); }), CommandFailure::NoSuchProject);
    // What the terminal is sent back is text: an escape sequence in the title is shown, not obeyed.
    EXPECT_EQ(failureOf([&] { c.start("Bad\x1b[2J"); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(message, "there is no project titled 'Bad\\x1b[2J'");
    EXPECT_EQ(window->selectedRow(), 0);
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, StartOrToggleWithNoRowSelected) {
    RemoteCommands& c = on(threeProjects, "[Main]\r\nselected=-1\r\n");
    ASSERT_EQ(window->selectedRow(), -1);
    EXPECT_EQ(failureOf([&] { c.start(""); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(failureOf([&] { c.toggle(); }), CommandFailure::NoSuchProject);
    EXPECT_EQ(runningRow(), -1);
    c.stop(); // nothing runs: nothing to do, and no refusal
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, ToggleStartsTheSelectedRowAndStopsWhateverRuns) {
    RemoteCommands& c = on(threeProjects, "[Main]\r\nselected=2\r\n");
    c.toggle();
    EXPECT_EQ(runningRow(), 2);
    c.start("Report"); // a switch; the selection follows
    EXPECT_EQ(runningRow(), 0);
    EXPECT_EQ(window->selectedRow(), 0);
    clock.advance(5000);
    window->Timer1Timer();
    c.toggle();
    EXPECT_EQ(runningRow(), -1);
    EXPECT_EQ(window->projects()[0], (projectDef{"Report", 36000, 5405, 4}));
    c.start("");
    EXPECT_EQ(runningRow(), 0);
    c.stop();
    EXPECT_EQ(runningRow(), -1);
}

TEST_F(RemoteCommandsTest, AddAppendsAndSelectsOrRefusesABadEstimate) {
    RemoteCommands& c = on(threeProjects);
    const Projects before = window->projects();
    EXPECT_EQ(failureOf([&] { c.add("New", "x"); }), CommandFailure::Usage);
    EXPECT_EQ(message, "'x' is not a valid integer value.");
    EXPECT_EQ(failureOf([&] { c.add("", "90"); }), CommandFailure::Usage);
    EXPECT_EQ(window->projects(), before);
    EXPECT_EQ(test::projectList(*window)->count(), 3);
    EXPECT_EQ(window->selectedRow(), 0);

    c.add("Caf\xc3\xa9", "1:30");
    ASSERT_EQ(window->projects().size(), 4u);
    EXPECT_EQ(window->projects()[3], (projectDef{"Caf\xc3\xa9", 5400, 0, 0}));
    EXPECT_EQ(window->selectedRow(), 3);
    EXPECT_EQ(test::rowText(*window, 3), QString::fromUtf8("Caf\xc3\xa9"));
    c.add("Minutes", "90");
    EXPECT_EQ(window->projects()[4], (projectDef{"Minutes", 5400, 0, 0}));
    c.add("caf\xe9", ""); // not UTF-8: its bytes as they came
    EXPECT_EQ(window->projects()[5], (projectDef{"caf\xe9", 0, 0, 0}));
}

TEST_F(RemoteCommandsTest, StatusIsAnnouncedOncePerChange) {
    RemoteCommands& c = on(threeProjects);
    std::vector<ProgramStatus> announced;
    QObject::connect(&c, &RemoteCommands::statusChanged,
                     [&](const ProgramStatus& status) { announced.push_back(status); });
    // Seconds pass, each with the clock's tick: a second passing is no change.
    const auto seconds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1000);
            window->Timer1Timer();
        }
    };
    c.start("Client");
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0], (ProgramStatus{true, "Client", 0, 1800, 3600}));
    seconds(5);
    EXPECT_EQ(announced.size(), 1);
    c.start("Client"); // runs already
    EXPECT_EQ(announced.size(), 1);
    c.start("Design"); // a switch
    EXPECT_EQ(announced.size(), 2);
    seconds(61);
    EXPECT_EQ(announced.size(), 2);
    window->minuteSaveTimer(); // a minute of the session is a change
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced[2], (ProgramStatus{true, "Design", 61, 61, 0}));
    seconds(5);
    EXPECT_EQ(announced.size(), 3);
    c.stop();
    EXPECT_EQ(announced.size(), 4);
    EXPECT_EQ(announced[3], ProgramStatus{});
    seconds(5); // nothing runs
    c.stop();
    c.toggle(); // starts Design, selected by the start
    seconds(5);
    c.toggle();
    EXPECT_EQ(announced.size(), 6);
    c.stop();
    EXPECT_EQ(announced.size(), 6);
}

// Another machine's journal that cannot be read is named, beside what the others hold.
TEST_F(RemoteCommandsTest, ReportAndLogNameAJournalThatCannotBeRead) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    clock.advance(5000);
    c.stop();
    std::filesystem::create_directory(folder() + "/journal-other-0123abcd.tsv"); // not a file
    const DayRangeRequest days{"2026-12-01", "2026-12-31"};                      // the test clock's days
    const ReportResult report = c.report(days, "project");
    ASSERT_EQ(report.rows.size(), 1u);
    ASSERT_EQ(report.unreadable.size(), 1u);
    EXPECT_NE(report.unreadable[0].find("journal-other-0123abcd.tsv"), std::string::npos);
    const LogResult log = c.log(days);
    EXPECT_EQ(log.sessions.size(), 1u);
    EXPECT_EQ(log.unreadable, report.unreadable);
}

TEST_F(RemoteCommandsTest, EndingWindowRefusesEveryCommand) {
    RemoteCommands& c = on(threeProjects);
    c.start("Client");
    window->endProgram(EndRequest::Exit);
    test::settleEnd();
    ASSERT_TRUE(window->ending());
    const std::function<void()> all[] = {
        [&] { c.start("Report"); }, [&] { c.start(""); },      [&] { c.stop(); },
        [&] { c.toggle(); },        [&] { c.add("New", ""); }, [&] { c.show(); },
        [&] { c.hide(); },          [&] { c.toggleWindow(); }, [&] { c.quit(); },
        [&] { c.status(); },        [&] { c.projects(); },     [&] { c.report({}, "project"); },
        [&] { c.log({}); },
    };
    for (const auto& command : all) EXPECT_EQ(failureOf(command), CommandFailure::NotRunning);
    EXPECT_EQ(runningRow(), 1);
    EXPECT_EQ(window->projects().size(), 3u);
    window->FormDestroy();
}

// The box of the start-up about a hotkey that cannot be had holds up neither the commands that read nor
// quit. Those that change something are answered as by a copy that is starting, and none runs in the
// start-up's middle. A quit ends the program in order: the box closes, the window never shows, and the
// end writes both files.
TEST_F(RemoteCommandsTest, WhileTheStartUpsBoxIsOpenReadsAndQuitAreAnswered) {
    std::filesystem::create_directories(folder());
    test::writeFile(dataFile(), threeProjects);
    test::writeFile(configFile(), "[Main]\r\nselected=1\r\nDisplayFormOnLoad=1\r\n");
    hotkey.taken = true;
    make();
    RemoteCommands& c = *(commands = new RemoteCommands(*window));
    const std::function<void()> changes[] = {
        [&] { c.start("Report"); }, [&] { c.start(""); }, [&] { c.stop(); }, [&] { c.toggle(); },
        [&] { c.add("New", ""); },  [&] { c.show(); },    [&] { c.hide(); }, [&] { c.toggleWindow(); },
    };
    bool inside = false;
    boxes.whileOpen = [&] {
        inside = true;
        EXPECT_EQ(c.status(), ProgramStatus{});
        const ProjectListing listing = c.projects();
        EXPECT_EQ(listing.projects.size(), 3u);
        EXPECT_EQ(listing.runningRow, -1);
        EXPECT_TRUE(c.report({"2026-12-01", "2026-12-31"}, "project").rows.empty());
        EXPECT_TRUE(c.log({"2026-12-01", "2026-12-31"}).sessions.empty());
        for (const auto& change : changes) {
            EXPECT_EQ(failureOf(change), CommandFailure::NotReady);
            EXPECT_EQ(message, "Orvanta is starting");
        }
        c.quit();
        QCoreApplication::processEvents(); // its turn comes inside the box, as in the program
    };
    window->FormCreate();
    EXPECT_TRUE(inside);
    EXPECT_EQ(boxes.messages,
              std::vector<QString>{"Unable to assign hotkey, it may clash with another application."});
    EXPECT_TRUE(window->ending());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(runningRow(), -1);
    EXPECT_EQ(window->projects().size(), 3u);
    test::settleEnd();
    window->FormDestroy();
    EXPECT_EQ(test::readFile(dataFile()), threeProjects);
    const std::string settings = test::readFile(configFile());
    EXPECT_NE(settings.find("selected=1\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Shifts=5\r\n"), std::string::npos) << settings; // written as at every end
}

// The start-up's boxes open only once the files are read and the sessions a crash cut off are closed:
// inside the box about a damaged data file, the commands read what the program goes on with.
TEST_F(RemoteCommandsTest, InsideTheBoxOfADamagedFileTheReadsFindTheFilesRead) {
    on(threeProjects).start("Client");
    clock.advance(90'000);
    window->minuteSaveTimer();
    // A crash: no end, no save. The data file is then found damaged after its first record.
    test::writeFile(dataFile(), "Report\r\n36000 5400 3\r\nClient\r\nseven 1800 1\r\n");
    make();
    RemoteCommands& c = *(commands = new RemoteCommands(*window));
    std::optional<LogResult> log;
    std::optional<ProjectListing> listing;
    boxes.whileOpen = [&] {
        log = c.log({"2026-12-01", "2026-12-31"});
        listing = c.projects();
    };
    window->FormCreate();
    ASSERT_EQ(boxes.errors, std::vector<QString>{"Invalid numeric input."});
    ASSERT_TRUE(log && listing);
    ASSERT_EQ(log->sessions.size(), 1u);
    EXPECT_EQ(log->sessions[0].title, "Client");
    EXPECT_TRUE(log->sessions[0].cut);
    EXPECT_TRUE(log->sessions[0].end.has_value());
    EXPECT_EQ(listing->projects, window->projects());
    EXPECT_EQ(listing->projects.size(), 1u);
    window->FormDestroy();
}

} // namespace
} // namespace orvanta
