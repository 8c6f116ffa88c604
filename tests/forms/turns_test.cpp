// One change of the table or the session at a time, each whole: what comes while a box is open in the
// middle of a change waits its turn, what a change has to tell comes after it, the minute saves go on
// whatever is open, and the journal's seconds add up to the growth of every project's time used.

#include "forms/forms_test_support.h"
#include "forms/history_window.h"
#include "forms/remote_commands.h"
#include "forms/session_dialog.h"
#include "shell/moments.h"
#include "support/project_print.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using test::readFile;
using test::timer;

constexpr const char* waiting = "waiting for you to answer a box in Orvanta";

struct TurnsTest : ::testing::Test, test::WindowFixture, test::CommandRefusals {
    // The window after its start-up on `data`, the first row selected, and the commands from outside.
    RemoteCommands& on(const char* data, const char* config = "[Main]\r\nselected=0\r\n") {
        std::filesystem::create_directories(folder());
        test::writeFile(dataFile(), data);
        test::writeFile(configFile(), config);
        make(disk.writer()).FormCreate();
        commands = new RemoteCommands(*window);
        return *commands;
    }
    // Another program (a file-sync tool) writes ov.data: the next save keeps that version aside.
    void rewrittenElsewhere() {
        static int times = 0;
        test::writeFile(dataFile(), "Elsewhere " + std::to_string(++times) + "\r\n0 0 0\r\n");
    }
    std::vector<Session> journal() const { return keeper->readAll().sessions; }
    bool running() const { return window->session().logging(); }

    test::FullDisk disk{.rooms = {0}};
    RemoteCommands* commands = nullptr; // the window's child
};

// The fault that lost a session: a stop's save met a file that another program had changed, and while
// its box was open a start and a stop of another project came from the command line.
TEST_F(TurnsTest, CommandsWhileTheBoxOfAStopIsOpenKeepEachSessionOnItsProject) {
    RemoteCommands& c = on("P\r\n0 0 0\r\nQ\r\n0 0 0\r\n");
    c.start("P");
    clock.advance(3000);
    rewrittenElsewhere();
    boxes.whileOpen = [&] {
        c.start("Q");
        clock.advance(4000);
        c.stop();
    };
    c.stop();
    EXPECT_TRUE(boxes.shown.empty()) << "the box opens once the stop is whole";
    test::showNotices();
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_TRUE(boxes.messages[0].startsWith("ov.data was changed by another program"));

    EXPECT_FALSE(running());
    EXPECT_EQ(window->projects(), (Projects{{"P", 0, 3, 1}, {"Q", 0, 4, 1}}));
    const std::vector<Session> sessions = journal();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].title, "P");
    EXPECT_EQ(sessions[0].seconds, 3);
    EXPECT_TRUE(sessions[0].end.has_value());
    EXPECT_EQ(sessions[1].title, "Q");
    EXPECT_EQ(sessions[1].seconds, 4);
    EXPECT_TRUE(sessions[1].end.has_value());
    window->FormDestroy();
    EXPECT_EQ(readFile(dataFile()), "P\r\n0 3 1\r\nQ\r\n0 4 1\r\n");
}

// A question that is the first step of a change (here: delete this project?) holds every other change
// until it is answered; then they are carried out in the order they came. What only reads is answered
// at once, and a command that cannot be carried out is refused at once.
TEST_F(TurnsTest, ChangesThatComeWhileAQuestionIsOpenWaitTheirTurn) {
    RemoteCommands& c =
        on("Report\r\n0 0 0\r\nClient\r\n0 0 0\r\nDesign\r\n0 0 0\r\n", "[Main]\r\nselected=2\r\n");
    boxes.answers = {true};
    boxes.whileOpen = [&] {
        EXPECT_EQ(failureOf([&] { c.start("Client"); }), CommandFailure::Waiting);
        EXPECT_EQ(message, waiting);
        EXPECT_EQ(failureOf([&] { c.add("Later", "1:00"); }), CommandFailure::Waiting);
        EXPECT_EQ(failureOf([&] { c.add("Bad", "x"); }), CommandFailure::Usage);
        EXPECT_EQ(failureOf([&] { c.start("Nobody"); }), CommandFailure::NoSuchProject);
        EXPECT_EQ(failureOf([&] { c.stop(); }), CommandFailure::Waiting);
        test::trayItem(tray, "Start1")->trigger(); // the tray's Start/Stop waits too
        // Nothing has changed yet, and what reads is answered.
        EXPECT_FALSE(running());
        EXPECT_EQ(window->projects().size(), 3u);
        EXPECT_EQ(c.status(), ProgramStatus{});
        EXPECT_EQ(c.projects().projects.size(), 3u);
    };
    window->deleteBtnClick();
    ASSERT_EQ(boxes.confirmations.size(), 1u);
    EXPECT_EQ(boxes.confirmations[0], "Delete Design");
    // In order: Design deleted, Client started, Later added (and selected), the stop, the tray's toggle,
    // which starts the selected project.
    EXPECT_EQ(window->projects(),
              (Projects{{"Report", 0, 0, 0}, {"Client", 0, 0, 1}, {"Later", 3600, 0, 0}}));
    ASSERT_TRUE(running());
    EXPECT_EQ(window->session().activeProject(), 2);
}

// A mend from outside that comes while a question is open waits its turn like any change; one that is
// refused when its turn comes is told in a box, as the caller has been answered already.
TEST_F(TurnsTest, MendsThatComeWhileAQuestionIsOpenWaitTheirTurn) {
    RemoteCommands& c =
        on("Report\r\n0 0 0\r\nClient\r\n0 0 0\r\nDesign\r\n0 0 0\r\n", "[Main]\r\nselected=2\r\n");
    const std::int64_t now = clock.utcNow();
    const auto ago = [&](int minutes) { return momentText(now - minutes * 60); };
    boxes.answers = {true};
    boxes.whileOpen = [&] {
        EXPECT_EQ(failureOf([&] { c.track("Client", ago(120), ago(60)); }), CommandFailure::Waiting);
        EXPECT_EQ(message, waiting);
        // It overlaps the first, once that is made.
        EXPECT_EQ(failureOf([&] { c.track("Report", ago(90), ago(30)); }), CommandFailure::Waiting);
        // A session that no one has is refused at once.
        EXPECT_EQ(failureOf([&] { c.remove("ffffffff"); }), CommandFailure::NoSuchProject);
        EXPECT_EQ(failureOf([&] { c.edit("ffffffff", "", "", "Report"); }), CommandFailure::NoSuchProject);
        EXPECT_EQ(window->projects()[1], (projectDef{"Client", 0, 0, 0}));
    };
    window->deleteBtnClick();
    EXPECT_EQ(window->projects(), (Projects{{"Report", 0, 0, 0}, {"Client", 0, 3600, 1}}));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_TRUE(boxes.messages[0].startsWith("It would overlap the session of \"Client\""))
        << boxes.messages[0].toStdString();
}

TEST_F(TurnsTest, TheMinuteSavesGoOnWhileABoxIsOpen) {
    RemoteCommands& c = on("P\r\n0 0 0\r\n");
    c.start("P");
    clock.advance(60'000);
    rewrittenElsewhere();
    window->minuteSaveTimer(); // the save keeps the other version aside and has that to tell
    boxes.whileOpen = [&] {
        EXPECT_TRUE(timer(*window, "minuteSave")->isActive());
        clock.advance(120'000); // two minutes into the open box
        window->minuteSaveTimer();
        EXPECT_EQ(readFile(dataFile()), "P\r\n0 180 1\r\n");
    };
    test::showNotices();
    EXPECT_EQ(boxes.messages.size(), 1u);
}

// Notices come one box at a time, and one that says the same thing again does not pile up.
TEST_F(TurnsTest, NoticesDoNotStackUp) {
    RemoteCommands& c = on("P\r\n0 0 0\r\n");
    rewrittenElsewhere();
    c.add("One", "");
    boxes.whileOpen = [&] {
        for (int more = 0; more < 3; ++more) {
            rewrittenElsewhere();
            c.add("More", "");
            test::showNotices(); // the loop of the open box runs
        }
    };
    test::showNotices();
    EXPECT_EQ(boxes.mostOpen, 1);
    // The first, then one for the three conflicts that came while it was open.
    EXPECT_EQ(boxes.messages.size(), 2u);
    EXPECT_EQ(window->projects().size(), 5u);
}

TEST_F(TurnsTest, AMendWhileAQuestionIsOpenIsRefused) {
    on("Report\r\n0 0 0\r\nClient\r\n0 0 0\r\n", "[Main]\r\nselected=1\r\n");
    boxes.answers = {false};
    bool dialogStayed = false;
    boxes.whileOpen = [&] {
        test::whenModalOpens([&](QWidget& d) {
            auto& dialog = static_cast<SessionDialog&>(d);
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            dialogStayed = dialog.isVisible();
            dialog.CancelBtnClick();
        });
        window->historyWindow()->AddBtnClick();
    };
    window->deleteBtnClick();
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(boxes.messages, std::vector<QString>{"Answer the box that is open in Orvanta first."});
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(window->projects(), (Projects{{"Report", 0, 0, 0}, {"Client", 0, 0, 0}}));
}

// `orvanta quit` ends the program as Exit does, booking and saving, but nobody is at the desk to answer a
// box: what the end has to tell goes to standard error.
TEST_F(TurnsTest, QuitFromOutsideEndsWithoutWaitingOnABox) {
    RemoteCommands& c = on("P\r\n0 0 0\r\n");
    c.start("P");
    clock.advance(5000);
    c.quit();
    rewrittenElsewhere();
    test::settleEnd();
    EXPECT_TRUE(window->ending());
    window->FormDestroy();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(readFile(dataFile()), "P\r\n0 5 1\r\n");
}

// Whatever a user does, from the window, the tray and the command line, and whatever box is open in
// the middle of what (a stop's conflict, a failed save, a question before a deletion), every project's
// seconds in the journal are the growth of its time used in the data file.
TEST(TurnsRule, JournalSecondsAreTheGrowthOfUsedWhateverIsOpen) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        struct Run : TurnsTest { // the fixture's helpers, on a fixture of this round's own
            void TestBody() override {}
        } f;
        const Projects initial{{"A", 0, 100, 1}, {"B", 0, 0, 0}, {"C", 60, 7, 2}};
        RemoteCommands& c = f.on("A\r\n0 100 1\r\nB\r\n0 0 0\r\nC\r\n60 7 2\r\n");
        TMainOVForm& w = *f.window;
        int added = 0;
        const auto title = [&] { return initial[static_cast<std::size_t>(pick(3))].title; };
        // One thing a user or a program does; `inBox` when it happens while a box is open.
        std::function<void(bool)> act = [&](bool inBox) {
            try {
                switch (pick(inBox ? 9 : 11)) {
                case 0:
                    c.start(title());
                    break;
                case 1:
                    c.stop();
                    break;
                case 2:
                    c.toggle();
                    break;
                case 3:
                    w.minuteSaveTimer();
                    break;
                case 4:
                    f.rewrittenElsewhere();
                    break;
                case 5:
                    f.disk.full = !f.disk.full;
                    break;
                case 6:
                    test::trayItem(f.tray, "Start1")->trigger();
                    break;
                case 7: { // a session added by hand, in the history
                    const std::int64_t end = f.clock.utcNow() - pick(100'000);
                    const std::string t = title();
                    w.change([&, t, end] { w.history().add(t, end - 1 - pick(5000), end); });
                    break;
                }
                case 8: { // a session mended or deleted by hand
                    const std::vector<Session> sessions = w.history().sessions();
                    if (sessions.empty()) break;
                    const Session s =
                        sessions[static_cast<std::size_t>(pick(static_cast<int>(sessions.size())))];
                    const std::int64_t start = s.start.utc - 300 + pick(600);
                    const std::string t = title();
                    const int how = pick(3);
                    w.change([&, s, start, t, how] {
                        if (how == 0)
                            w.history().remove(s.name);
                        else if (!s.end)
                            w.history().change(s.name, s.title, start, std::nullopt);
                        else
                            w.history().change(s.name, t, start, s.end->utc - 300 + pick(600));
                    });
                    break;
                }
                default: // a project added and, after the question, perhaps deleted again
                    c.add("N" + std::to_string(++added), "");
                    f.boxes.answers.push_back(pick(2) == 0);
                    w.deleteBtnClick();
                    break;
                }
            } catch (const CommandError&) {
                // refused, or waiting for the box
            }
        };
        for (int step = 0; step < 100; ++step) {
            f.clock.advance(1000 + pick(100'000));
            if (pick(2) == 0)
                f.boxes.whileOpen = [&] {
                    for (int n = 1 + pick(3); n > 0; --n) {
                        f.clock.advance(pick(5000));
                        act(true);
                    }
                };
            act(false);
            test::showNotices();
        }
        f.disk.full = false;
        f.boxes.whileOpen = {};
        w.StopBtnClick();
        test::showNotices();
        w.FormDestroy();

        std::map<std::string, std::int64_t> journalSeconds;
        for (const Session& s : f.journal()) journalSeconds[s.title] += s.seconds;
        std::map<std::string, std::int64_t> used; // by the data file, a title line and a line of numbers
        std::istringstream saved(readFile(f.dataFile()));
        for (std::string name, numbers; std::getline(saved, name) && std::getline(saved, numbers);) {
            name.pop_back(); // the CR
            std::istringstream(numbers) >> used[name] >> used[name];
        }
        for (const projectDef& project : initial)
            EXPECT_EQ(journalSeconds[project.title], used.at(project.title) - project.used) << project.title;
    }
}

} // namespace
} // namespace orvanta
