#pragma once
// A launcher shows that a program is starting (a busy cursor, an entry that spins) until the program's
// first window shows. Orvanta may start with no window, waiting in the tray: it then ends the notice itself.

#include <QByteArray>

namespace orvanta {

class StartupNotice {
public:
    // Takes what the launcher handed over, before the application exists (Qt takes it from the
    // environment as it starts).
    StartupNotice();
    // Start-up is over. When it showed no window, on X11 the launcher is told that this start is done
    // (Qt tells it with the first window); on Wayland a start is done when its token activates a window,
    // which the first showing did or no longer will. Either way what the launcher handed over leaves the
    // environment, so that no program opened later starts with it.
    void startUpOver(bool windowShown);
    // This start ends before the application exists: another copy runs and shows its window. On X11 the
    // launcher is told that this start is done, over a connection of this start's own.
    void endBeforeApplication();

    // The message that ends the notice of start `id` on X11 ("remove: ID=..."), its value quoted where it
    // holds a blank, a quote or a backslash.
    static QByteArray removeMessage(const QByteArray& id);

private:
    QByteArray x11Id_;
};

} // namespace orvanta
