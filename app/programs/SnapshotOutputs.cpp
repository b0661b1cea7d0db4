/*
 * Checks the outputs named on a command line against one another before anything is written.
 * CollidingOutputs compares every pair once and stops at the first clash, returning a message that
 * names both options. Two outputs clash when both are standard output, or when SameFile decides
 * that both paths lead to one file. SameFile compares device and inode numbers when both files
 * exist. Otherwise it falls back to ResolvedName, which resolves as much of the path as exists.
 */
#include "SnapshotOutputs.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The absolute name path would have, links followed: of the file when it is there, else of
// its folder with its own name after it; the name as given when not even the folder is.
std::string ResolvedName(const std::string& path)
{
    // realpath with a null buffer allocates the result, so the unique_ptr hands it to free; a name
    // that cannot be resolved gives nothing.
    const auto resolve = [](const std::string& name) {
        const std::unique_ptr<char, decltype(&std::free)> whole(realpath(name.c_str(), nullptr), &std::free);
        return whole ? std::optional<std::string>(whole.get()) : std::nullopt;
    };
    if (const std::optional<std::string> whole = resolve(path))
        return *whole;
    // For a missing file, the folder is resolved and the last component is put back: "out/a.png"
    // takes folder "out", "a.png" takes ".", "/a.png" takes "/".
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::optional<std::string> where = resolve(folder))
        return (*where == "/" ? "" : *where) + "/" + name;
    return path;
}

bool SameFile(const std::string& one, const std::string& other)
{
    struct stat first {};
    struct stat second {};
    // When both exist, hard links and different spellings of one file match by device and inode,
    // whatever their names.
    if (stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return ResolvedName(one) == ResolvedName(other);
}

} // namespace

std::optional<std::string> CollidingOutputs(const std::vector<TNamedOutput>& outputs)
{
    // Each unordered pair is visited once, i before j, so the message names the earlier option
    // first.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const TNamedOutput& one = outputs[i];
            const TNamedOutput& other = outputs[j];
            if (one.StandardOutput && other.StandardOutput)
                return one.Option + " and " + other.Option + " both go to standard output; give one of them a file";
            // A standard-output entry never clashes with a file; its Path is not looked at.
            if (!one.StandardOutput && !other.StandardOutput && SameFile(one.Path, other.Path))
                return one.Option + " and " + other.Option + " name the same file, " + other.Path +
                       "; give each its own";
        }
    return std::nullopt;
}
