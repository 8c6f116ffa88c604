#pragma once
// The program with its windows, in a module of its own (see main.cpp): the entry calls it by this name.

// Runs the program: start-up, event loop, shutdown. The exit code.
extern "C" int orvantaProgram(int argc, char* argv[]);
