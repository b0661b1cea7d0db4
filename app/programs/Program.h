#pragma once

// The program: start-up, the main window's message loop until it closes.

#include <string>
#include <string_view>

// Runs the window. startedAs is the program as the user started it (argv[0]), which its
// messages name. Returns the exit code: 0 once the window has closed, 1 when no display
// could be opened or start-up failed.
int RunProgram(const std::string& startedAs = "eyediagram");

// The name a program's messages begin with: the last part of how it was started.
std::string ProgramNameOf(const std::string& startedAs);

// For a display that cannot be opened: one line on stderr, "name: reason; hint", and the
// program ends with exit code 1 at once, since the display's start-up cannot go on.
[[noreturn]] void ExitForNoDisplay(const std::string& name, const std::string& reason, const std::string& hint);

// Whether option stands among the command line's options, wherever it stands, before the
// "--" that ends them.
bool AsksFor(int argc, char** argv, std::string_view option);

// From here on, writing to a pipe whose reader has gone fails (EPIPE) instead of ending the
// program by SIGPIPE, so that FinishOutput can say so.
void IgnoreBrokenPipe();

// For a program that printed to standard output: code when all of it was written, else one
// line on stderr, "name: cannot write to standard output: reason", and 2 (or code, when
// that says the program failed already).
int FinishOutput(const std::string& name, int code);
