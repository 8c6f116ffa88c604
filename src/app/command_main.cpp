#include "app/command_main.h"

#include "model/clock.h"
#include "model/command_output.h"
#include "model/history_export.h"
#include "shell/SHFolder.h"
#include "shell/command_client.h"
#include "shell/command_values.h"
#include "shell/files_at_rest.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanta {

namespace {

// How long a command waits for a copy that is starting (also one that --launch started).
constexpr auto startingWait = std::chrono::seconds(15);
constexpr auto startingPoll = std::chrono::milliseconds(50);

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int fail(const std::string& message, int code) {
    std::fprintf(stderr, "orvanta: %s\n", message.c_str());
    return code;
}

std::string statusLine(const ProgramStatus& status, const QString& format) {
    if (format == QLatin1String("json")) return statusJson(status);
    if (format == QLatin1String("waybar")) return statusWaybar(status);
    return statusText(status);
}

// The arguments of a command as the commands take them (see carryOut).
QStringList callArguments(const CommandLine& line) {
    switch (line.verb) {
    case Verb::Start:
        return {line.arguments.value(0)};
    case Verb::Add:
        return {line.arguments.value(0), line.arguments.value(1)};
    case Verb::Report:
        return {line.days.from, line.days.to, line.by};
    case Verb::Log:
        return {line.days.from, line.days.to};
    default:
        return {};
    }
}

std::string printed(const CommandLine& line, const ProjectListing& list) {
    return line.format == QLatin1String("json") ? projectsJson(list.projects, list.runningRow)
                                                : projectsText(list.projects, list.runningRow);
}

std::string printed(const CommandLine& line, const ReportResult& report) {
    if (line.format == QLatin1String("json"))
        return reportJson(report.rows, report.by, report.from, report.to);
    if (line.format == QLatin1String("csv")) return reportCsv(report.rows, report.by);
    return reportText(report.rows, report.by);
}

std::string printed(const CommandLine& line, const LogResult& log) {
    if (line.format == QLatin1String("json")) return logJson(log.sessions, log.period, log.now);
    if (line.format == QLatin1String("csv")) return sessionsCsv(log.sessions, log.period, log.now);
    return logText(log.sessions, log.period, log.now);
}

// What a read command prints, from what the running copy answered.
std::string printed(const CommandLine& line, const QVariant& value) {
    switch (line.verb) {
    case Verb::Status:
        return statusLine(statusOf(value.toMap()), line.format);
    case Verb::Projects:
        return printed(line, projectListingOf(value.toList()));
    case Verb::Report:
        return printed(line, reportOf(value.toMap()));
    case Verb::Log:
        return printed(line, logOf(value.toMap()));
    default:
        return "";
    }
}

// What a command prints when no copy runs: the read commands read the files, the others are refused.
std::string printedAtRest(const CommandLine& line, Commands& files) {
    switch (line.verb) {
    case Verb::Status:
        return statusLine(files.status(), line.format);
    case Verb::Projects:
        return printed(line, files.projects());
    case Verb::Report:
        return printed(line, files.report(line.days, line.by));
    case Verb::Log:
        return printed(line, files.log(line.days));
    default:
        carryOut(files, verbName(line.verb), callArguments(line)); // refused: nothing runs
    }
    return "";
}

// Starts the program itself, away from this command: its own session, no terminal.
bool launchProgram() {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::fork() != 0) ::_exit(0); // the grandchild is nobody's child to wait for
        ::setsid();
        // Nothing of the command's: its output may be a pipe that a caller reads to its end.
        const int nothing = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(nothing, fd);
        ::close_range(3, ~0U, 0);
        if (::chdir("/") != 0) ::_exit(127); // and none of its folders kept in use
        char name[] = "orvanta";
        char* const arguments[] = {name, nullptr};
        ::execv("/proc/self/exe", arguments);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

// Carries out the command on `copy`, asking again while the copy is still starting.
QVariant callWhenReady(RunningCopy& copy, const CommandLine& line) {
    const auto deadline = std::chrono::steady_clock::now() + startingWait;
    for (;;) {
        try {
            return copy.call(verbName(line.verb), callArguments(line));
        } catch (const CommandError& e) {
            if (e.failure() != CommandFailure::NotReady) throw;
            if (std::chrono::steady_clock::now() >= deadline)
                throw CommandError(CommandFailure::Failed, "Orvanta is starting and did not become ready");
        }
        std::this_thread::sleep_for(startingPoll);
    }
}

int follow(const CommandLine& line, const std::string& folder, int pid, int argc, char* argv[]) {
    const auto printLine = [&](const ProgramStatus& status) { print(statusLine(status, line.format)); };
    if (sessionBusExpected()) {
        QCoreApplication app(argc, argv);
        const BusConnection connection;
        const int owner = busOwnerPid();
        // The bus is followed across ends and starts of the program, unless the name is another copy's.
        if (pid == 0 || owner == pid) {
            busCopy()->follow(printLine);
            return 0;
        }
        socketCopy(folder)->follow(printLine);
        return 0;
    }
    if (pid == 0) {
        printLine(ProgramStatus{});
        return 0;
    }
    socketCopy(folder)->follow(printLine);
    return 0;
}

} // namespace

int runCommand(const CommandLine& line, int argc, char* argv[]) {
    if (line.verb == Verb::Help) {
        print(helpText(line.helpOf).toStdString());
        return 0;
    }
    if (line.verb == Verb::Version) {
        print("orvanta " ORVANTA_VERSION "\n");
        return 0;
    }
    const std::string home = getSpecialFolder();
    if (home.empty()) return fail("no data folder can be found (HOME is not set)", 1);
    const std::string folder = dataFolderPath(home);
    try {
        int pid = runningCopyPid(folder);
        if (line.follow) return follow(line, folder, pid, argc, argv);
        if (pid == 0 && changesSomething(line.verb) && line.launch) {
            if (!launchProgram()) return fail("Orvanta cannot be started", 1);
            const auto deadline = std::chrono::steady_clock::now() + startingWait;
            while ((pid = runningCopyPid(folder)) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(startingPoll);
            if (pid == 0) return fail("Orvanta was started but does not answer", 1);
        }
        if (pid == 0) {
            SystemClock clock;
            FilesAtRest files(folder, clock);
            print(printedAtRest(line, files));
            return 0;
        }
        QCoreApplication app(argc, argv);
        const BusConnection connection;
        const std::unique_ptr<RunningCopy> copy =
            sessionBusExpected() && busOwnerPid() == pid ? busCopy() : socketCopy(folder);
        print(printed(line, callWhenReady(*copy, line)));
        return 0;
    } catch (const CommandError& e) {
        const int code = e.failure() == CommandFailure::NotReady ? 1 : static_cast<int>(e.failure());
        return fail(e.what(), code);
    } catch (const std::exception& e) {
        return fail(e.what(), 1);
    }
}

} // namespace orvanta
