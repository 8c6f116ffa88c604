#pragma once
// The tray icon as the main window sees it: added at start-up with the tray menu, one picture for idle
// and one while a session runs, removed at the end.

#include <functional>

class QMenu;

namespace orvanta {

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Adds the icon; `menu` opens on the right button; `show` runs when the user asks for the window.
    virtual void add(QMenu* menu, std::function<void()> show) = 0;
    virtual void remove() = 0;
    virtual void setLogging(bool logging) = 0; // switches the picture
    virtual void refresh() = 0;                // shows the current picture and tip once more
    virtual bool available() const = 0;        // a notification area shows the icon
};

} // namespace orvanta
