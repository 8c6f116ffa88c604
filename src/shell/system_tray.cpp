#include "shell/system_tray.h"

#include "shell/activation_token.h"
#include "shell/pictures.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QSystemTrayIcon>

namespace orvanta {

bool statusNotifierHostRegistered() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

SystemTray::SystemTray(QObject* parent) : QObject(parent) {}

SystemTray::~SystemTray() = default;

void SystemTray::add(QMenu* menu, std::function<void()> show) {
    showHandler_ = std::move(show);
    // Qt makes the same choice, once, when the first tray icon is made.
    statusNotifierHost_ = statusNotifierHostRegistered();
    idle_ = idlePicture();
    loggingPicture_ = loggingPicture();
    icon_ = std::make_unique<QSystemTrayIcon>(idle_);
    icon_->setToolTip(QStringLiteral("Orvanta"));
    icon_->setContextMenu(menu);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // An XEmbed tray reports a double-click as Trigger followed by DoubleClick: act on one of them.
        const auto wanted = statusNotifierHost_ ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
        if (reason == wanted && showHandler_) showHandler_();
        // The token a panel hands over with a click (Qt keeps it in the environment) is for this click
        // only: whether the window used it or not, nothing the program opens later inherits it.
        qunsetenv(activationTokenVariable);
    });
    // Shown even when no tray exists yet: it appears by itself when one starts.
    icon_->show();
}

void SystemTray::remove() {
    if (!icon_) return;
    icon_->hide();
    icon_.reset();
}

void SystemTray::setLogging(bool logging) {
    logging_ = logging;
    refresh();
}

void SystemTray::refresh() {
    if (icon_) icon_->setIcon(logging_ ? loggingPicture_ : idle_);
}

bool SystemTray::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace orvanta
