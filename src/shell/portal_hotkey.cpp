/*
 * Binds one global shortcut through the desktop portal on the session bus and reports its presses.
 * registerKey makes a trigger text and starts a chain of asynchronous calls: the interface's
 * version, CreateSession, BindShortcuts, and ListShortcuts when the answer names no assigned key.
 * Answers arrive as Response signals, which request() pairs with their callbacks by object path.
 * closeSession raises generation_, and the callbacks compare the number they were made with, so
 * that a late answer cannot touch a newer registration. state_ decides which signals count.
 */
#include "shell/portal_hotkey.h"

#include "shell/activation_token.h"
#include "shell/x11_hotkey.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QTimer>

#include <X11/keysym.h>
#include <utility>

namespace orvanta {

// One shortcut as the portal passes it: its id and its properties (description, triggers).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the fields makes the D-Bus type (sa{sv}) that the portal expects, so it must stay
// the same here and in operator>>.
static QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

static const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

} // namespace orvanta

// Stands outside the namespace because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(orvanta::PortalShortcut)

namespace orvanta {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// A call's own answer (not the desktop's, which may wait for the user) comes at once or not at all.
constexpr int callTimeoutMs = 5000;
// But the first call may start the portal, which at the start of a desktop session can take a while.
constexpr int startTimeoutMs = 25000;

// The names of the key symbols that keysymOfVirtualKey gives, outside the runs of digits, letters,
// keypad digits and function keys.
struct SymbolName {
    std::uint32_t keysym;
    const char* name;
};
// The X11 names without their XK_ prefix. A key that is neither here nor in one of the runs gets
// no name, and registerKey then returns false for it.
constexpr SymbolName symbolNames[] = {
    {XK_BackSpace, "BackSpace"},
    {XK_Tab, "Tab"},
    {XK_Return, "Return"},
    {XK_Pause, "Pause"},
    {XK_Escape, "Escape"},
    {XK_space, "space"},
    {XK_Prior, "Prior"},
    {XK_Next, "Next"},
    {XK_End, "End"},
    {XK_Home, "Home"},
    {XK_Left, "Left"},
    {XK_Up, "Up"},
    {XK_Right, "Right"},
    {XK_Down, "Down"},
    {XK_Print, "Print"},
    {XK_Insert, "Insert"},
    {XK_Delete, "Delete"},
    {XK_KP_Multiply, "KP_Multiply"},
    {XK_KP_Add, "KP_Add"},
    {XK_KP_Subtract, "KP_Subtract"},
    {XK_KP_Decimal, "KP_Decimal"},
    {XK_KP_Divide, "KP_Divide"},
};

QString keysymName(std::uint32_t keysym) {
    // The keysyms of digits and small letters equal their character codes, so the number is the
    // text: XK_a is 0x61, "a".
    if ((keysym >= XK_0 && keysym <= XK_9) || (keysym >= XK_a && keysym <= XK_z))
        return QString(QChar(static_cast<char16_t>(keysym)));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return QStringLiteral("KP_%1").arg(keysym - XK_KP_0);
    // The function keys are numbered without a gap, so the distance from XK_F1 gives the name:
    // XK_F1 + 8 is "F9".
    if (keysym >= XK_F1 && keysym <= XK_F35) return QStringLiteral("F%1").arg(keysym - XK_F1 + 1);
    for (const SymbolName& symbol : symbolNames)
        if (symbol.keysym == keysym) return QString::fromLatin1(symbol.name);
    return {};
}

// A path may come as a D-Bus object path or as plain text. Both end as the same text here, so that
// they can be compared with session_.
QString pathText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// The id goes out with BindShortcuts, and shortcutActivated and takeAssigned look for the same one
// in what comes back.
const QString PortalHotkey::shortcutId = QStringLiteral("toggle-window");
const QString PortalHotkey::shortcutDescription = QStringLiteral("Show or hide Orvanta");

// Bit 1 is ALT, 2 CTRL, 4 SHIFT and 8 LOGO: shifts 6 with the F9 key gives "CTRL+SHIFT+F9". A bit
// beyond these, or a key without a name, gives an empty text, which registerKey takes as a
// combination it cannot ask for.
QString portalTrigger(std::int32_t shifts, std::int32_t key) {
    if (shifts & ~0xF) return {};
    const QString name = keysymName(keysymOfVirtualKey(key));
    if (name.isEmpty()) return {};
    QStringList parts;
    if (shifts & 2) parts << QStringLiteral("CTRL");
    if (shifts & 1) parts << QStringLiteral("ALT");
    if (shifts & 4) parts << QStringLiteral("SHIFT");
    if (shifts & 8) parts << QStringLiteral("LOGO");
    parts << name;
    return parts.join(QLatin1Char('+'));
}

PortalHotkey::PortalHotkey() {
    // QtDBus must know the stream operators before the first shortcut is sent or read. The list is
    // registered as a type of its own, since it is what the calls carry.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nothing to listen to; registerKey looks again and reports the
    // hotkey as not offered.
    if (!bus.isConnected()) return;
    // A slot that takes the message: a slot with the signal's own types is refused here.
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(shortcutActivated(QDBusMessage)));
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                SLOT(shortcutsChanged(QDBusMessage)));
    // A portal that comes (again) after it was found missing, or that started anew and so forgot the
    // session: the desktop is asked again.
    portalWatcher_ =
        new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(portalWatcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // In Asking the calls are already under way, and the first of them may be what started the
        // portal, so asking again would double them. Idle wants no hotkey, and Refused is an
        // answer that stands until the next registerKey.
        if (state_ == State::NotOffered || state_ == State::Bound) askAgain();
    });
}

PortalHotkey::~PortalHotkey() {
    closeSession();
}

bool PortalHotkey::registerKey(std::int32_t shifts, std::int32_t key) {
    const QString trigger = portalTrigger(shifts, key);
    // unregisterKey only marks the session for closing, so the same trigger given again before the
    // event loop runs finds it whole. Clearing closing_ also disarms the timer that waits to close
    // it.
    if (closing_ && !trigger.isEmpty() && trigger == trigger_ &&
        (state_ == State::Asking || state_ == State::Bound)) {
        closing_ = false; // the same combination again: the desktop is not asked twice
        return true;
    }
    closeSession();
    // Kept after the session is closed, because askAgain binds this trigger again without a new
    // registerKey.
    trigger_ = trigger;
    if (trigger.isEmpty()) return false;
    if (!QDBusConnection::sessionBus().isConnected()) {
        notOffered();
        return false;
    }
    // True means only that the asking has begun: the outcome comes later, through state_ and
    // changed().
    ask();
    return true;
}

void PortalHotkey::askAgain() {
    session_.clear(); // gone with the portal that made it
    // With session_ empty this sends no Close to a path that is gone; it makes earlier answers
    // stale and resets the state.
    closeSession();
    ask();
}

void PortalHotkey::ask() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    state_ = State::Asking;
    // The portal's interface is there only where a backend of the desktop implements it.
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, startTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (!current(generation)) return;
                const QDBusMessage reply = call->reply();
                // An error reply or a timeout leaves the value invalid, which toUInt() reads as 0,
                // so a missing portal and a missing interface both end in notOffered.
                const QVariant version =
                    reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                        ? reply.arguments().first().value<QDBusVariant>().variant()
                        : QVariant();
                if (version.toUInt() < 1)
                    notOffered();
                else
                    createSession();
            });
}

void PortalHotkey::unregisterKey() {
    if (state_ != State::Asking && state_ != State::Bound) return;
    closing_ = true;
    // The timer of 0 ms runs once control is back in the event loop, which leaves room for a
    // registerKey right after this call. The generation keeps it from closing a session begun
    // since.
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (closing_ && current(generation)) closeSession();
    });
}

void PortalHotkey::createSession() {
    const QString token = nextToken();
    request(QStringLiteral("CreateSession"), {QVariantMap{{QStringLiteral("session_handle_token"), token}}},
            [this, token, generation = generation_](std::uint32_t response, const QVariantMap& results) {
                // Worked out before the generation is checked, since a session made for a stale
                // registration still has to be closed by its path. When the answer names none, the
                // path follows from the token sent with the call.
                QString session = pathText(results.value(QStringLiteral("session_handle")));
                if (session.isEmpty()) session = objectPath("session", token);
                if (!current(generation)) {
                    if (response == 0) closeOnDesktop(session); // made for a registration given up meanwhile
                    return;
                }
                if (response != 0) {
                    notOffered();
                    return;
                }
                session_ = session;
                // A session proves that the portal is there, so the text of an earlier notOffered
                // no longer holds.
                unavailable_.clear();
                // A session the desktop ends (its settings, a restart of its backend) is made again.
                QDBusConnection::sessionBus().connect(portalService, session_,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Closed"), this, SLOT(sessionClosed()));
                bindShortcut();
            });
}

void PortalHotkey::bindShortcut() {
    // The trigger is a wish: the desktop may assign another, and takeAssigned stores the
    // description of what it chose.
    const PortalShortcut shortcut{shortcutId,
                                  {{QStringLiteral("description"), shortcutDescription},
                                   {QStringLiteral("preferred_trigger"), trigger_}}};
    // The desktop may ask the user first: the answer comes when it comes.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)),
             QVariant::fromValue(QList<PortalShortcut>{shortcut}), QString(), QVariantMap()},
            [this, generation = generation_](std::uint32_t response, const QVariantMap& results) {
                if (!current(generation)) return;
                // Also reached with the 2 that request() passes when the call itself failed, so a
                // timeout counts as a refusal too.
                if (response != 0) {
                    refused();
                    return;
                }
                // Set before changed(), so that whoever hears of it finds the new state.
                state_ = State::Bound;
                takeAssigned(results.value(QStringLiteral("shortcuts")));
                changed(false);
                if (!assigned_.isEmpty()) return;
                // Not in the answer: the desktop's list of the session's shortcuts may have it.
                request(QStringLiteral("ListShortcuts"),
                        {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()},
                        [this, generation](std::uint32_t listed, const QVariantMap& list) {
                            // The shortcut is bound already, so a failed listing costs only the
                            // description and the state stays Bound.
                            if (!current(generation) || listed != 0) return;
                            takeAssigned(list.value(QStringLiteral("shortcuts")));
                            if (!assigned_.isEmpty()) changed(false);
                        });
            });
}

// Calls a portal method and hands its later Response to `answer`, once. The last of `args` must be
// the options map, since the token that fixes the request's path is put into it. A failed call
// gives `answer` the response 2; the wait for the Response itself has no time limit, as the user
// may be deciding.
void PortalHotkey::request(const QString& method, QVariantList args, Answer answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = nextToken();
    QVariantMap options = args.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args.append(options);
    // Subscribed before the call: the answer may come before the call's own reply.
    const QString path = objectPath("request", token);
    bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                SLOT(requestAnswered(QDBusMessage)));
    requests_.insert(path, std::move(answer));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            const QDBusMessage reply = pending->reply();
            if (!requests_.contains(path)) return; // answered already
            QDBusConnection bus = QDBusConnection::sessionBus();
            const QString handle = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                       ? pathText(reply.arguments().first())
                                       : QString();
            if (reply.type() == QDBusMessage::ErrorMessage || handle.isEmpty()) {
                bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                               SLOT(requestAnswered(QDBusMessage)));
                // In the portal's codes 0 is success, 1 a cancel by the user and 2 any other end,
                // so callbacks need no separate way for failed calls.
                requests_.take(path)(2, {});
            } else if (handle != path) {
                // A portal that placed the request elsewhere than asked.
                bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                               SLOT(requestAnswered(QDBusMessage)));
                bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), this,
                            SLOT(requestAnswered(QDBusMessage)));
                // requestAnswered looks callbacks up by the path a signal carries, so the entry
                // has to move along with the subscription.
                requests_.insert(handle, requests_.take(path));
            }
        });
}

void PortalHotkey::requestAnswered(const QDBusMessage& message) {
    const QString path = message.path();
    if (!requests_.contains(path)) return;
    QDBusConnection::sessionBus().disconnect(portalService, path, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(requestAnswered(QDBusMessage)));
    // Taken out before it is called, because a callback may itself call request() and change the
    // table: CreateSession's answer goes on to bindShortcut.
    const Answer answer = requests_.take(path);
    const QVariantList args = message.arguments();
    // A Response without arguments counts as a failure, like a call that went wrong.
    const std::uint32_t response = args.size() >= 1 ? args.at(0).toUInt() : 2;
    const QVariantMap results = args.size() >= 2 ? qdbus_cast<QVariantMap>(args.at(1)) : QVariantMap();
    answer(response, results);
}

void PortalHotkey::sessionClosed() {
    // Reached when the desktop ends the session. The same trigger is then asked for anew, from the
    // version call on.
    if (state_ == State::Bound || state_ == State::Asking) askAgain();
}

void PortalHotkey::shortcutActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // The signal carries the session, the shortcut's id, a timestamp and options. The first two
    // are needed to tell whose press it is; the options are read only if they came.
    if (state_ != State::Bound || args.size() < 2) return;
    if (pathText(args.at(0)) != session_ || args.at(1).toString() != shortcutId) return;
    // A desktop may hand over an activation token with the press, so that the window may take the focus.
    const QVariantMap options = args.size() >= 4 ? qdbus_cast<QVariantMap>(args.at(3)) : QVariantMap();
    const std::string token = options.value(QStringLiteral("activation_token")).toString().toStdString();
    // The offer stays in scope until pressed() has returned, so it has to be made before that
    // call. A text that isActivationToken turns down is replaced by an empty one.
    const ActivationTokenOffer offer(isActivationToken(token) ? token : std::string());
    pressed();
}

void PortalHotkey::shortcutsChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (state_ != State::Bound || args.size() < 2 || pathText(args.at(0)) != session_) return;
    takeAssigned(args.at(1));
    changed(false);
}

// Leaves assigned_ alone when there is no list or our id is not in it. An entry without a
// trigger_description empties it, and after BindShortcuts that leads to the ListShortcuts call.
void PortalHotkey::takeAssigned(const QVariant& shortcuts) {
    if (!shortcuts.isValid()) return;
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(shortcuts))
        if (shortcut.id == shortcutId)
            assigned_ = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
}

QString PortalHotkey::objectPath(const char* kind, const QString& token) const {
    // The portal's rule: the caller's unique name without its ':', with '.' as '_'.
    QString sender = QDBusConnection::sessionBus().baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + sender +
           QLatin1Char('/') + token;
}

QString PortalHotkey::nextToken() {
    // The count goes on across sessions, so a new request does not get the path of an older one
    // whose answer may still come.
    return QStringLiteral("orvanta%1").arg(++tokens_);
}

// Resets what belongs to the session but leaves trigger_ for askAgain. requests_ stays filled on
// purpose: a late answer to CreateSession must still reach its callback, which closes the session
// it brings.
void PortalHotkey::closeSession() {
    ++generation_; // answers on their way belong to nothing now
    closing_ = false;
    if (!session_.isEmpty()) {
        // Unsubscribed before Close is sent, or a Closed signal that followed would reach
        // sessionClosed and could start the asking again.
        QDBusConnection::sessionBus().disconnect(portalService, session_,
                                                 QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Closed"), this, SLOT(sessionClosed()));
        closeOnDesktop(std::exchange(session_, QString()));
    }
    assigned_.clear();
    state_ = State::Idle;
}

void PortalHotkey::closeOnDesktop(const QString& session) {
    // Sent without waiting for a reply, so it also works from the destructor and for a session
    // that has ended already.
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        portalService, session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

void PortalHotkey::notOffered() {
    closeSession();
    // Set after closeSession, which leaves the state Idle. From NotOffered the portal's next
    // appearance on the bus starts a new attempt.
    state_ = State::NotOffered;
    unavailable_ =
        QStringLiteral("No global hotkey on this desktop: bind the command \"orvanta toggle-window\" "
                       "in its keyboard shortcut settings.");
    changed(false);
}

void PortalHotkey::refused() {
    closeSession();
    state_ = State::Refused;
    // The one place that passes true: it sets a refused binding apart from the other changes.
    changed(true);
}

} // namespace orvanta
