// Orvanta: a tray time logger. The entry runs the start-up, the event loop and the shutdown.

#include "Orvanta_main.h"
#include "SHFolder.h"
#include "desktop_opener.h"
#include "end_signals.h"
#include "locale_texts.h"
#include "message_boxes.h"
#include "pictures.h"
#include "tray_icon.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    using namespace orvanta;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setWindowIcon(idlePicture());
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    LocaleMomentTexts texts;
    QtMessageBoxes boxes;
    SystemOpener opener;
    NoTrayIcon tray;
    TMainOVForm MainOVForm({getSpecialFolder(), clock, texts, boxes, opener, tray});

    // An end signal closes any open box and ends the event loop, or keeps it from starting.
    bool ending = false;
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &app, [&] {
        ending = true;
        MainOVForm.setErrorsToStandardError(true);
        QCoreApplication::exit(0);
    });

    MainOVForm.FormCreate();
    if (!ending) QApplication::exec();
    MainOVForm.FormDestroy();
    return 0;
}
