#pragma once
// The user's idle time on Wayland: the compositor's idle notifications (ext_idle_notifier_v1, else KDE's
// org_kde_kwin_idle) for the first seat, on a connection of this source's own. The compositor tells when
// the seat has had no input for a threshold and again at its next input; the source answers from that.

#include "shell/idle_desktop.h"

#include <QSocketNotifier>

#include <chrono>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;

namespace orvanta {

class WaylandIdleTime : public IdleSource {
public:
    // None when no compositor answers in time or it offers no seat or neither protocol.
    static std::unique_ptr<WaylandIdleTime> open();
    ~WaylandIdleTime() override;
    WaylandIdleTime(const WaylandIdleTime&) = delete;
    WaylandIdleTime& operator=(const WaylandIdleTime&) = delete;

    // While a threshold is told, the source also holds a notification of a short pause, which tells nobody
    // but places the last input more closely for a lock or a sleep that comes before the threshold.
    static constexpr std::int64_t pauseMs = 10'000;

    // 0 until the seat has been idle for the pause (or the threshold); from then until its next input,
    // the time since its last input, placed the pause (or threshold) before the first news. None once the
    // connection broke.
    std::optional<std::int64_t> idleMs() override;
    bool notifies() const override { return true; }
    void notifyAfter(std::optional<std::int64_t> thresholdMs, std::function<void()> changed) override;

    // Which protocol the compositor is asked by: "ext_idle_notifier_v1" or "org_kde_kwin_idle".
    const char* protocol() const;

private:
    struct Notification;

    explicit WaylandIdleTime(wl_display* display);
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    bool bind();
    void readEvents();
    void flush();
    void broke();
    std::unique_ptr<Notification> notification(std::int64_t thresholdMs);
    void idled(Notification& n);
    void resumed(Notification& n);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    // The names of the globals wanted, as the registry announced them; 0 for none.
    std::uint32_t seatName_ = 0;
    std::uint32_t notifierName_ = 0;
    std::uint32_t kdeIdleName_ = 0;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    std::unique_ptr<QSocketNotifier> reader_;
    bool broken_ = false;
    // The notification of the threshold told; one made for an earlier threshold while the seat was idle,
    // kept until the seat's next input, which it tells.
    std::unique_ptr<Notification> current_;
    std::unique_ptr<Notification> lingering_;
    std::unique_ptr<Notification> pause_;
    bool toldIdle_ = false; // the threshold's news was told, and the next input will be
    std::optional<std::chrono::steady_clock::time_point> idleSince_;
    bool changedMeanwhile_ = false; // news heard in this round of events
    std::function<void()> changed_;
};

} // namespace orvanta
