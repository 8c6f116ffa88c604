#pragma once
// The global hotkey on Wayland: a shortcut the desktop binds for the program through the desktop portal's
// global shortcuts (org.freedesktop.portal.GlobalShortcuts), on the session bus. The desktop chooses
// the keys in the end and may ask the user first, so the binding is asked for and its answer arrives
// later; nothing here waits for it.

#include "shell/global_hotkey.h"

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class QDBusServiceWatcher;

namespace orvanta {

// The combination of `shifts` (1 Alt, 2 Ctrl, 4 Shift, 8 Super) and the virtual-key code `key` in the
// trigger form of the desktop's shortcuts, e.g. "ALT+SHIFT+t"; empty for other modifier bits and for a
// key without a key symbol.
QString portalTrigger(std::int32_t shifts, std::int32_t key);

class PortalHotkey : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    PortalHotkey();
    ~PortalHotkey() override;

    // Asks the desktop to bind the shortcut: true when asked, false at once for a combination without a
    // trigger form or without a session bus. A portal that turns out to be missing makes unavailable()
    // tell the way around it; a binding the desktop refuses is told to the change handler.
    bool registerKey(std::int32_t shifts, std::int32_t key) override;
    // The desktop's session ends once the current event has been handled, unless the same combination is
    // asked for again in it (the settings dialog confirmed without a change to the hotkey).
    void unregisterKey() override;
    QString assigned() const override { return assigned_; }
    QString unavailable() const override { return unavailable_; }

    // The shortcut's id and description as the desktop shows them.
    static const QString shortcutId;
    static const QString shortcutDescription;

private slots:
    void requestAnswered(const QDBusMessage& message);
    void shortcutActivated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);
    void sessionClosed();

private:
    enum class State { Idle, Asking, Bound, Refused, NotOffered };
    using Answer = std::function<void(std::uint32_t response, const QVariantMap& results)>;

    void ask();      // the portal, then its session and the binding, for trigger_
    void askAgain(); // the same, the session being gone on the desktop
    void createSession();
    void bindShortcut();
    // Calls METHOD of the portal's global shortcuts with ARGS, the last of which are its options; the
    // answer comes through the request's Response signal, or as response 2 when the call fails.
    void request(const QString& method, QVariantList args, Answer answer);
    QString objectPath(const char* kind, const QString& token) const;
    QString nextToken();
    void closeSession();
    static void closeOnDesktop(const QString& session);
    void notOffered();
    void refused();
    void takeAssigned(const QVariant& shortcuts);
    bool current(std::uint64_t generation) const { return generation == generation_; }

    State state_ = State::Idle;
    QString trigger_;
    QString session_;
    QString assigned_;
    QString unavailable_;
    bool closing_ = false;
    std::uint64_t generation_ = 0; // each registration's own: answers to an earlier one are dropped
    std::uint32_t tokens_ = 0;
    QHash<QString, Answer> requests_; // the requests that wait for their Response, by object path
    QDBusServiceWatcher* portalWatcher_ = nullptr;
};

} // namespace orvanta
