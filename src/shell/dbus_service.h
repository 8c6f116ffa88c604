#pragma once
// The commands on the session bus: org.orvanta.Orvanta, object /org/orvanta/Orvanta, interface
// org.orvanta.Orvanta1 (resources/org.orvanta.Orvanta1.xml; the adaptor is generated from it). Each
// method carries out the command of the same name; a refusal is a D-Bus error. A title is text: its
// UTF-8 bytes are the title's (see titleFromOutside).

#include "shell/commands.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace orvanta {

class DBusService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit DBusService(Commands& commands, QObject* parent = nullptr);
    ~DBusService() override;

    // Takes the bus name and shows the object; false (and nothing shown) when the bus cannot be reached
    // or another program holds the name.
    bool publish();
    // The status changed: StatusChanged goes out. flush() waits until it (and every answer) has left.
    void statusChanged(const ProgramStatus& status);
    void flush();

public slots:
    void Start(const QString& title);
    void Stop();
    void Toggle();
    void Add(const QString& title, const QString& estimate);
    void Show();
    void Hide();
    void ToggleWindow();
    void Quit();
    QVariantMap Status();
    QList<QVariantMap> Projects();
    QVariantMap Report(const QString& from, const QString& to, const QString& by);
    QVariantMap Log(const QString& from, const QString& to);

signals:
    void StatusChanged(const QVariantMap& status);

private:
    // Runs a command; a refusal becomes the call's error reply.
    template <typename Result, typename Command> Result answer(Command command);
    // Whether the caller of the method being called waited for its answer and has left the bus since.
    bool callerGaveUp() const;

    Commands& commands_;
    bool published_ = false;
};

} // namespace orvanta
