#pragma once

// Writing a file where a user names it, safely even as root in a folder others may write
// to.

#include <cstddef>
#include <string>
#include <string_view>

// Writes bytes to path. What the name holds is opened once, without following a link, and
// what was opened decides. A regular file (or a name not yet taken) is written as a
// temporary file beside it that takes its place only once complete, and only if the name
// still holds the file that was opened; a failed write leaves whatever was there untouched
// and no temporary file behind. A replaced file keeps its owner, group and permissions
// (less set-user and set-group bits). A device or a pipe is written as it stands and never
// replaced. A symbolic link stays and its target is written, unless another user made it
// in a sticky folder anyone may write to (as /tmp), where it could have been planted: that
// is refused, as the kernel's rule for such folders has it; so is writing into a pipe or a
// regular file there that neither the user nor the folder's owner made. A folder, a link
// that leads round in a circle and an empty name are refused. A name for the file standard
// output has open (NamesStandardOutput) is written to standard output as it stands, so that
// a file the shell opened for appending is appended to and not replaced. The save's
// temporary file is never left behind, whatever signal comes when: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGPIPE are held back while it exists and come once it is gone. On
// failure error says why.
bool SaveBytesToFile(const std::string& path, std::string_view bytes, std::string& error);

// Whether path names the very file standard output (descriptor 1) has open: /dev/stdout,
// /proc/self/fd/1, /dev/fd/1, or any name for a file on the same device with the same
// inode. False when either is not there.
bool NamesStandardOutput(const std::string& path);

// A file the program keeps for itself, as its settings, saved as SaveBytesToFile saves a
// regular file, but only into a folder that is the effective user's own and no one else
// may write to, found as the save opens it (whatever was there at start-up); folders
// missing on the way are made. Anything but a regular file there (a device such as
// /dev/null, or a link to one) is never opened for writing nor replaced: the save is
// refused.
bool SaveOwnFile(const std::string& path, std::string_view bytes, std::string& error);

// What reading a file the program keeps for itself found.
enum class OwnFileRead {
    Read,     // bytes hold all of it
    Missing,  // nothing there yet
    NotAFile, // a device, a pipe or a link to one: nothing is to be kept there
    TooLarge, // more than the limit: not read
    Failed,   // error says why (another user's folder, a planted link, no permission)
};

// Reads the file at path by SaveOwnFile's rules, up to limit bytes; a device or pipe is not
// opened.
OwnFileRead ReadOwnFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);

// Writes all of bytes to an open file, a pipe whose reader has gone failing with EPIPE
// rather than ending the program; on failure error says why.
bool WriteAllTo(int fd, std::string_view bytes, std::string& error);

// Whether a file could be saved at path, by the same rules, found out without creating,
// changing or opening for writing anything there; when not, error says why.
bool CanSaveFile(const std::string& path, std::string& error);
