// Orvanta: a tray time logger. The entry runs a command of the command line, or else the program.
// The program's windows are in a module of their own, loaded only when the program starts, so that a
// command (a panel's status every few seconds, a shortcut) starts without the toolkit's windows.

#include "app/command_main.h"
#include "app/program.h"
#include "shell/command_values.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The folder of this executable, by its real path: the module is looked for there and nowhere else.
std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

// Loads the program's module, beside the executable in the build tree or where the installation put it,
// and runs the program.
int runProgram(int argc, char* argv[]) {
    const std::string folder = executableFolder();
    for (const char* place : {ORVANTA_PROGRAM_MODULE, ORVANTA_INSTALLED_PROGRAM_MODULE}) {
        const std::string path = folder + "/" + place;
        if (::access(path.c_str(), F_OK) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        const auto program =
            module ? reinterpret_cast<decltype(&orvantaProgram)>(::dlsym(module, "orvantaProgram")) : nullptr;
        if (!program) {
            std::fprintf(stderr, "orvanta: %s cannot be loaded: %s\n", path.c_str(), ::dlerror());
            return 1;
        }
        return program(argc, argv);
    }
    std::fprintf(stderr, "orvanta: the program's module %s is missing beside %s\n", ORVANTA_PROGRAM_MODULE,
                 folder.c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace orvanta;
    QStringList arguments;
    // Each argument keeps its bytes, also those that are not UTF-8 (a title in another code page).
    for (int i = 1; i < argc; ++i) arguments.append(argumentText(argv[i]));
    try {
        const CommandLine line = parseCommandLine(arguments);
        if (line.verb != Verb::None) {
            const int code = runCommand(line, argc, argv);
            // Everything is said: the exit runs no global destructors, among them those of Qt's D-Bus
            // thread, which may still be taking a message from the bus while the rest of Qt is gone.
            std::fflush(nullptr);
            std::_Exit(code);
        }
    } catch (const CommandError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return static_cast<int>(e.failure());
    }
    return runProgram(argc, argv);
}
