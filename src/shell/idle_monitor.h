#pragma once
// Watches for time away from the desk while a session runs, when the user wants to be asked about it:
// reads the desktop's idle time when the watch asks for it (or, from a source that notifies, when the
// source tells of the user going idle or coming back), passes on locks and sleeps, and reports each span
// away that is to be asked about. While it is off, the desktop is not reached at all.

#include "model/away_watch.h"
#include "shell/idle_desktop.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace orvanta {

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    IdleMonitor(IdleDesktop& desktop, const Clock& clock);

    // On or off, and after how many minutes away to ask. Off forgets what was watched.
    void configure(bool enabled, std::int32_t minutes);
    // Empty when the idle time can be read here, else why not, in one line. Reaches the desktop.
    QString unavailable();

    void sessionStarted();
    void sessionEnded();
    // While the user is asked, nothing more is watched; afterwards watching goes on from now.
    void pause();
    void resume();
    // Reads the desktop's idle time now, as the watch's timer does when it is due.
    void readNow();

signals:
    void cameBack(const orvanta::AwaySpan& span);

private:
    bool openSource();
    std::optional<std::int64_t> readIdle();
    void schedule(bool answered = true);
    void report(const std::optional<AwaySpan>& span);
    void lockChanged(bool locked);
    void sleepChanged(bool asleep);
    void start();
    void stop();
    // A source that notifies is told the watch's threshold while something is watched, and let go after.
    void arm();
    void disarm();

    IdleDesktop& desktop_;
    AwayWatch watch_;
    QTimer timer_;
    bool enabled_ = false;
    bool session_ = false;
    bool paused_ = false;
    std::unique_ptr<IdleSource> source_;
    std::optional<std::int64_t> armedMs_; // the threshold a source that notifies was told
    QString why_;                         // why no source answered
};

} // namespace orvanta
