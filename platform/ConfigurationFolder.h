#pragma once

// Where the program, and Qt for it (the file dialogs' history), keep what they keep of a
// user's: the user's own folders, or a private one when those belong to someone else.

#include <string>

// Run as root with another user's home (as `sudo -E` leaves HOME and the XDG variables),
// anything written into that home follows the links its owner made there, over any file.
// When a folder for configuration, cache, data or state would not be the effective user's
// own, this points the process at a folder of its own instead: made for this run (mode
// 0700, under XDG_RUNTIME_DIR when that is the user's, else /tmp) and removed at exit.
// QSettings' user scope goes where the configuration goes. Called once at start-up, before
// anything is kept; calling it again changes nothing.
void UseConfigurationFolderSafely();

// Without XDG_RUNTIME_DIR (as a root login that did not go through a session manager has
// it), Qt warns on stderr and makes a folder of its own under /tmp that outlives the run.
// This points XDG_RUNTIME_DIR at the run's private folder instead (made with mkdtemp, mode
// 0700, and removed at exit and when SIGINT, SIGTERM or SIGHUP ends the program). A runtime folder that is set is left as it is: sockets the
// display needs may be in it. Called at start-up, before the display is opened.
void UseRuntimeFolderSafely();

// Removes the run's private folder now, for a program that ends without running what is
// registered with atexit.
void RemovePrivateFolderNow();

// The same, safe to call in a signal handler: no allocation, no locks. Once the private
// folder is made, SIGINT, SIGTERM and SIGHUP, while they would end the program as they
// stand, remove it first and then end the program by the same signal. A program that
// installs a handler of its own for one of them afterwards, and ends in the handler rather
// than returning from main, calls this there first.
void RemovePrivateFolderAfterSignal();

// The run's private folder (mode 0700, removed with the run as above), made on first use,
// for what the program keeps only while it runs; empty when none could be made.
std::string RunFolder();
