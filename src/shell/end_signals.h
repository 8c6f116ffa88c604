#pragma once
// SIGTERM, SIGHUP and SIGINT turned into a Qt signal on the GUI thread, so that the program ends in order.

#include <QObject>

class QSocketNotifier;

namespace orvanta {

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
