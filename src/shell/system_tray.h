#pragma once
// The tray icon on the desktop's notification area: a StatusNotifierItem where a host exists, otherwise
// the XEmbed tray. Its tip is "Orvanta"; its picture shows whether a session runs.

#include "shell/tray_icon.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orvanta {

class SystemTray : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    // The user asks for the window with a double-click on an XEmbed tray, and with the primary action
    // (a single click) on a StatusNotifierItem host.
    void add(QMenu* menu, std::function<void()> show) override;
    void remove() override;
    void setLogging(bool logging) override;
    void refresh() override;
    bool available() const override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    QIcon idle_;
    QIcon loggingPicture_;
    std::function<void()> showHandler_;
    bool logging_ = false;
    bool statusNotifierHost_ = false;
};

// True when the session bus has a StatusNotifierItem host, which Qt then uses instead of the XEmbed tray.
bool statusNotifierHostRegistered();

} // namespace orvanta
