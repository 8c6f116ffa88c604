// The commands on D-Bus: the interface's description against the table of commands, and the service on a
// bus of the test's own, called as any program calls it.

#include "shell/activation_token.h"
#include "shell/command_client.h"
#include "shell/command_values.h"
#include "shell/dbus_service.h"
#include "shell/journal_queries.h"
#include "support/event_loop.h"
#include "support/recorded_commands.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {
namespace {

using test::application;
using test::waitFor;

// A method of the interface: the names and types of its arguments in, the types of those out.
struct Method {
    // Arguments keep their names as well as their types, because the description is compared with
    // the parameter names of the command table, in order. Results are kept by type alone.
    std::vector<std::pair<std::string, std::string>> in;
    std::vector<std::string> out;
};

// The methods of our interface in its description.
std::map<std::string, Method> methodsOf(const QString& xml) {
    // The map is filled by one pass over the XML, where an element's place is known only from the
    // flags kept between the events of the reader.
    std::map<std::string, Method> methods;
    QXmlStreamReader reader(xml);
    bool ours = false;
    // Points into the map while inside a method of ours and is null elsewhere, so arguments of
    // signals or of other interfaces are passed over. A std::map keeps its elements in place as
    // others are added, so the pointer stays valid.
    Method* method = nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        // Without this reset, the arguments of a signal that follows a method would be added to
        // that method. The reader reports an end for a self-closing element too, so a method
        // without arguments also gets here.
        if (reader.isEndElement() && reader.name() == QLatin1String("method")) method = nullptr;
        if (!reader.isStartElement()) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const std::string name = attributes.value(QLatin1String("name")).toString().toStdString();
        const std::string type = attributes.value(QLatin1String("type")).toString().toStdString();
        if (reader.name() == QLatin1String("interface")) {
            // Set anew at the start of each interface, so nothing has to clear it at the end of
            // one.
            ours = name == busInterface;
        } else if (ours && reader.name() == QLatin1String("method")) {
            // The lookup makes the entry at once, so a method without arguments is in the map too.
            // A name that came twice would gather its arguments in one entry.
            method = &methods[name];
        } else if (method && reader.name() == QLatin1String("arg")) {
            // An argument of a method that gives no direction goes in, as D-Bus has it, so
            // anything but "out" counts as in.
            if (attributes.value(QLatin1String("direction")) == QLatin1String("out"))
                method->out.push_back(type);
            else
                method->in.emplace_back(name, type);
        }
    }
    // Malformed XML also ends the loop above, and this tells it from a proper end. It must be an
    // EXPECT, since a gtest ASSERT cannot stand in a function that returns a value.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return methods;
}

// The parameters that a method of a command takes.
std::span<const Parameter> parametersOfMethod(const CommandInfo& command, const QString& method) {
    // One command may have several methods, and each takes the leading parameters of the command,
    // as many as argumentsOfMethod says. That number must not exceed the command's parameters,
    // since first() does not allow for more.
    return parametersOf(command).first(static_cast<std::size_t>(argumentsOfMethod(command, method)));
}

// The arguments of a method for a command, as a caller gives them; all are text.
QVariantList argumentsOf(const CommandInfo& command, const QString& method) {
    // The title holds a letter of two bytes in UTF-8, to show that text crosses the bus unharmed.
    // The others are "x" and the parameter's own name, so that two arguments in the wrong order
    // would show in the recorded call.
    QVariantList arguments;
    for (const Parameter parameter : parametersOfMethod(command, method))
        arguments.append(parameter == Parameter::Title ? QString::fromUtf8("Caf\xc3\xa9")
                                                       : QStringLiteral("x") + parameterName(parameter));
    return arguments;
}

TEST(DBusInterface, HasAMethodForEachCommandAndNoOther) {
    // The comparison goes both ways: first from the table to the interface, then from the
    // interface back to the table, so neither can have a method that the other lacks.
    const std::map<std::string, Method> methods = methodsOf(DBusService::interfaceXml());
    ASSERT_FALSE(methods.empty());
    for (const CommandInfo& command : commandTable()) {
        for (const QString& own : methodsOf(command)) {
            const std::string name = own.toStdString();
            SCOPED_TRACE(name);
            const auto method = methods.find(name);
            if (method == methods.end()) {
                // A missing method is noted and the loop goes on, so one run lists all that are
                // missing and the end iterator is never read.
                ADD_FAILURE() << "the interface has no method " << name;
                continue;
            }
            std::vector<std::pair<std::string, std::string>> in;
            // Each argument is expected as text, "s", whatever its parameter means; dates and
            // numbers are no exception.
            for (const Parameter parameter : parametersOfMethod(command, own))
                in.emplace_back(parameterName(parameter), "s");
            EXPECT_EQ(method->second.in, in);
            // Only the number of results is checked here. Their types are held against the
            // signature of a real reply in the test that calls each method.
            EXPECT_EQ(method->second.out.size(), command.answer == Answer::Nothing ? 0u : 1u);
        }
    }
    // Besides the commands, the caller's activation token for its next command.
    const auto token = methods.find(provideActivationTokenMethod);
    // An ASSERT, because the lines below read through the iterator.
    ASSERT_NE(token, methods.end());
    EXPECT_EQ(token->second.in, (std::vector<std::pair<std::string, std::string>>{{"token", "s"}}));
    EXPECT_TRUE(token->second.out.empty());
    // The way back: a method in the description that belongs to no command fails here, with the
    // activation token's method as the one exception.
    for (const auto& [name, method] : methods)
        EXPECT_TRUE(commandOfMethod(QString::fromStdString(name)) || name == provideActivationTokenMethod)
            << name << " is no command";
}

// The service on a dbus-daemon of the test's own, and a caller's connection to it; Qt's session bus is
// left alone.
class DBusServiceTest : public ::testing::Test {
protected:
    // Qt needs an application object before its event loop can run, and the bus messages of the
    // tests are delivered through that loop.
    QCoreApplication& app = application();
    // Declared before the service that is built on it, so it is also destroyed after it.
    test::RecordedCommands commands;
    std::optional<DBusService> service;

    void SetUp() override {
        // The daemon stays in the foreground so that daemon_ holds the bus process itself and can
        // end it in TearDown. It prints its address on standard output, from where the next line
        // reads it.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        // If nothing comes within ten seconds the address stays empty and the ASSERT below ends
        // the set-up; gtest then skips the test's body but still runs TearDown. The trimming takes
        // off the line's newline.
        if (daemon_.waitForReadyRead(10000)) address = QString::fromLatin1(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon (package dbus-daemon) did not start";
        // Qt keeps its connections by name for the whole process, and connecting under a name in
        // use gives back the old connection. A new number for each set-up keeps a test off the bus
        // of an earlier one.
        const QString serial = QString::number(++connections_);
        serverName_ = QStringLiteral("dbus-service-test-") + serial;
        callerName_ = QStringLiteral("dbus-service-caller-") + serial;
        // Service and caller get a connection each, so the calls pass through the daemon between
        // two separate names on the bus. The results are not kept, as QDBusConnection finds a
        // connection again by its name.
        QDBusConnection::connectToBus(address, serverName_);
        QDBusConnection::connectToBus(address, callerName_);
        // Publishing must have succeeded before a test calls anything, or each call would fail for
        // want of a service.
        ASSERT_TRUE(service.emplace(commands).publish(QDBusConnection(serverName_)));
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the service while its connection is still
        // open, then both connections, and the daemon last.
        service.reset();
        QDBusConnection::disconnectFromBus(callerName_);
        QDBusConnection::disconnectFromBus(serverName_);
        daemon_.kill();
        // Waits for the process to be gone, since a QProcess destroyed while its program runs
        // complains and has to end it itself.
        daemon_.waitForFinished();
    }

    // The answer to a call of `member` of `interface` (ours when not given), from the test's caller or
    // from the connection named `caller`.
    QDBusMessage call(const QString& member, const QVariantList& arguments = {},
                      const QString& interface = QLatin1String(busInterface), const QString& caller = {}) {
        // An empty interface leaves the field out of the message, which D-Bus allows for a method
        // call; some tests below call that way on purpose.
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(busName), QLatin1String(busPath), interface, member);
        message.setArguments(arguments);
        // The service lives in this same process and needs the event loop to answer. A blocking
        // call would hold up the very loop that it waits for, so the call is sent off and the loop
        // is run until the answer is there.
        const QDBusPendingCall pending =
            QDBusConnection(caller.isEmpty() ? callerName_ : caller).asyncCall(message, 5000);
        // Longer than the call's own limit of 5000 ms, so that a call without an answer ends as a
        // D-Bus timeout error that the test can show, before this wait gives up.
        waitFor([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    // The service on other commands than the recorded ones.
    void serve(Commands& other) {
        // The old service is gone before the new one is published on the same connection, where
        // both would claim the same name and path.
        service.reset();
        ASSERT_TRUE(service.emplace(other).publish(QDBusConnection(serverName_)));
    }

    // Open to the tests so that one of them can connect a further caller to the same bus.
    QString address; // of the test's bus

private:
    // Shared by all tests of the process, as the names of Qt's connections are.
    inline static int connections_ = 0;
    QProcess daemon_;
    QString serverName_;
    QString callerName_;
};

TEST_F(DBusServiceTest, EachMethodCarriesOutItsCommandAndAnswersAsTheInterfaceSays) {
    const std::map<std::string, Method> methods = methodsOf(DBusService::interfaceXml());
    commands.listing.projects = {{"A", 60, 30, 1}};
    for (const CommandInfo& command : commandTable()) {
        for (const QString& method : methodsOf(command)) {
            SCOPED_TRACE(method.toStdString());
            // Cleared for each method, so that the comparison below sees the calls of this one
            // alone.
            commands.calls.clear();
            const QVariantList arguments = argumentsOf(command, method);
            const QDBusMessage reply = call(method, arguments);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            // A recorded call is the command's name and its arguments, parted by spaces;
            // ToggleWindow, for one, is recorded as "toggle-window". Comparing with a list of one
            // also finds a command carried out twice.
            std::string expected = command.name;
            for (const QVariant& argument : arguments) expected += " " + argument.toString().toStdString();
            EXPECT_EQ(commands.calls, std::vector{expected});
            // The types of the results set side by side make up the signature of the reply. A
            // method without results must answer with an empty one.
            std::string signature;
            for (const std::string& type : methods.at(method.toStdString()).out) signature += type;
            EXPECT_EQ(reply.signature().toStdString(), signature);
        }
    }
}

TEST_F(DBusServiceTest, RefusalIsTheErrorOfItsFailure) {
    for (const CommandFailure failure :
         {CommandFailure::Failed, CommandFailure::Usage, CommandFailure::NotRunning,
          CommandFailure::NoSuchProject, CommandFailure::NotReady, CommandFailure::Waiting}) {
        // The recorded commands throw this when called. The message ends in a quotation mark of
        // three bytes in UTF-8, which must arrive as one character.
        commands.refusal = std::make_exception_ptr(CommandError(failure, "refused \xe2\x80\x9c"));
        const QDBusMessage reply = call(QStringLiteral("Status"));
        EXPECT_EQ(reply.errorName(), errorName(failure));
        EXPECT_EQ(reply.errorMessage(), QString::fromUtf8("refused \xe2\x80\x9c"));
    }
    // An exception that is no CommandError has no failure of its own; the caller gets it as
    // Failed, with its text kept.
    commands.refusal = std::make_exception_ptr(std::runtime_error("disk on fire"));
    const QDBusMessage reply = call(QStringLiteral("Stop"));
    EXPECT_EQ(reply.errorName(), errorName(CommandFailure::Failed));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("disk on fire"));
    // A title that would break its line of the data file never reaches the command.
    commands.refusal = nullptr;
    // A refused command is recorded too, so the calls made above must go before the list can show
    // that nothing more arrived.
    commands.calls.clear();
    // The title is turned down as wrong usage although the commands would now accept it, so the
    // check lies before them.
    EXPECT_EQ(call(QStringLiteral("Start"), {QStringLiteral("a\nb")}).errorName(),
              errorName(CommandFailure::Usage));
    EXPECT_TRUE(commands.calls.empty());
}

// The report and the log check their days as the program does.
struct JournalCommands : test::RecordedCommands {
    // Days and grouping go through the program's real makeReport, with no sessions and with today
    // fixed at 2026-12-16, so the outcome hangs on the arguments alone.
    ReportResult report(const DayRangeRequest& days, const QString& by) override {
        return makeReport([] { return std::vector<Session>{}; }, days, by, QDate(2026, 12, 16), 0);
    }
    LogResult log(const DayRangeRequest& days) override {
        return makeLog([] { return std::vector<Session>{}; }, days, QDate(2026, 12, 16), 0);
    }
};

// A refusal speaks of the method's arguments, never of the command line's options.
TEST_F(DBusServiceTest, RefusalNamesTheArgumentsOfTheCall) {
    JournalCommands journal;
    serve(journal);
    struct Case {
        const char* method;
        QStringList arguments;
        const char* message;
    };
    // An empty argument counts as not given. In the first Log case the end is therefore today,
    // 2026-12-16, and a start on the 17th comes after it. In the second the day does not exist, as
    // February 2026 ends on the 28th.
    const Case cases[] = {
        {"Report",
         {"2026-12-10", "2026-12-01", ""},
         "the argument from, 2026-12-10, comes after the argument to, 2026-12-01"},
        {"Log", {"2026-12-17", ""}, "the argument from, 2026-12-17, comes after the argument to, 2026-12-16"},
        {"Log",
         {"", "2026-02-30"},
         "the argument to, '2026-02-30', is not a date: 2026-02 has days 01 to 28"},
        {"Report", {"", "", "year"}, "the argument by must be project, day, week or month, not 'year'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QVariantList arguments;
        for (const QString& argument : c.arguments) arguments.append(argument);
        const QDBusMessage reply = call(QLatin1String(c.method), arguments);
        EXPECT_EQ(reply.errorName(), errorName(CommandFailure::Usage));
        EXPECT_EQ(reply.errorMessage(), QLatin1String(c.message));
    }
}

TEST_F(DBusServiceTest, CallOfNoMethodOrWithOtherArgumentsIsRefusedAsByAnyObject) {
    struct Case {
        const char* interface;
        const char* member;
        QVariantList arguments;
        const char* error;
        const char* message;
    };
    // The signature in a message is that of the arguments sent: the number 5 gives 'i', two texts
    // give 'ss'. A known method with the wrong number or types of arguments is answered as
    // unknown, not as wrong usage.
    const Case cases[] = {
        {busInterface,
         "Frob",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Frob' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature '')"},
        {busInterface,
         "Start",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Start' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature '')"},
        {busInterface,
         "Add",
         {QStringLiteral("New")},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Add' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature 's')"},
        {busInterface,
         "Stop",
         {5},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Stop' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature 'i')"},
        {busInterface,
         "Start",
         {QStringLiteral("x"), QStringLiteral("10:00")},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Start' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature 'ss')"},
        {busInterface,
         "StopAt",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'StopAt' in interface 'org.orvanta.Orvanta1' at object path '/org/orvanta/Orvanta' "
         "(signature '')"},
        {"",
         "Frob",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Frob' in any interface at object path '/org/orvanta/Orvanta' (signature '')"},
        {"",
         "Start",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod",
         "No such method 'Start' in any interface at object path '/org/orvanta/Orvanta' (signature '')"},
        {"org.example.Nope",
         "Start",
         {QStringLiteral("x")},
         "org.freedesktop.DBus.Error.UnknownInterface",
         "No such interface 'org.example.Nope' at object path '/org/orvanta/Orvanta'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interface) + " " + c.member);
        // The cases with an empty interface go out without one, and their message says "in any
        // interface" in place of a name.
        const QDBusMessage reply = call(QLatin1String(c.member), c.arguments, QLatin1String(c.interface));
        EXPECT_EQ(reply.errorName(), QLatin1String(c.error));
        EXPECT_EQ(reply.errorMessage(), QLatin1String(c.message));
    }
    // None of the calls in the table may have reached a command, not even those that name a real
    // one.
    EXPECT_TRUE(commands.calls.empty());
    // Without an interface, a method of ours is ours.
    EXPECT_EQ(call(QStringLiteral("Stop"), {}, QString()).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"stop"});
}

TEST_F(DBusServiceTest, ObjectShowsTheInterfaceAndHasNoProperties) {
    const QString introspectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
    // If the call fails there may be no first argument; value(0) then gives an empty text, and the
    // checks below fail with it.
    const QString xml =
        call(QStringLiteral("Introspect"), {}, introspectable).arguments().value(0).toString();
    const QString description = DBusService::interfaceXml();
    // The object's own answer also holds the standard interfaces, so the whole texts differ. Just
    // our element is compared, from its opening tag up to the closing tag, which is left out.
    const qsizetype from = description.indexOf(QLatin1String("<interface"));
    const qsizetype to = description.indexOf(QLatin1String("</interface>"));
    ASSERT_GE(from, 0);
    EXPECT_TRUE(xml.contains(description.mid(from, to - from))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(introspectable));

    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // GetAll must be found both with its interface named and without one.
    for (const QString& interface : {properties, QString()}) {
        const QDBusMessage all = call(QStringLiteral("GetAll"), {QLatin1String(busInterface)}, interface);
        ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
        // The signature of a map from names to variants, which the reply has even when the map is
        // empty.
        EXPECT_EQ(all.signature(), QStringLiteral("a{sv}"));
    }
    // Asking for a single property is an error, whereas asking for all of them above is answered.
    const QDBusMessage one =
        call(QStringLiteral("Get"), {QLatin1String(busInterface), QStringLiteral("x")}, properties);
    EXPECT_EQ(one.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
    EXPECT_EQ(one.errorMessage(),
              QStringLiteral("Property org.orvanta.Orvanta1.x was not found in object /org/orvanta/Orvanta"));
    // An interface that the object does not have is refused, so the answer for ours is not just
    // given to any name.
    const QDBusMessage other =
        call(QStringLiteral("GetAll"), {QStringLiteral("org.example.Nope")}, properties);
    EXPECT_EQ(other.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"));
    // Questions about the object itself are not commands and leave no record.
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(DBusServiceTest, ActivationTokenGoesWithItsCallersNextCommandAlone) {
    const QString other = QStringLiteral("dbus-service-other-caller");
    // A second connection has its own unique name on the bus, which makes it another caller to the
    // service though it is in the same process.
    QDBusConnection::connectToBus(address, other);
    const auto provide = [&](const char* token, const QString& caller = {}) {
        return call(QLatin1String(provideActivationTokenMethod), {QString::fromUtf8(token)},
                    QLatin1String(busInterface), caller);
    };
    // The reply is not looked at; what counts is the call as recorded, compared in one go at the
    // end. As call() waits for the answer, the records keep the order of the lines here.
    const auto show = [&](const QString& caller = {}) {
        call(QStringLiteral("Show"), {}, QLatin1String(busInterface), caller);
    };

    EXPECT_EQ(provide("tok-1").type(), QDBusMessage::ReplyMessage);
    show(other); // another caller's command does not take it
    show();
    show(); // used by one command alone
    EXPECT_EQ(provide("tok-2").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(provide("tok-3").type(), QDBusMessage::ReplyMessage); // the caller's last one counts
    // The token is not bound to Show: the next command of the caller takes it, whichever it is.
    call(QStringLiteral("ToggleWindow"));
    EXPECT_EQ(provide("tok-4", other).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(provide("tok-5").type(), QDBusMessage::ReplyMessage); // one caller's at a time: the last
    // The token of the first caller, tok-5, has put tok-4 out, so this Show is recorded without
    // any and the one after it with tok-5.
    show(other);
    show();
    // A space, an empty text and a letter outside ASCII are each refused.
    for (const char* bad : {"two words", "", "caf\xc3\xa9"}) {
        const QDBusMessage refused = provide(bad);
        EXPECT_EQ(refused.errorName(), errorName(CommandFailure::Usage)) << bad;
        EXPECT_EQ(refused.errorMessage(), QStringLiteral("that is no activation token"));
    }
    // Recorded without a token, which shows that the refused ones left nothing behind.
    show();
    // As the command line sends it: unanswered, just before the call.
    QDBusMessage token = QDBusMessage::createMethodCall(QLatin1String(busName), QLatin1String(busPath),
                                                        QLatin1String(busInterface),
                                                        QLatin1String(provideActivationTokenMethod));
    token << QStringLiteral("tok-6");
    // send() does not wait for an answer. The bus keeps the order of messages from one connection,
    // so the token still arrives before the Show that follows.
    EXPECT_TRUE(QDBusConnection(other).send(token));
    show(other);
    // A refused command's token is withdrawn with it.
    commands.refusal = std::make_exception_ptr(CommandError(CommandFailure::NotRunning, "Orvanta is ending"));
    EXPECT_EQ(provide("tok-7").type(), QDBusMessage::ReplyMessage);
    // The token is recorded with the refused Hide and is used up by it, so the Show after it has
    // none.
    EXPECT_EQ(call(QStringLiteral("Hide")).errorName(), errorName(CommandFailure::NotRunning));
    commands.refusal = nullptr;
    show();
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"show", "show [token tok-1]", "show", "toggle-window [token tok-3]",
                                        "show", "show [token tok-5]", "show", "show [token tok-6]",
                                        "hide [token tok-7]", "show"}));
    // Nothing is left over for a later command to pick up.
    EXPECT_EQ(takeActivationToken(), "");
    QDBusConnection::disconnectFromBus(other);
}

} // namespace
} // namespace orvanta
