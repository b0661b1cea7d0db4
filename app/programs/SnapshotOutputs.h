#pragma once

// Where the snapshot program's outputs go: standard output however it is named, and no
// two outputs into the same file.

#include "SafeFile.h" // NamesStandardOutput

#include <optional>
#include <string>
#include <vector>

// An output the command line names: what it is called there, and whether it goes to
// standard output.
struct TNamedOutput {
    std::string Option; // "OUT.png", "--bathtub", ...
    std::string Path;   // empty for standard output named as "-"
    bool StandardOutput = false;
};

// Whether two of outputs would write the same file (both standard output, the same path
// once links and "." are resolved, or the same file under two names): one line saying
// which, or nothing when every output has a file of its own.
std::optional<std::string> CollidingOutputs(const std::vector<TNamedOutput>& outputs);
