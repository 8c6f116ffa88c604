// The program itself, with its windows: the start-up, the event loop and the shutdown. A module of its
// own, loaded by the entry (main.cpp) only when the program is started.

#include "app/program.h"

#include "forms/Orvanta_main.h"
#include "forms/form_style.h"
#include "forms/message_boxes.h"
#include "forms/remote_commands.h"
#include "shell/SHFolder.h"
#include "shell/data_keeper.h"
#include "shell/dbus_service.h"
#include "shell/desktop_opener.h"
#include "shell/desktop_parts.h"
#include "shell/end_signals.h"
#include "shell/idle_desktop.h"
#include "shell/idle_monitor.h"
#include "shell/locale_texts.h"
#include "shell/pictures.h"
#include "shell/startup_notice.h"
#include "shell/system_tray.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

// How long a second start waits for the first copy's answer.
constexpr int handOverTimeoutMs = 5000;
// When the main window has long been drawn.
constexpr int startUpSettledMs = 2000;

// The session manager ends a program with a quit request, which Qt would first turn into close
// requests that the main window refuses. Here it becomes the program's one way out.
class QuitRequests : public QObject {
public:
    explicit QuitRequests(orvanta::TMainOVForm& window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        window_.endProgram(orvanta::EndRequest::SessionManager);
        return true;
    }

private:
    orvanta::TMainOVForm& window_;
};

} // namespace

int orvantaProgram(int argc, char* argv[]) {
    using namespace orvanta;
    holdEndSignals(); // an end signal during start-up still ends the program in order
    // One running copy per data folder: a second start asks the first to show its window and ends,
    // before it opens any window or reads or writes either file; it takes over only when the first
    // copy ended meanwhile. An end signal ends its wait at once.
    StartupNotice startupNotice; // what a launcher handed over, before anything takes it
    DataKeeper keeper(getSpecialFolder());
    if (!keeper.claim()) {
        const int interrupt = openHeldEndSignalsFd();
        const HandOver handOver = keeper.handOver(handOverTimeoutMs, interrupt);
        if (interrupt >= 0) ::close(interrupt);
        if (handOver == HandOver::Unreachable) {
            std::fputs(keeper.unreachable().c_str(), stderr);
            startupNotice.endBeforeApplication();
            return 1;
        }
        if (handOver != HandOver::Claimed) { // shown, or ended by a signal
            startupNotice.endBeforeApplication();
            return 0;
        }
    }

    PlatformChoice platform(argc, argv);
    QApplication app(argc, argv);
    platform.release();
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // The desktop entry's name: how Wayland desktops match the window to its icon and name (its app_id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // closing the window only hides it
    QApplication::setFont(formFont());              // one face for every box and dialog

    SystemClock clock;
    LocaleMomentTexts texts;
    QtMessageBoxes boxes;
    SystemOpener opener;
    SystemTray tray;
    const DesktopParts parts = desktopParts();
    SystemIdleDesktop desktop;
    IdleMonitor idle(desktop, clock);
    TMainOVForm MainOVForm({keeper, clock, texts, boxes, opener, tray, *parts.hotkey, *parts.windows, idle});
    boxes.setMainWindow(&MainOVForm);

    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &app,
                     [&] { MainOVForm.endProgram(EndRequest::Signal); });
    QuitRequests quitRequests(MainOVForm);
    app.installEventFilter(&quitRequests);
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { MainOVForm.commitData(); },
        Qt::DirectConnection);
    keeper.listen();
    // Commands from outside: through the socket, and on the session bus when there is one. They are there
    // from the start-up on, so that a box of the start-up (the hotkey that cannot be had) holds up none of
    // those that read and no quit; the others are answered as by a copy that is starting until the
    // start-up is over (see RemoteCommands).
    RemoteCommands commands(MainOVForm);
    DBusService bus(commands);
    keeper.setCommands(&commands);
    QObject::connect(&commands, &RemoteCommands::statusChanged, &app, [&](const ProgramStatus& status) {
        keeper.statusChanged(status);
        bus.statusChanged(status);
    });
    // The bus is reached in the first event loop that runs: a box's of the start-up, or else the program's
    // own, once the window is shown.
    QTimer::singleShot(0, &app, [&] {
        if (!MainOVForm.ending() && bus.publish()) commands.announce();
    });

    MainOVForm.FormCreate();
    startupNotice.startUpOver(MainOVForm.isVisible()); // hidden: waiting in the tray
    // The icon of the program's other windows; like the main window's, set once that window is shown.
    QApplication::setWindowIcon(idlePicture());
    // An end that came during start-up (while a box was open) still goes through the event loop once,
    // which leaves Qt ready to show the boxes of the shutdown.
    if (MainOVForm.ending()) QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    // What start-up and the first frames took and gave back is returned to the system: a program that idles
    // for hours keeps only what it holds.
    QTimer::singleShot(startUpSettledMs, &app, [] { ::malloc_trim(0); });
    QApplication::exec();
    MainOVForm.hide();
    MainOVForm.FormDestroy();
    keeper.setCommands(nullptr);
    bus.flush(); // the last status and every answer leave before the connection goes
    return 0;
}
