#include "app/command_main.h"

#include "model/clock.h"
#include "model/command_output.h"
#include "model/history_export.h"
#include "shell/SHFolder.h"
#include "shell/activation_token.h"
#include "shell/command_client.h"
#include "shell/command_values.h"
#include "shell/files_at_rest.h"
#include "shell/mends_at_rest.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace orvanta {

namespace {

// How long a command waits for a copy that is starting (also one that --launch started).
constexpr auto startingWait = std::chrono::seconds(15);
constexpr auto startingPoll = std::chrono::milliseconds(50);

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// What is wrong, on standard error in the form of every message of the command line:
// "orvanta start: there is no project titled 'Nope'".
int fail(const CommandLine& line, const std::string& message, int code) {
    std::fprintf(stderr, "orvanta %s: %s\n", verbName(line.verb).toUtf8().constData(), message.c_str());
    return code;
}

// The exit code of a read command that printed what it could read: 1 when a journal file could not be
// read, each such file named on standard error.
int afterReading(const CommandLine& line, const std::vector<std::string>& unreadable) {
    for (const std::string& file : unreadable) fail(line, file, 1);
    return unreadable.empty() ? 0 : 1;
}

std::string statusLine(const ProgramStatus& status, const QString& format, CopyState copy) {
    if (format == QLatin1String("json")) return statusJson(status);
    if (format == QLatin1String("waybar")) return statusWaybar(status, copy);
    return statusText(status);
}

std::string printed(const CommandLine& line, const ProjectListing& list) {
    if (line.format == QLatin1String("json")) return projectsJson(list.projects, list.runningRow);
    // As the report and the log say that they found nothing, in a sentence; not on the output, which a
    // script reads as the list.
    if (list.projects.empty()) std::fputs("No projects.\n", stderr);
    return projectsText(list.projects, list.runningRow);
}

// A report or a log; the journal files it could not read go to `unreadable`.
std::string printed(const CommandLine& line, const ReportResult& report,
                    std::vector<std::string>& unreadable) {
    unreadable = report.unreadable;
    if (line.format == QLatin1String("json"))
        return reportJson(report.rows, report.by, report.from, report.to);
    if (line.format == QLatin1String("csv")) return reportCsv(report.rows, report.by);
    return reportText(report.rows, report.by);
}

std::string printed(const CommandLine& line, const LogResult& log, std::vector<std::string>& unreadable) {
    unreadable = log.unreadable;
    if (line.format == QLatin1String("json")) return logJson(log.sessions, log.names, log.period, log.now);
    if (line.format == QLatin1String("csv")) return sessionsCsv(log.sessions, log.names, log.period, log.now);
    return logText(log.sessions, log.names, log.period, log.now);
}

// What a command prints of its result (`copy`: whether a copy of Orvanta gave it); the journal files that
// could not be read go to `unreadable`.
std::string printed(const CommandLine& line, const CommandResult& result, CopyState copy,
                    std::vector<std::string>& unreadable) {
    struct Printed {
        const CommandLine& line;
        CopyState copy;
        std::vector<std::string>& unreadable;
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(const ProgramStatus& status) const {
            return statusLine(status, line.format, copy);
        }
        std::string operator()(const ProjectListing& list) const { return printed(line, list); }
        std::string operator()(const ReportResult& report) const { return printed(line, report, unreadable); }
        std::string operator()(const LogResult& log) const { return printed(line, log, unreadable); }
    };
    return std::visit(Printed{line, copy, unreadable}, result);
}

// The program started by --launch, watched until the command is carried out: when it ends meanwhile, the
// command says so at once, with its exit status and the first line it wrote to standard error.
class Launch {
public:
    // Starts the program itself, away from this command: in a session of its own, with no terminal, and
    // none of the command's files (its output may be a pipe that a caller reads to its end). Only its
    // standard error goes to a pipe, which the command reads while the program starts; once the command
    // has ended, the program's writes there fail quietly, as it ignores SIGPIPE. CommandError when no
    // process can be made.
    Launch() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) cannotStart();
        child_ = ::fork();
        if (child_ == 0) {
            ::setsid();
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::dup2(ends[1], 2);
            ::close_range(3, ~0U, 0);
            ::signal(SIGPIPE, SIG_IGN);
            if (::chdir("/") != 0) ::_exit(127); // none of the command's folders kept in use
            char name[] = "orvanta";
            char* const arguments[] = {name, nullptr};
            ::execv("/proc/self/exe", arguments);
            ::_exit(127);
        }
        ::close(ends[1]);
        if (child_ < 0) {
            ::close(ends[0]);
            cannotStart();
        }
        errors_ = ends[0];
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
    }
    ~Launch() { ::close(errors_); }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    // Waits up to `time`, reading what the program writes meanwhile.
    void pause(std::chrono::milliseconds time) {
        pollfd readable{errors_, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(time.count())) > 0 && !readErrors())
            std::this_thread::sleep_for(time); // the pipe is closed: nothing more will come
    }

    // Whether the program has ended, waiting up to `time` for its end.
    bool ended(std::chrono::milliseconds time = std::chrono::milliseconds(0)) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!ended_) {
            pid_t ended;
            while ((ended = ::waitpid(child_, &status_, WNOHANG)) < 0 && errno == EINTR) {
            }
            if (ended == child_) {
                readErrors();
                ended_ = true;
                break;
            }
            if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return false;
            pause(std::min<std::chrono::milliseconds>(startingPoll,
                                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now())));
        }
        return true;
    }

    // Once it has ended: why, with the first line it wrote.
    CommandError failure() const {
        std::string why = "Orvanta ended as it started, ";
        if (WIFEXITED(status_)) {
            why += "with exit code " + std::to_string(WEXITSTATUS(status_));
        } else {
            const char* name = ::strsignal(WTERMSIG(status_));
            why += "killed by signal " + std::to_string(WTERMSIG(status_)) +
                   (name ? std::string(" (") + name + ")" : "");
        }
        const std::size_t from = said_.find_first_not_of("\r\n");
        if (from != std::string::npos) {
            std::string first = said_.substr(from, said_.find_first_of("\r\n", from) - from);
            first.erase(first.find_last_not_of(" \t") + 1);
            why += ": " + first;
        }
        return CommandError(CommandFailure::Failed, why);
    }

private:
    [[noreturn]] static void cannotStart() {
        throw CommandError(CommandFailure::Failed, "Orvanta cannot be started");
    }
    // Reads what is waiting in the pipe, keeping its first bytes; false when the pipe is closed.
    bool readErrors() {
        constexpr std::size_t kept = 4096;
        char buffer[kept];
        for (;;) {
            const ssize_t n = ::read(errors_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0;
            if (said_.size() < kept) said_.append(buffer, std::min(kept - said_.size(), std::size_t(n)));
        }
    }

    pid_t child_ = -1;
    int errors_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string said_;
};

// Waits until the launched program listens on its socket: its process. CommandError at once when it
// ends meanwhile, or when it does not listen within `startingWait`.
int listening(Launch& launched, const std::string& folder) {
    const auto deadline = std::chrono::steady_clock::now() + startingWait;
    for (;;) {
        if (const int pid = runningCopyPid(folder)) return pid;
        if (launched.ended()) {
            if (const int pid = runningCopyPid(folder)) return pid; // it handed over to one that started
            throw launched.failure();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw CommandError(CommandFailure::Failed, "Orvanta was started but does not answer");
        launched.pause(startingPoll);
    }
}

// Carries out the command on `copy`, asking again while the copy is still starting. A program that this
// command launched and that ends meanwhile is said to have ended.
QVariant callWhenReady(RunningCopy& copy, const CommandInfo& command, const CommandLine& line,
                       Launch* launched) {
    const auto deadline = std::chrono::steady_clock::now() + startingWait;
    for (;;) {
        try {
            return copy.call(QLatin1String(command.name), callArguments(line));
        } catch (const NoAnswer&) {
            // A program this command launched may read no command while it loads a large table.
            if (!launched) throw;
            if (launched->ended()) throw launched->failure();
            if (std::chrono::steady_clock::now() >= deadline) throw;
            continue;
        } catch (const CommandError& e) {
            const CommandFailure failure = e.failure();
            const bool gone = failure == CommandFailure::Failed || failure == CommandFailure::NotRunning ||
                              failure == CommandFailure::NotReady;
            // Its end may come a moment after its socket closed.
            if (launched && gone && launched->ended(std::chrono::seconds(1))) throw launched->failure();
            if (failure != CommandFailure::NotReady) throw;
            if (std::chrono::steady_clock::now() >= deadline)
                throw CommandError(CommandFailure::Failed, "Orvanta is starting and did not become ready");
        }
        if (launched)
            launched->pause(startingPoll);
        else
            std::this_thread::sleep_for(startingPoll);
    }
}

int follow(const CommandLine& line, const std::string& folder, int pid, int argc, char* argv[]) {
    // A line the same as the last one is no change: the end of a copy after its last stop, or the first
    // status of a copy started again, says nothing new in a form that does not tell them apart.
    std::string last;
    const auto printOnce = [&](const std::string& text) {
        if (text == last) return;
        last = text;
        print(text);
    };
    const auto printLine = [&](const ProgramStatus& status) {
        printOnce(statusLine(status, line.format, CopyState::Running));
    };
    const auto printGone = [&] { printOnce(statusLine(ProgramStatus{}, line.format, CopyState::Stopped)); };
    if (sessionBusExpected()) {
        QCoreApplication app(argc, argv);
        const BusConnection connection;
        const int owner = busOwnerPid();
        // The bus is followed across ends and starts of the program, unless the name is another copy's.
        if (pid == 0 || owner == pid) {
            busCopy()->follow(printLine, printGone);
            return 0;
        }
        socketCopy(folder)->follow(printLine, printGone);
        return 0;
    }
    if (pid == 0) {
        printGone();
        return 0;
    }
    socketCopy(folder)->follow(printLine, printGone);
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
    const CommandInfo& command = *commandInfo(line.verb);
    const std::string home = getSpecialFolder();
    if (home.empty()) return fail(line, "no data folder can be found (HOME is not set)", 1);
    const std::string folder = dataFolderPath(home);
    try {
        int pid = runningCopyPid(folder);
        if (line.follow) return follow(line, folder, pid, argc, argv);
        std::optional<Launch> launched;
        if (pid == 0 && acceptsLaunch(line.verb) && line.launch) pid = listening(launched.emplace(), folder);
        if (pid == 0) {
            SystemClock clock;
            FilesAtRest files(folder, clock);
            MendsAtRest mends(home, clock); // holds the folder for its write alone
            std::vector<std::string> unreadable;
            print(printed(line, performAtRest(files, command, callArguments(line), &mends),
                          CopyState::Stopped, unreadable));
            return afterReading(line, unreadable);
        }
        QCoreApplication app(argc, argv);
        const BusConnection connection;
        // D-Bus carries text only: an argument of other bytes goes through the socket.
        const QStringList arguments = callArguments(line);
        const bool text = std::all_of(arguments.begin(), arguments.end(), isText);
        const std::unique_ptr<RunningCopy> copy =
            text && sessionBusExpected() && busOwnerPid() == pid ? busCopy() : socketCopy(folder);
        if (takesActivationToken(line.verb, line.launch)) copy->setActivationToken(callerActivationToken());
        std::vector<std::string> unreadable;
        const QVariant answer = callWhenReady(*copy, command, line, launched ? &*launched : nullptr);
        print(printed(line, resultOf(command.answer, answer), CopyState::Running, unreadable));
        return afterReading(line, unreadable);
    } catch (const CommandError& e) {
        const int code = e.failure() == CommandFailure::NotReady ? 1 : static_cast<int>(e.failure());
        return fail(line, e.what(), code);
    } catch (const std::exception& e) {
        return fail(line, e.what(), 1);
    }
}

} // namespace orvanta
