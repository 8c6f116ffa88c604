// The table of commands against what else names a command: the Commands that carry it out, the command
// line that gives its arguments, and the documents that describe it.

#include "shell/command_line.h"
#include "shell/command_values.h"
#include "shell/moments.h"
#include "support/recorded_commands.h"
#include "support/test_support.h"

#include <QRegularExpression>

#include <filesystem>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// What a test sends for each parameter.
QString sample(Parameter parameter) {
    switch (parameter) {
    case Parameter::Title:
        return QString::fromUtf8("Caf\xc3\xa9");
    case Parameter::Estimate:
        return QStringLiteral("1:30");
    case Parameter::From:
        return QStringLiteral("2020-12-01"); // a day before today: the command line checks the order
    case Parameter::To:
        return QStringLiteral("today");
    case Parameter::By:
        return QStringLiteral("week");
    case Parameter::At:
        return momentText(1606815000); // in the past, in the form the command line sends
    case Parameter::Session:
        return QStringLiteral("0123abcd");
    case Parameter::FromMoment:
    case Parameter::Start:
        return momentText(1765000000); // the exact form, which the command line sends as it is
    case Parameter::ToMoment:
    case Parameter::End:
        return momentText(1765003600);
    case Parameter::Project:
        return QString::fromUtf8("Caf\xc3\xa9");
    case Parameter::None:
        break;
    }
    return {};
}

QStringList samples(const CommandInfo& command) {
    QStringList arguments;
    for (const Parameter parameter : parametersOf(command)) arguments.append(sample(parameter));
    return arguments;
}

// The call that RecordedCommands records for the command with the samples.
std::string recordedCall(const CommandInfo& command) {
    std::string call = command.name;
    for (const QString& argument : samples(command)) call += " " + argument.toStdString();
    return call;
}

TEST(CommandTable, EachRowCarriesOutItsOwnCommand) {
    for (const CommandInfo& command : commandTable()) {
        SCOPED_TRACE(command.name);
        if ((command.read != nullptr) + (command.act != nullptr) + (command.mend != nullptr) != 1) {
            ADD_FAILURE() << "a row sets one of read, act and mend";
            continue;
        }
        test::RecordedCommands running;
        const CommandResult result = perform(running, command, samples(command));
        EXPECT_EQ(running.calls, std::vector{recordedCall(command)});
        EXPECT_EQ(result.index(), static_cast<std::size_t>(command.answer)) << "it answers what its row says";
        // Without a running copy it reads the files, or is refused before anything is carried out.
        test::RecordedCommands files;
        try {
            performAtRest(files, command, samples(command), &files);
            EXPECT_FALSE(needsRunningCopy(command));
            EXPECT_EQ(files.calls, std::vector{recordedCall(command)});
        } catch (const CommandError& e) {
            EXPECT_TRUE(needsRunningCopy(command)) << e.what();
            EXPECT_EQ(e.failure(), CommandFailure::NotRunning);
            EXPECT_TRUE(files.calls.empty());
        }
        // Each of its names leads to it alone.
        EXPECT_EQ(commandInfo(command.verb), &command);
        EXPECT_EQ(commandNamed(QLatin1String(command.name)), &command);
        for (const QString& method : methodsOf(command)) EXPECT_EQ(commandOfMethod(method), &command);
    }
}

// A command that takes a moment takes its call without one too, as callers from before it did: then it
// means now, and its own D-Bus method is the one without it.
TEST(CommandTable, MomentMayBeLeftOut) {
    const struct {
        const char* command;
        QStringList arguments;
        const char* call;
        const char* method;
    } cases[] = {
        {"start", {"A"}, "start A", "Start"},
        {"start", {"A", ""}, "start A", "StartAt"},
        {"start", {"A", "-20m"}, "start A -20m", "StartAt"},
        {"stop", {}, "stop", "Stop"},
        {"stop", {"10:00"}, "stop 10:00", "StopAt"},
        {"continue", {}, "continue", "Continue"},
        {"continue", {"10:00"}, "continue 10:00", "ContinueAt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const CommandInfo& command = *commandNamed(QLatin1String(c.command));
        test::RecordedCommands running;
        perform(running, command, c.arguments);
        EXPECT_EQ(running.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(methodOf(command, c.arguments.size()), QLatin1String(c.method));
        EXPECT_EQ(argumentsOfMethod(command, QLatin1String(c.method)), c.arguments.size());
    }
    // Without a moment, the command line sends what a copy from before --at takes.
    EXPECT_EQ(callArguments(parseCommandLine({"start", "A"})), QStringList{"A"});
    EXPECT_EQ(callArguments(parseCommandLine({"stop"})), QStringList{});
    EXPECT_EQ(argumentsOfMethod(*commandNamed("add"), "AddAt"), -1);
    EXPECT_EQ(commandOfMethod("AddAt"), nullptr);
}

// A caller of the socket or of D-Bus that sends other arguments is told what the command takes.
TEST(CommandTable, OtherArgumentsAreRefusedByName) {
    const struct {
        const char* command;
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"add", {"x"}, "add takes 2 arguments (title, estimate), not 1"},
        {"start", {}, "start takes 1 or 2 arguments (title, at), not 0"},
        {"stop", {"now", "later"}, "stop takes 0 or 1 arguments (at), not 2"},
        {"toggle", {"now"}, "toggle takes 0 arguments, not 1"},
        {"show", {"now"}, "show takes 0 arguments, not 1"},
        {"report", {"", ""}, "report takes 3 arguments (from, to, by), not 2"},
    };
    for (const auto& c : cases) {
        test::RecordedCommands running;
        try {
            perform(running, *commandNamed(QLatin1String(c.command)), c.arguments);
            ADD_FAILURE() << c.command << " accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.failure(), CommandFailure::Usage);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(running.calls.empty()) << c.command;
    }
}

TEST(CommandTable, WhatACommandSendsIsWhatItsCommandLineGave) {
    for (const CommandInfo& command : commandTable()) {
        SCOPED_TRACE(command.name);
        // The command with every argument and every option that it sends.
        QStringList words{QLatin1String(command.name)};
        const QStringList sent = samples(command);
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (i >= command.maxArguments)
                words.append(QStringLiteral("--") + QLatin1String(parameterName(command.parameters.at(i))));
            words.append(sent.at(i));
        }
        CommandLine line;
        ASSERT_NO_THROW(line = parseCommandLine(words)) << words.join(' ').toStdString();
        EXPECT_EQ(line.verb, command.verb);
        EXPECT_EQ(callArguments(line), sent);
        EXPECT_EQ(line.launch, false);
        if (acceptsLaunch(command.verb)) {
            EXPECT_TRUE(needsRunningCopy(command)) << "--launch starts what a command needs";
            EXPECT_TRUE(parseCommandLine(words << QStringLiteral("--launch")).launch);
        }
    }
}

// The documents that describe every command: where their list of commands is, how a command's entry
// there looks (%1: the name as the document writes it), and how its D-Bus method is written (%1: as
// "Add(s title, s estimate)").
struct Document {
    const char* path; // in the sources
    const char* listBegins;
    const char* listEnds;
    const char* entry;
    const char* method;
    bool escapesDashes; // toggle\-window
};

const Document documents[] = {
    {"README.md", "| Command | What it does |", "\n\n", R"(^\| [^|]*`%1[ `])", "`%1", false},
    {"resources/orvanta.1.in", ".SH COMMANDS", ".SS Options", R"(^\.TP\n\.BR? (.*" )?%1( |"|$))", "\n%1",
     true},
    {"resources/help/orvanta-help.html.in", "<th>Command</th><th>What it does</th>", "</table>",
     R"(<tr><td>(<code>[^<]*</code>, )*<code>%1[ <])", "<code>%1", false},
};

TEST(CommandTable, EveryCommandIsInTheDocuments) {
    // The sources are three folders above the fixtures.
    const std::filesystem::path sources =
        std::filesystem::path(ORVANTA_FIXTURES).parent_path().parent_path().parent_path();
    for (const Document& document : documents) {
        SCOPED_TRACE(document.path);
        const QString text = QString::fromStdString(test::readFile(sources / document.path));
        const qsizetype begins = text.indexOf(QLatin1String(document.listBegins));
        const qsizetype ends = text.indexOf(QLatin1String(document.listEnds), begins);
        ASSERT_GE(begins, 0);
        ASSERT_GT(ends, begins);
        const QString list = text.mid(begins, ends - begins);
        for (const CommandInfo& command : commandTable()) {
            QString name = QLatin1String(command.name);
            if (document.escapesDashes) name.replace(QLatin1Char('-'), QLatin1String("\\-"));
            const QRegularExpression entry(
                QString::fromLatin1(document.entry).arg(QRegularExpression::escape(name)),
                QRegularExpression::MultilineOption);
            EXPECT_TRUE(entry.match(list).hasMatch())
                << command.name << " has no entry in the list of commands";
            for (const QString& name : methodsOf(command)) {
                QStringList parameters;
                for (const Parameter parameter :
                     parametersOf(command).first(static_cast<std::size_t>(argumentsOfMethod(command, name))))
                    parameters.append(QStringLiteral("s ") + QLatin1String(parameterName(parameter)));
                const QString method =
                    name + QLatin1Char('(') + parameters.join(QStringLiteral(", ")) + QLatin1Char(')');
                EXPECT_TRUE(text.contains(QString::fromLatin1(document.method).arg(method)))
                    << method.toStdString() << " is not named";
            }
        }
    }
}

} // namespace
} // namespace orvanta
