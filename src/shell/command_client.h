#pragma once
// The command line's way to the running copy of a data folder: D-Bus when the copy holds the bus name,
// else the socket of the one-copy guard. Both reach the same commands.

#include "shell/commands.h"

#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace orvanta {

inline constexpr char busName[] = "org.orvanta.Orvanta";
inline constexpr char busPath[] = "/org/orvanta/Orvanta";
inline constexpr char busInterface[] = "org.orvanta.Orvanta1";
// The interface's one method that is no command: the caller's activation token, for the caller's next
// command (RunningCopy::setActivationToken).
inline constexpr char provideActivationTokenMethod[] = "ProvideActivationToken";

// A session bus to use: its address is set, or the user's bus socket is in the runtime folder. Without
// one, nothing tries to reach (or start) a bus.
bool sessionBusExpected();

// The D-Bus error name of a failure ("org.orvanta.Orvanta1.Error.NoSuchProject") and back.
QString errorName(CommandFailure failure);
CommandFailure failureOfError(const QString& name);
// Whether a D-Bus error says that no reply came in time.
bool isNoReply(const QString& errorName);

// How long a command waits for the running copy to take it: a stopped or hung copy never does, and the
// command then says that Orvanta gave no answer (NoAnswer).
inline constexpr std::chrono::seconds takeLimit{5};
// How long a command (by its name on the command line) waits for the whole answer: as long as for the
// taking, but for those whose answers grow with the table and the journal (CommandInfo::longAnswer:
// projects, report and log), 30 s.
std::chrono::milliseconds answerLimit(const QString& verb);

// The copy did not take a command, or gave no answer, in time: it is stopped, hung or busy (Failed).
class NoAnswer : public CommandError {
public:
    explicit NoAnswer(const std::string& message) : CommandError(CommandFailure::Failed, message) {}
};

class RunningCopy {
public:
    virtual ~RunningCopy() = default;
    // Carries out a command by its name on the command line and its arguments (see carryOut; through
    // D-Bus only text); its result as a value. CommandError when the copy refused it, did not take it
    // within takeLimit or gave no answer within answerLimit.
    virtual QVariant call(const QString& verb, const QStringList& arguments) = 0;
    // Calls `line` with the status at once (within the answerLimit of a status) and again at every
    // change, until no more can come (the copy ended and no other can be heard). `gone` is called when no
    // copy runs: at once when none does (through D-Bus), and whenever the copy ends. Through the socket
    // that is the end of the following; through D-Bus a copy started later is heard again. A
    // QCoreApplication must exist.
    virtual void follow(
        const std::function<void(const ProgramStatus&)>& line, const std::function<void()>& gone = [] {}) = 0;
    // The caller's activation token (see activation_token.h), sent along with each call from now on, so
    // that a call that brings the window forward gives it the focus on Wayland: over the socket on a line
    // before the call, over D-Bus by ProvideActivationToken just before it. Empty: none.
    void setActivationToken(std::string token) { activationToken_ = std::move(token); }

protected:
    std::string activationToken_;
};

// The process of the copy that guards `dataFolder`, found by connecting to its socket; 0 when none
// listens. CommandError (Failed) when a copy listens that takes no one. Needs no QCoreApplication and no
// bus, and makes nothing.
int runningCopyPid(const std::string& dataFolder);

// The command line's connection to the session bus, made when first needed and closed when this goes:
// before the program exits, so that no message still arriving meets a program half gone. One lives as
// long as the QCoreApplication of a command.
class BusConnection {
public:
    BusConnection() = default;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    ~BusConnection();
};

// The process that holds the bus name; 0 when none (or no bus).
int busOwnerPid();

// The copy of `dataFolder` through its socket.
std::unique_ptr<RunningCopy> socketCopy(const std::string& dataFolder);
// The copy that holds the bus name, through D-Bus. A QCoreApplication must exist.
std::unique_ptr<RunningCopy> busCopy();

} // namespace orvanta
