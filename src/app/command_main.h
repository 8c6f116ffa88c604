#pragma once
// The command line's commands (orvanta COMMAND ...): carried out by the running copy, or read from the
// files when nothing runs, and printed.

#include "shell/command_line.h"

namespace orvanta {

// Carries out `line` (a command, help or the version) and returns the exit code.
int runCommand(const CommandLine& line, int argc, char* argv[]);

} // namespace orvanta
