#pragma once

// The program: start-up, the main window's message loop until it closes. Returns the
// exit code.
int RunProgram();
