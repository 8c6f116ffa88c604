// Orvanta: a tray time logger. The entry runs the start-up, the event loop and the shutdown.

#include "Orvanta_main.h"
#include "SHFolder.h"
#include "desktop_opener.h"
#include "end_signals.h"
#include "form_style.h"
#include "locale_texts.h"
#include "message_boxes.h"
#include "pictures.h"
#include "single_instance.h"
#include "system_tray.h"
#include "x11_hotkey.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

namespace {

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

int main(int argc, char* argv[]) {
    using namespace orvanta;
    holdEndSignals(); // an end signal during start-up still ends the program in order
    // One running copy per data folder: a second start asks the first to show its window and ends,
    // before it opens any window or touches any file.
    const std::string dataHome = getSpecialFolder();
    InstanceLock instance;
    if (!instance.claim(dataFolderPath(dataHome))) {
        askFirstCopyToShow(instance.socketPath());
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setWindowIcon(idlePicture());
    QApplication::setQuitOnLastWindowClosed(false); // closing the window only hides it
    QApplication::setFont(formFont());                // one face for every box and dialog

    SystemClock clock;
    LocaleMomentTexts texts;
    QtMessageBoxes boxes;
    SystemOpener opener;
    SystemTray tray;
    X11Hotkey hotkey;
    TMainOVForm MainOVForm({dataHome, clock, texts, boxes, opener, tray, hotkey});
    boxes.setMainWindow(&MainOVForm);

    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &app, [&] { MainOVForm.endProgram(EndRequest::Signal); });
    QuitRequests quitRequests(MainOVForm);
    app.installEventFilter(&quitRequests);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { MainOVForm.commitData(); },
                     Qt::DirectConnection);
    InstanceServer instanceServer(instance.socketPath());
    QObject::connect(&instanceServer, &InstanceServer::showRequested, &MainOVForm, &TMainOVForm::showInFront);

    MainOVForm.FormCreate();
    // An end that came during start-up (while a box was open) still goes through the event loop once,
    // which leaves Qt ready to show the boxes of the shutdown.
    if (MainOVForm.ending()) QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    MainOVForm.hide();
    MainOVForm.FormDestroy();
    return 0;
}
