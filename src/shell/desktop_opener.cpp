/*
 * Finds the help page on disk, builds the web address and hands either to QDesktopServices,
 * ignoring its result.
 */
#include "shell/desktop_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace orvanta {

QUrl webPageUrl() {
    return QUrl(QStringLiteral("http://%1/Orvanta/search/?v=2.0").arg(QLatin1String(webHost)));
}

QString findHelpPage(const QString& executableFolder) {
    const QDir folder(executableFolder);
    // The order decides: the first candidate that is a file wins. With /usr/bin as the folder, the
    // second names /usr/share/orvanta/orvanta-help.html.
    for (const QString& candidate : {folder.filePath(QStringLiteral("orvanta-help.html")),
                                     folder.filePath(QStringLiteral("../share/orvanta/orvanta-help.html"))}) {
        const QFileInfo page(candidate);
        // A directory of that name does not count.
        if (page.isFile()) return page.absoluteFilePath();
    }
    return {};
}

void SystemOpener::openHelp() {
    const QString page = findHelpPage(QCoreApplication::applicationDirPath());
    if (!page.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void SystemOpener::openWebPage() {
    QDesktopServices::openUrl(webPageUrl());
}

} // namespace orvanta
