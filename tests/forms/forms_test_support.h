#pragma once
// Fakes for the main window's services, and a way to answer a modal dialog from a test.

#include "forms/Orvanta_main.h"
#include "forms/message_boxes.h"
#include "forms/project_list.h"
#include "shell/commands.h"
#include "shell/desktop_opener.h"
#include "shell/global_hotkey.h"
#include "shell/idle_desktop.h"
#include "shell/idle_monitor.h"
#include "shell/tray_icon.h"
#include "shell/window_system.h"
#include "support/test_clock.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvanta::test {

// Records each box; confirmations are answered from a queue (OK when it is empty). A box runs an event
// loop of its own, as a real one does: what `whileOpen` does then happens inside it.
class FakeBoxes : public MessageBoxes {
public:
    void showMessage(const QString& text) override {
        messages.push_back(text);
        opened(text);
    }
    bool confirm(const QString& text) override {
        confirmations.push_back(text);
        opened(text);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showError(const QString& text) override {
        errors.push_back(text);
        opened(text);
    }
    // Answered from a queue (Keep when it is empty), after `whileAsking` ran, if set.
    AwayAnswer askAboutAway(const QString& text) override {
        awayQuestions.push_back(text);
        if (whileAsking) whileOpen = std::exchange(whileAsking, {});
        opened(text);
        if (awayAnswers.empty()) return AwayAnswer::Keep;
        const AwayAnswer answer = awayAnswers.front();
        awayAnswers.pop_front();
        return answer;
    }

    std::vector<QString> messages, confirmations, errors, awayQuestions;
    std::vector<QString> shown; // every box, in order
    std::deque<bool> answers;
    std::deque<AwayAnswer> awayAnswers;
    std::function<void()> whileAsking; // what happens while the next question about time away is open
    // What happens while the next box of any kind is open, inside its event loop; it may set another.
    std::function<void()> whileOpen;
    int open = 0, mostOpen = 0; // boxes open now, and at most at once

private:
    void opened(const QString& text) {
        shown.push_back(text);
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (std::function<void()> meanwhile = std::exchange(whileOpen, {})) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                meanwhile();
                loop.quit();
            });
            loop.exec();
        }
        --open;
    }
};

// How a test meets the refusals of commands from outside.
struct CommandRefusals {
    // The failure of `command`, its text in `message`; the test fails when it is carried out.
    CommandFailure failureOf(const std::function<void()>& command) {
        try {
            command();
        } catch (const CommandError& e) {
            message = e.what();
            return e.failure();
        }
        ADD_FAILURE() << "carried out";
        return CommandFailure::Failed;
    }
    std::string message;
};

// A desktop whose idle time, locks and sleeps the test sets; it counts what the program asks of it.
class FakeIdleDesktop : public IdleDesktop {
public:
    std::unique_ptr<IdleSource> openSource(QString& why) override {
        ++opened;
        if (!available) {
            why = QStringLiteral("No source of idle time answers on this desktop.");
            return nullptr;
        }
        return std::make_unique<Source>(*this);
    }
    void listen(bool on) override {
        listening = on;
        ++listens;
    }
    void lock(bool locked) { emit lockChanged(locked); }
    void sleep(bool asleep) { emit sleepChanged(asleep); }

    bool available = true;
    std::optional<std::int64_t> idle = 0; // what the source answers
    int opened = 0, listens = 0, readings = 0;
    bool listening = false;

private:
    struct Source : IdleSource {
        explicit Source(FakeIdleDesktop& desktop) : desktop(desktop) {}
        std::optional<std::int64_t> idleMs() override {
            ++desktop.readings;
            return desktop.idle;
        }
        FakeIdleDesktop& desktop;
    };
};

class FakeOpener : public DesktopOpener {
public:
    void openHelp() override { ++help; }
    void openWebPage() override { ++web; }
    int help = 0, web = 0;
};

class FakeTray : public TrayIcon {
public:
    void add(QMenu* trayMenu, std::function<void()> showWindow) override {
        menu = trayMenu;
        show = std::move(showWindow);
        added = true;
    }
    void remove() override { added = false; }
    void setLogging(bool on) override { logging = on; }
    void refresh() override { ++refreshes; }
    bool available() const override { return availableNow; }
    bool logging = false;
    int refreshes = 0;
    bool availableNow = true;
    bool added = false;
    QMenu* menu = nullptr;
    std::function<void()> show; // what a double-click on the icon does
};

// Records registrations; a registration fails while `taken`, and where `notHere` says that this
// desktop offers no hotkey at all. `desktopKeys` are the keys a desktop assigned; answer() is the
// desktop's later answer.
class FakeHotkey : public GlobalHotkey {
public:
    bool registerKey(std::int32_t shifts, std::int32_t key) override {
        calls.push_back("register " + std::to_string(shifts) + " " + std::to_string(key));
        if (taken || !notHere.isEmpty()) return false;
        held = true;
        return true;
    }
    QString assigned() const override { return desktopKeys; }
    QString unavailable() const override { return notHere; }
    void answer(bool refused) { changed(refused); }
    QString desktopKeys, notHere;
    void unregisterKey() override {
        calls.push_back("unregister");
        held = false;
    }
    void press() { pressed(); }
    std::vector<std::string> calls;
    bool taken = false;
    bool held = false;
};

// Qt's own idea of the active window; records each move to the user's workspace.
class FakeWindowSystem : public WindowSystem {
public:
    bool isActive(QWidget& window) const override { return window.isActiveWindow(); }
    void moveToCurrentWorkspace(QWidget& window) override { movedHere.push_back(&window); }
    std::vector<QWidget*> movedHere;
};

// A child of `parent` by its object name, as the user meets it; the test fails when there is none.
template <typename T> T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no ") + name + " of that kind in " +
                                 parent.objectName().toStdString());
    return found;
}
inline QToolButton* button(const QWidget& w, const char* name) {
    return child<QToolButton>(w, name);
}
inline QLabel* label(const QWidget& w, const char* name) {
    return child<QLabel>(w, name);
}
inline QFrame* frame(const QWidget& w, const char* name) {
    return child<QFrame>(w, name);
}
inline QTimer* timer(const QWidget& w, const char* name) {
    return child<QTimer>(w, name);
}
inline QAction* action(const QWidget& w, const char* name) {
    return child<QAction>(w, name);
}
inline ProjectList* projectList(const QWidget& w) {
    return child<ProjectList>(w, "projectSelect");
}
// The text that row `row` of the window's project list shows.
inline QString rowText(const QWidget& w, int row) {
    return projectList(w)->model()->index(row, 0).data().toString();
}
// An item of the menu that the window gave the tray icon.
inline QAction* trayItem(const FakeTray& tray, const char* name) {
    if (!tray.menu) throw std::runtime_error("the tray icon has no menu");
    return child<QAction>(*tray.menu, name);
}

// How a test closes one of the program's dialogs: its OK button, Enter in `enterIn`, its Cancel button,
// or the close box.
enum class Close { Ok, Enter, Cancel, CloseBox };
template <typename Dialog> void closeDialog(Dialog& dialog, Close how, QWidget* enterIn = nullptr) {
    switch (how) {
    case Close::Ok:
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        break;
    case Close::Enter:
        QTest::keyClick(enterIn ? enterIn : &dialog, Qt::Key_Return);
        break;
    case Close::Cancel:
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        break;
    case Close::CloseBox:
        dialog.close();
        break;
    }
}

// The notices that a handler told come up once it has ended, from the event loop: this lets them.
inline void showNotices() {
    QCoreApplication::processEvents();
}

// Lets an end of the program that was asked for outside an event loop run its course: the loop runs
// once and ends, as the program's own loop would.
inline void settleEnd() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Runs `answer` with the modal dialog that opens next, once its event loop runs.
inline void whenModalOpens(std::function<void(QWidget&)> answer, int delayMs = 0) {
    QTimer::singleShot(delayMs, [answer = std::move(answer)]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(*modal);
        else
            whenModalOpens(std::move(answer), 5);
    });
}

// A main window on a data folder of its own, with fake services.
struct WindowFixture {
    TempDir dir;
    TestClock clock;
    IsoMomentTexts texts;
    FakeBoxes boxes;
    FakeOpener opener;
    FakeTray tray;
    FakeHotkey hotkey;
    FakeWindowSystem windows;
    FakeIdleDesktop idleDesktop;
    std::unique_ptr<DataKeeper> keeper;
    std::unique_ptr<IdleMonitor> idle;
    std::unique_ptr<TMainOVForm> window;

    std::string folder() const { return dir / "orvanta"; }
    std::string dataFile() const { return dir / "orvanta/ov.data"; }
    std::string configFile() const { return dir / "orvanta/ovconf"; }

    // A main window on the fixture's data folder, before its start-up; `dataWrite` stands in for write(2)
    // in the data file's saves.
    TMainOVForm& make(WriteFn dataWrite = {}) {
        window.reset();
        keeper = std::make_unique<DataKeeper>(dir.path(), std::move(dataWrite));
        idle = std::make_unique<IdleMonitor>(idleDesktop, clock);
        window = std::make_unique<TMainOVForm>(
            MainServices{*keeper, clock, texts, boxes, opener, tray, hotkey, windows, *idle});
        return *window;
    }

    // Writes the files (nullptr: none) and runs the start-up.
    TMainOVForm& start(const char* data, const char* config = nullptr) {
        std::filesystem::create_directories(folder());
        if (data) writeFile(dataFile(), data);
        if (config) writeFile(configFile(), config);
        make().FormCreate();
        return *window;
    }
};

} // namespace orvanta::test
