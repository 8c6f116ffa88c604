#pragma once
// The commands on the session bus: org.orvanta.Orvanta, object /org/orvanta/Orvanta, interface
// org.orvanta.Orvanta1 (resources/org.orvanta.Orvanta1.xml, which is also what the object shows to those
// who introspect it). Each method carries out the command of the table whose method it is (methodsOf),
// with the method's arguments as the command sends them; a refusal is a D-Bus error. A title is text: its
// UTF-8 bytes are the title's (see titleFromOutside). ProvideActivationToken(s) is no command: the caller's
// activation token, kept for that caller's next command, which brings the window forward with it
// (ActivationTokenOffer); a later one of the same caller, or one of another, replaces it.

#include "shell/commands.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

#include <string>

namespace orvanta {

class DBusService : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit DBusService(Commands& commands, QObject* parent = nullptr);
    ~DBusService() override;

    // Takes the bus name on the session bus (or on `bus`) and shows the object there; false (and nothing
    // shown) when the bus cannot be reached or another program holds the name.
    bool publish();
    bool publish(const QDBusConnection& bus);
    // The status changed: StatusChanged goes out. flush() waits until it (and every answer) has left.
    void statusChanged(const ProgramStatus& status);
    void flush();

    // The interface's description, as the object shows it.
    static QString interfaceXml();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    Commands& commands_;
    QDBusConnection bus_{QString()}; // once published
    bool published_ = false;
    QString tokenCaller_; // the unique name of the caller that provided `token_`
    std::string token_;
};

} // namespace orvanta
