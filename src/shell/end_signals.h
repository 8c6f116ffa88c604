#pragma once
// SIGTERM, SIGHUP and SIGINT turned into a Qt signal on the GUI thread, so that the program ends in order.

#include <QObject>

class QSocketNotifier;

namespace orvanta {

// Called first thing in main: an end signal that comes before EndSignals exists waits, blocked, and is
// then delivered to it, instead of killing the program before it has written anything.
void holdEndSignals();

// A descriptor that becomes readable while an end signal is held and waiting, for a wait that must end
// at once on one (the signal stays pending). -1 when none can be made. The caller closes it.
int openHeldEndSignalsFd();

// From construction on, each end signal is delivered as `received`; from destruction on, they stay
// held, so that one arriving during the last steps of the end cannot change the exit code.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvanta
