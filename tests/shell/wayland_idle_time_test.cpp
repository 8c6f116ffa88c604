// The idle time on Wayland against a stand-in compositor: a Wayland server of the test's own, on a thread
// of its own and a socket in a folder of the test's, offering a seat and either protocol of idle
// notifications. The test sends the news (idled, resumed) that a compositor would, sees which notifications
// the source holds, and drops the connection.

#include "ext-idle-notify-v1-server-protocol.h"
#include "idle-server-protocol.h"
#include "shell/wayland_idle_time.h"
#include "support/event_loop.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

namespace orvanta {
namespace {

using test::application;
using test::waitFor;

constexpr const char* ext = "ext_idle_notifier_v1";
constexpr const char* kde = "org_kde_kwin_idle";

// A listening socket at `path`; -1 when none could be made.
int listeningSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    path.copy(address.sun_path, path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the stand-in offers.
struct Offer {
    bool seat = true;
    bool ext = false;
    bool kde = false;
};

class StandIn {
public:
    // One idle notification a client holds.
    struct Held {
        std::string protocol;
        std::uint32_t timeoutMs;
        friend bool operator==(const Held&, const Held&) = default;
        friend void PrintTo(const Held& h, std::ostream* out) { *out << h.protocol << " " << h.timeoutMs; }
    };

    StandIn(const test::TempDir& folder, Offer offer) : path_(folder / "wayland-stand-in") {
        display_ = wl_display_create();
        const int socket = listeningSocket(path_);
        if (socket < 0 || wl_display_add_socket_fd(display_, socket) != 0) error_ = "no socket at " + path_;
        if (offer.seat) wl_global_create(display_, &wl_seat_interface, 1, this, bindSeat);
        if (offer.ext) wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, bindExt);
        if (offer.kde) wl_global_create(display_, &org_kde_kwin_idle_interface, 1, this, bindKde);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        waking_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE,
                                       runTasks, this);
        thread_ = std::thread([this] {
            while (!stop_) {
                wl_display_flush_clients(display_);
                wl_event_loop_dispatch(wl_display_get_event_loop(display_), -1);
            }
        });
    }
    ~StandIn() {
        run([this] { stop_ = true; });
        thread_.join();
        wl_event_source_remove(waking_);
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        ::close(wake_);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    // The notifications held now, oldest first.
    std::vector<Held> held() {
        std::vector<Held> all;
        run([&] {
            for (const Note& note : notes_) all.push_back({note.ext ? ext : kde, note.timeoutMs});
        });
        return all;
    }
    // How many notifications were ever made.
    int made() {
        int count = 0;
        run([&] { count = made_; });
        return count;
    }
    // The seat has been idle for the notification of `timeoutMs` (each held one when none).
    void idled(std::optional<std::uint32_t> timeoutMs = std::nullopt) { tell(timeoutMs, true); }
    // Input on the seat: each held notification that is idle is resumed.
    void resumed() { tell(std::nullopt, false); }
    // Ends the connection of every client.
    void dropClients() {
        run([&] { wl_display_destroy_clients(display_); });
    }

private:
    struct Note {
        wl_resource* resource;
        std::uint32_t timeoutMs;
        bool ext;
        bool idle = false;
    };

    // Runs `task` on the stand-in's thread and waits for it.
    void run(std::function<void()> task) {
        std::promise<void> done;
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back([&] {
                task();
                done.set_value();
            });
        }
        const std::uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) != sizeof one) ADD_FAILURE() << "the stand-in cannot be woken";
        done.get_future().wait();
    }
    static int runTasks(int fd, std::uint32_t, void* data) {
        auto* self = static_cast<StandIn*>(data);
        std::uint64_t count = 0;
        if (::read(fd, &count, sizeof count) < 0) return 0;
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(self->mutex_);
            tasks.swap(self->tasks_);
        }
        for (auto& task : tasks) task();
        return 0;
    }
    void tell(std::optional<std::uint32_t> timeoutMs, bool idle) {
        run([&] {
            for (Note& note : notes_) {
                if ((timeoutMs && note.timeoutMs != *timeoutMs) || note.idle == idle) continue;
                note.idle = idle;
                if (note.ext && idle) ext_idle_notification_v1_send_idled(note.resource);
                if (note.ext && !idle) ext_idle_notification_v1_send_resumed(note.resource);
                if (!note.ext && idle) org_kde_kwin_idle_timeout_send_idle(note.resource);
                if (!note.ext && !idle) org_kde_kwin_idle_timeout_send_resumed(note.resource);
            }
        });
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // A notification made: held until the client destroys it.
    void hold(wl_client* client, const wl_interface* interface, const void* implementation, std::uint32_t id,
              std::uint32_t timeoutMs) {
        wl_resource* resource = wl_resource_create(client, interface, 1, id);
        notes_.push_back(Note{resource, timeoutMs, interface == &ext_idle_notification_v1_interface});
        ++made_;
        wl_resource_set_implementation(resource, implementation, this, [](wl_resource* gone) {
            auto* self = static_cast<StandIn*>(wl_resource_get_user_data(gone));
            self->notes_.remove_if([gone](const Note& n) { return n.resource == gone; });
        });
    }

    static void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
        // The source asks nothing of the seat itself.
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, nullptr, nullptr, nullptr);
    }
    static void bindExt(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
        static const struct ext_idle_notifier_v1_interface notifier {
            &destroy,
                [](wl_client* c, wl_resource* r, std::uint32_t made, std::uint32_t timeout, wl_resource*) {
                    static const struct ext_idle_notification_v1_interface notification { &destroy };
                    static_cast<StandIn*>(wl_resource_get_user_data(r))
                        ->hold(c, &ext_idle_notification_v1_interface, &notification, made, timeout);
                }
        };
        wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
        wl_resource_set_implementation(resource, &notifier, data, nullptr);
    }
    static void bindKde(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
        static const struct org_kde_kwin_idle_interface idle {
            [](wl_client* c, wl_resource* r, std::uint32_t made, wl_resource*, std::uint32_t timeout) {
                static const struct org_kde_kwin_idle_timeout_interface notification {
                    &destroy, [](wl_client*, wl_resource*) {}
                };
                static_cast<StandIn*>(wl_resource_get_user_data(r))
                    ->hold(c, &org_kde_kwin_idle_timeout_interface, &notification, made, timeout);
            }
        };
        wl_resource* resource = wl_resource_create(client, &org_kde_kwin_idle_interface, 1, id);
        wl_resource_set_implementation(resource, &idle, data, nullptr);
    }

    std::string path_;
    std::string error_;
    wl_display* display_ = nullptr;
    int wake_ = -1;
    wl_event_source* waking_ = nullptr;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::list<Note> notes_; // of the stand-in's thread
    int made_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class WaylandIdleTimeTest : public ::testing::Test {
protected:
    WaylandIdleTimeTest() { application(); }
    // The source on the stand-in offering `offer`.
    std::unique_ptr<WaylandIdleTime> open(Offer offer) {
        standIn_ = std::make_unique<StandIn>(folder_, offer);
        EXPECT_EQ(standIn_->error(), "");
        display_.emplace("WAYLAND_DISPLAY", standIn_->path().c_str());
        return WaylandIdleTime::open();
    }
    StandIn& standIn() { return *standIn_; }
    // Whether the stand-in comes to hold `expected` (the requests sent reach it in their time).
    ::testing::AssertionResult holds(const std::vector<StandIn::Held>& expected) {
        if (waitFor([&] { return standIn_->held() == expected; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the stand-in holds " << ::testing::PrintToString(standIn_->held()) << ", expected "
               << ::testing::PrintToString(expected);
    }
    // Told once per call of the source's `changed`.
    std::function<void()> counter() {
        return [this] { ++told_; };
    }
    int told() const { return told_; }
    // Processes events until the source has told `n` times in all.
    bool toldTimes(int n) {
        return waitFor([&] { return told_ >= n; }) && told_ == n;
    }

private:
    test::TempDir folder_;
    std::unique_ptr<StandIn> standIn_;
    std::optional<test::ScopedEnv> display_;
    int told_ = 0;
};

struct OfferCase {
    const char* name;
    Offer offer;
    const char* protocol; // none when the source does not open
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.name;
}

class OfferTest : public WaylandIdleTimeTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(OfferTest, TheSourceOpensOnASeatWithEitherProtocolTheStagingOneFirst) {
    std::unique_ptr<WaylandIdleTime> source = open(GetParam().offer);
    if (!GetParam().protocol) {
        EXPECT_EQ(source, nullptr);
        return;
    }
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->protocol(), GetParam().protocol);
    EXPECT_TRUE(source->notifies());
    EXPECT_EQ(source->idleMs(), 0);
    EXPECT_EQ(standIn().held(), std::vector<StandIn::Held>{})
        << "nothing is asked before a threshold is told";
    source->notifyAfter(90'000, counter());
    EXPECT_TRUE(holds({{GetParam().protocol, WaylandIdleTime::pauseMs}, {GetParam().protocol, 90'000}}));
}

INSTANTIATE_TEST_SUITE_P(Compositors, OfferTest,
                         ::testing::Values(OfferCase{"Staging", {true, true, false}, ext},
                                           OfferCase{"Kde", {true, false, true}, kde},
                                           OfferCase{"Both", {true, true, true}, ext},
                                           OfferCase{"Neither", {true, false, false}, nullptr},
                                           OfferCase{"NoSeat", {false, true, true}, nullptr}),
                         [](const ::testing::TestParamInfo<OfferCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WaylandIdleTimeTest, NoSourceWhereNoCompositorAnswers) {
    const test::TempDir folder;
    {
        const test::ScopedEnv display("WAYLAND_DISPLAY", (folder / "absent").c_str());
        EXPECT_EQ(WaylandIdleTime::open(), nullptr);
    }
    // A socket that takes the connection and never answers.
    const int silent = listeningSocket(folder / "silent");
    ASSERT_GE(silent, 0);
    const test::ScopedEnv display("WAYLAND_DISPLAY", (folder / "silent").c_str());
    EXPECT_EQ(WaylandIdleTime::open(), nullptr);
    ::close(silent);
}

class NewsTest : public WaylandIdleTimeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewsTest, IdleFromTheThresholdBeforeTheIdledNewsUntilTheNextInput) {
    std::unique_ptr<WaylandIdleTime> source = open({true, GetParam(), !GetParam()});
    ASSERT_NE(source, nullptr);
    source->notifyAfter(60'000, counter());
    standIn().idled(60'000);
    ASSERT_TRUE(toldTimes(1));
    // The last input a minute before the news (the moment the news was read, not its sending, so give or
    // take the time the test takes).
    const std::optional<std::int64_t> idle = source->idleMs();
    ASSERT_TRUE(idle.has_value());
    EXPECT_GE(*idle, 60'000);
    EXPECT_LT(*idle, 70'000);
    standIn().resumed();
    ASSERT_TRUE(toldTimes(2));
    EXPECT_EQ(source->idleMs(), 0);
    // Released, the notification is given back; nothing more is told.
    source->notifyAfter(std::nullopt, {});
    EXPECT_TRUE(holds({}));
    EXPECT_EQ(source->idleMs(), 0);
}

TEST_P(NewsTest, APauseBeforeTheThresholdPlacesTheLastInputAndTellsNobody) {
    std::unique_ptr<WaylandIdleTime> source = open({true, GetParam(), !GetParam()});
    ASSERT_NE(source, nullptr);
    source->notifyAfter(60'000, counter());
    // A pause: the idle time counts from the pause's start, for a lock that comes now, and nobody is told.
    standIn().idled(WaylandIdleTime::pauseMs);
    ASSERT_TRUE(waitFor([&] { return source->idleMs().value_or(0) >= WaylandIdleTime::pauseMs; }));
    EXPECT_LT(*source->idleMs(), WaylandIdleTime::pauseMs + 10'000);
    EXPECT_EQ(told(), 0);
    // The threshold reached later is told, and keeps the last input where the pause placed it.
    standIn().idled(60'000);
    ASSERT_TRUE(toldTimes(1));
    EXPECT_LT(source->idleMs().value_or(0), 60'000);
    standIn().resumed();
    ASSERT_TRUE(toldTimes(2));
    EXPECT_EQ(source->idleMs(), 0);
    // A pause alone and the input after it tell nobody either.
    standIn().idled(WaylandIdleTime::pauseMs);
    ASSERT_TRUE(waitFor([&] { return source->idleMs().value_or(0) > 0; }));
    standIn().resumed();
    ASSERT_TRUE(waitFor([&] { return source->idleMs() == 0; }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(told(), 2);
}

INSTANTIATE_TEST_SUITE_P(Protocols, NewsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Staging" : "Kde");
                         });

TEST_F(WaylandIdleTimeTest, ANewThresholdMakesANewNotificationAndTheIdleOneStaysUntilTheInput) {
    std::unique_ptr<WaylandIdleTime> source = open({true, true, false});
    ASSERT_NE(source, nullptr);
    source->notifyAfter(60'000, counter());
    // The same threshold again keeps the notification (a new one would count from now); not idle, the
    // old notification goes at once.
    source->notifyAfter(60'000, counter());
    source->notifyAfter(120'000, counter());
    const StandIn::Held pause{ext, WaylandIdleTime::pauseMs};
    EXPECT_TRUE(holds({pause, {ext, 120'000}}));
    EXPECT_EQ(standIn().made(), 3); // the pause's, kept, and the two thresholds'

    // Idle: the old one stays, and with it the idle time, until the input it tells of.
    standIn().idled(120'000);
    ASSERT_TRUE(toldTimes(1));
    source->notifyAfter(300'000, counter());
    EXPECT_TRUE(holds({pause, {ext, 120'000}, {ext, 300'000}}));
    EXPECT_GE(source->idleMs().value_or(0), 120'000);
    // The new one going idle later knows no better than the first.
    standIn().idled(300'000);
    waitFor([] { return false; }, 100);
    EXPECT_EQ(told(), 1);
    EXPECT_LT(source->idleMs().value_or(0), 300'000);
    standIn().resumed();
    ASSERT_TRUE(toldTimes(2));
    EXPECT_EQ(source->idleMs(), 0);
    EXPECT_TRUE(holds({pause, {ext, 300'000}}));
}

TEST_F(WaylandIdleTimeTest, ABrokenConnectionMakesTheSourceStopAnsweringWithoutSpinning) {
    std::unique_ptr<WaylandIdleTime> source = open({true, false, true});
    ASSERT_NE(source, nullptr);
    source->notifyAfter(60'000, counter());
    standIn().idled();
    ASSERT_TRUE(toldTimes(1));
    standIn().dropClients();
    ASSERT_TRUE(waitFor([&] { return !source->idleMs().has_value(); }));

    // The hung-up socket is no longer watched: the event loop waits quietly, with no socket's news.
    int activations = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& count) : count(count) {}
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::SockAct && qobject_cast<QSocketNotifier*>(object)) ++count;
            return false;
        }
    } filter(activations);
    application().installEventFilter(&filter);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    application().removeEventFilter(&filter);
    EXPECT_EQ(activations, 0);

    // Told a threshold or let go, it asks nothing of the lost connection.
    source->notifyAfter(120'000, counter());
    source->notifyAfter(std::nullopt, {});
    EXPECT_EQ(source->idleMs(), std::nullopt);
}

} // namespace
} // namespace orvanta
