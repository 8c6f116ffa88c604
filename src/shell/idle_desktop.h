#pragma once
// What the desktop tells about the user being away: how long since their last input, a locked screen,
// and the machine going to sleep and waking.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// One way to read the user's idle time. Most are read when the time is due; one that notifies tells
// when the user has had no input for a threshold and again at their next input, and is read then.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Milliseconds since the user's last input; none when the source does not answer. A source that
    // notifies answers 0 until the user has been idle for the threshold.
    virtual std::optional<std::int64_t> idleMs() = 0;

    // Whether the source notifies, rather than being read on a timer.
    virtual bool notifies() const { return false; }
    // For a source that notifies: from now on, `changed` is called (from the event loop) once the user has
    // had no input for `thresholdMs`, and again at their first input after it. None ends the notifying and
    // gives back what the desktop holds for it.
    virtual void notifyAfter(std::optional<std::int64_t> /*thresholdMs*/, std::function<void()> /*changed*/) {
    }
};

class IdleDesktop : public QObject {
    Q_OBJECT
public:
    // The first source of idle time that answers; none, with the reason in one line in `why`.
    virtual std::unique_ptr<IdleSource> openSource(QString& why) = 0;
    // Whether news of locks and sleeps is wanted (while a session runs).
    virtual void listen(bool on) = 0;

signals:
    void lockChanged(bool locked);
    void sleepChanged(bool asleep); // true as the machine goes to sleep, false once it woke
};

// The desktop this program runs on: as a Wayland client, the compositor's idle notifications; the X
// server's screen-saver extension on X11 (not under XWayland, where it sees only the input to X11
// windows); else GNOME's idle monitor or the freedesktop screen saver on the session bus. Locks come from
// the screen savers on the session bus and from logind's LockedHint, sleeps from logind's PrepareForSleep
// on the system bus. Nothing of these is reached before the first call.
class SystemIdleDesktop : public IdleDesktop {
    Q_OBJECT
public:
    std::unique_ptr<IdleSource> openSource(QString& why) override;
    void listen(bool on) override;

private slots:
    void screenSaverActive(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&);
    void prepareForSleep(bool start);

private:
    // logind's object of this login session; empty when there is none.
    QString loginSessionPath();

    bool listening_ = false;
    QString sessionPath_;
};

} // namespace orvanta
