// Orvanta: a tray time logger. The entry runs the start-up, the event loop and the shutdown.

#include "SHFolder.h"
#include "end_signals.h"
#include "error_box.h"
#include "project_file.h"

#include <QApplication>

#include <exception>
#include <optional>

int main(int argc, char* argv[]) {
    using namespace orvanta;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // An end signal closes any open box and ends the event loop, or keeps it from starting.
    bool ending = false;
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &app, [&ending] {
        ending = true;
        QCoreApplication::exit(0);
    });

    FileNames names;
    Projects projects;
    std::optional<ProjectFile> dataFile;
    try {
        setupDataFolder(names, getSpecialFolder());
        dataFile.emplace(names.dataFile);
        dataFile->load(projects);
    } catch (const std::exception& e) {
        reportError(e.what());
    }

    if (!ending) QApplication::exec();

    // A data file is written only once its folder was found.
    if (dataFile) {
        try {
            dataFile->save(projects);
        } catch (const std::exception& e) {
            reportError(e.what(), ErrorOutput::StandardError);
        }
    }
    return 0;
}
