#pragma once
// Opening Orvanta's help page and web page with the desktop's default handlers.

#include <QString>
#include <QUrl>

namespace orvanta {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual void openHelp() = 0;    // fails silently when the page is missing
    virtual void openWebPage() = 0; // fails silently
};

// The host of Orvanta's web site.
inline constexpr const char* webHost = "www.orvanta.org";
QUrl webPageUrl();

// The help page: next to the executable (a build tree), else in the installed data folder. Never looked
// for in the current folder. Empty when there is none.
QString findHelpPage(const QString& executableFolder);

class SystemOpener : public DesktopOpener {
public:
    void openHelp() override;
    void openWebPage() override;
};

} // namespace orvanta
