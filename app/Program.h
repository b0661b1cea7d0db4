#pragma once

// The program: start-up, the main window's message loop until it closes. Returns the
// exit code: 0 once the window has closed, 1 when start-up failed.
int RunProgram();

#include <string>

// For a display that cannot be opened: one line on stderr, "name: reason; hint", and the
// program ends with exit code 1 at once, since the display's start-up cannot go on.
[[noreturn]] void ExitForNoDisplay(const std::string& name, const std::string& reason, const std::string& hint);
