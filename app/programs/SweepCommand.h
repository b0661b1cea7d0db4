#pragma once

// eyediagram-snapshot --sweep: error-rate curves on the command line, written as CSV or
// JSON, with a progress line on a terminal.

#include "Sweep.h"
#include "SweepRun.h"

#include <cstdint>
#include <optional>
#include <string>

struct TSweepCommand {
    TSweepRange Range;
    TChannelSettings Base;
    TSweepLimits Limits{1000000, std::nullopt};
    bool Json = false;
    std::string Out; // standard output when empty
    int Jobs = 0;    // every core when 0
    std::uint64_t Seed = 0;
};

// Reads a --bits, --errors, --format or --jobs value into command; on a mistake says why.
std::optional<std::string> ReadSweepOption(std::string_view option, const std::string& value, TSweepCommand& command);

// Runs the sweep on threads from makeThread and writes its table; returns the exit code,
// having said what went wrong on standard error.
int RunSweepCommand(const TSweepCommand& command, const char* programName,
                    const TSweepRun::TThreadMaker& makeThread = TSweepRun::MakeThread);
