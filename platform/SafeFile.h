#pragma once

// Writing a file where a user names it, safely even as root in a folder others may write
// to.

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
// is refused, as the kernel's rule for such folders has it. A folder, a link that leads
// round in a circle and an empty name are refused. On failure error says why.
bool SaveBytesToFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes all of bytes to an open file, a pipe whose reader has gone failing with EPIPE
// rather than ending the program; on failure error says why.
bool WriteAllTo(int fd, std::string_view bytes, std::string& error);

// Whether a file could be saved at path, by the same rules, found out without creating,
// changing or opening for writing anything there; when not, error says why.
bool CanSaveFile(const std::string& path, std::string& error);
