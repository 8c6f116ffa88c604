#pragma once
// The tray icon as the main window sees it: one picture for idle, one while a session runs.

namespace orvanta {

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void setLogging(bool logging) = 0; // switches the picture
    virtual void refresh() = 0;                // shows the current picture and tip once more
    virtual bool available() const = 0;        // a notification area shows the icon
};

// For a program without a tray icon, and for tests.
class NoTrayIcon : public TrayIcon {
public:
    void setLogging(bool) override {}
    void refresh() override {}
    bool available() const override { return false; }
};

} // namespace orvanta
