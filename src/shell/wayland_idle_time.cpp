#include "shell/wayland_idle_time.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

#include <QObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <utility>
#include <wayland-client.h>

namespace orvanta {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A compositor that does not answer within this time is taken as absent.
constexpr int answerTimeoutMs = 500;

// Sends what is buffered and waits for the compositor to have handled it, dispatching the events that come
// meanwhile, for at most `timeoutMs`; whether it answered.
bool roundtrip(wl_display* display, int timeoutMs) {
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* callback = wl_display_sync(display);
    if (!callback) return false;
    bool done = false;
    wl_callback_add_listener(callback, &listener, &done);
    const steady_clock::time_point deadline = steady_clock::now() + milliseconds(timeoutMs);
    bool ok = true;
    while (ok && !done) {
        if (wl_display_prepare_read(display) != 0) {
            ok = wl_display_dispatch_pending(display) >= 0;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            ok = ready < 0 && errno == EINTR;
            continue;
        }
        ok = wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
    }
    wl_callback_destroy(callback);
    return ok && done;
}

} // namespace

// One idle notification of the compositor's, for one threshold.
struct WaylandIdleTime::Notification {
    Notification(WaylandIdleTime& owner, std::int64_t thresholdMs) : owner(owner), thresholdMs(thresholdMs) {}
    ~Notification() {
        if (ext) ext_idle_notification_v1_destroy(ext);
        if (kde) org_kde_kwin_idle_timeout_release(kde);
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    static void onIdled(void* data, ext_idle_notification_v1*) {
        auto* n = static_cast<Notification*>(data);
        n->owner.idled(*n);
    }
    static void onResumed(void* data, ext_idle_notification_v1*) {
        auto* n = static_cast<Notification*>(data);
        n->owner.resumed(*n);
    }
    static void onIdle(void* data, org_kde_kwin_idle_timeout*) {
        auto* n = static_cast<Notification*>(data);
        n->owner.idled(*n);
    }
    static void onKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
        auto* n = static_cast<Notification*>(data);
        n->owner.resumed(*n);
    }

    WaylandIdleTime& owner;
    std::int64_t thresholdMs;
    ext_idle_notification_v1* ext = nullptr;
    org_kde_kwin_idle_timeout* kde = nullptr;
    bool idle = false;
};

WaylandIdleTime::WaylandIdleTime(wl_display* display) : display_(display) {}

std::unique_ptr<WaylandIdleTime> WaylandIdleTime::open() {
    // A connection of its own: Qt's is not to be had. WAYLAND_DISPLAY names the compositor Qt reached.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<WaylandIdleTime> source(new WaylandIdleTime(display));
    if (!source->bind()) return nullptr;
    source->reader_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    WaylandIdleTime* self = source.get();
    QObject::connect(source->reader_.get(), &QSocketNotifier::activated, source->reader_.get(),
                     [self] { self->readEvents(); });
    return source;
}

void WaylandIdleTime::global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                             std::uint32_t) {
    auto* self = static_cast<WaylandIdleTime*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        if (self->seatName_ == 0) self->seatName_ = name; // the first seat
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
        self->notifierName_ = name;
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
        self->kdeIdleName_ = name;
    }
}

bool WaylandIdleTime::bind() {
    static const wl_registry_listener listener{&WaylandIdleTime::global,
                                               [](void*, wl_registry*, std::uint32_t) {}};
    registry_ = wl_display_get_registry(display_);
    if (!registry_) return false;
    wl_registry_add_listener(registry_, &listener, this);
    if (!roundtrip(display_, answerTimeoutMs)) return false;
    if (seatName_ == 0 || (notifierName_ == 0 && kdeIdleName_ == 0)) return false;
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, seatName_, &wl_seat_interface, 1));
    if (notifierName_ != 0)
        notifier_ = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry_, notifierName_, &ext_idle_notifier_v1_interface, 1));
    else
        kdeIdle_ = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(registry_, kdeIdleName_, &org_kde_kwin_idle_interface, 1));
    // The binds reached the compositor and it took them.
    return roundtrip(display_, answerTimeoutMs);
}

WaylandIdleTime::~WaylandIdleTime() {
    reader_.reset();
    current_.reset();
    lingering_.reset();
    pause_.reset();
    if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
    if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (!broken_) wl_display_flush(display_);
    wl_display_disconnect(display_);
}

const char* WaylandIdleTime::protocol() const {
    return notifier_ ? ext_idle_notifier_v1_interface.name : org_kde_kwin_idle_interface.name;
}

std::optional<std::int64_t> WaylandIdleTime::idleMs() {
    if (broken_) return std::nullopt;
    if (!idleSince_) return 0;
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - *idleSince_).count();
}

void WaylandIdleTime::notifyAfter(std::optional<std::int64_t> thresholdMs, std::function<void()> changed) {
    changed_ = std::move(changed);
    if (broken_) return;
    if (!thresholdMs) {
        current_.reset();
        lingering_.reset();
        pause_.reset();
        idleSince_.reset();
        toldIdle_ = false;
    } else {
        if (!pause_ && *thresholdMs > pauseMs) pause_ = notification(pauseMs);
        if (current_ && current_->thresholdMs == *thresholdMs) return;
        // A notification made anew counts from now: while the seat is idle, the one it went idle by stays
        // until it tells of the next input.
        if (current_ && current_->idle) lingering_ = std::move(current_);
        current_ = notification(*thresholdMs);
    }
    flush();
}

std::unique_ptr<WaylandIdleTime::Notification> WaylandIdleTime::notification(std::int64_t thresholdMs) {
    static const ext_idle_notification_v1_listener extListener{&Notification::onIdled,
                                                               &Notification::onResumed};
    static const org_kde_kwin_idle_timeout_listener kdeListener{&Notification::onIdle,
                                                                &Notification::onKdeResumed};
    auto n = std::make_unique<Notification>(*this, thresholdMs);
    const auto ms = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(thresholdMs, 1, std::numeric_limits<std::uint32_t>::max()));
    if (notifier_) {
        n->ext = ext_idle_notifier_v1_get_idle_notification(notifier_, ms, seat_);
        if (n->ext) ext_idle_notification_v1_add_listener(n->ext, &extListener, n.get());
    } else {
        n->kde = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, ms);
        if (n->kde) org_kde_kwin_idle_timeout_add_listener(n->kde, &kdeListener, n.get());
    }
    return n;
}

void WaylandIdleTime::idled(Notification& n) {
    if (n.idle) return;
    n.idle = true;
    // The first news of the seat going idle places the last input; a later one (of the threshold after
    // the pause, or of another threshold) knows no better.
    if (!idleSince_) idleSince_ = steady_clock::now() - milliseconds(n.thresholdMs);
    // The pause tells nobody: only a threshold reached is news to whoever asked.
    if (&n != pause_.get() && !toldIdle_) {
        toldIdle_ = true;
        changedMeanwhile_ = true;
    }
}

void WaylandIdleTime::resumed(Notification& n) {
    n.idle = false;
    if (std::exchange(toldIdle_, false)) changedMeanwhile_ = true;
    idleSince_.reset();
}

void WaylandIdleTime::readEvents() {
    if (broken_) return;
    // The events already queued first, then those the socket holds now (it is readable).
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return broke();
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return broke();
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) return broke();
    if (lingering_ && !lingering_->idle) {
        lingering_.reset();
        flush();
    }
    // Told once the events are handled, so that whoever is told may make or end notifications.
    if (std::exchange(changedMeanwhile_, false) && changed_) {
        const std::function<void()> tell = changed_;
        tell();
    }
}

void WaylandIdleTime::flush() {
    // A full socket (EAGAIN) keeps the rest for the next flush; the requests here are few and small.
    if (!broken_ && wl_display_flush(display_) < 0 && errno != EAGAIN) broke();
}

void WaylandIdleTime::broke() {
    // The connection is of no more use: nothing more is read from it, and the source no longer answers.
    broken_ = true;
    if (reader_) reader_->setEnabled(false);
    idleSince_.reset();
}

} // namespace orvanta
