#pragma once

// eyediagram-snapshot --sweep: error-rate curves on the command line, written as CSV or
// JSON, with a progress line on a terminal.

#include "Sweep.h"
#include "SweepRun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSweepCommand {
    TSweepRange Range;
    TChannelSettings Base;
    TSweepLimits Limits{1000000, std::nullopt};
    TSweepFormat Format = TSweepFormat::Csv;
    std::string Out; // standard output when empty
    int Jobs = 0;    // the CPUs the process may run on when 0
    std::uint64_t Seed = 0;
    // The replicas and the shard: a shard's rows are a replica each, for a merge to pool.
    TSweepShare Share;
    // A line on standard error as each task completes, for a batch job's log.
    bool Log = false;
    // Stopped by SIGINT or SIGTERM, end by that signal once the rows are written, rather
    // than return 128 + its number.
    bool EndBySignal = false;
    // The program's version, on every row.
    std::string Version;
    // After the table, where each detector's curve crosses this rate and the gain between
    // them (CrossingLines): on standard output when the table goes to a file, else on
    // standard error, so that the table's stream holds the table alone. Not for a shard,
    // whose rows are replicas, not a curve.
    std::optional<double> Target;
};

// The CPUs the process may run on (its affinity mask), at least 1.
int UsableCpus();

// Reads a --bits, --errors, --format, --jobs, --out, --replica(s), --shard or --target value into command; on a
// mistake says why.
std::optional<std::string> ReadSweepOption(std::string_view option, const std::string& value, TSweepCommand& command);

// eyediagram-snapshot --merge: tables of one sweep, written by shards or machines, pooled
// into the table one run of all their replicas writes.
struct TMergeCommand {
    std::vector<std::string> Files;
    TSweepFormat Format = TSweepFormat::Csv;
    std::string Out; // standard output when empty
    // Write the points found even when replicas are missing (and end with 0).
    bool Partial = false;
    // As the sweep's: the crossings of the merged curve.
    std::optional<double> Target;
};

// Reads the files, says on standard error what is missing, and writes the merged table;
// returns the exit code: 2 for files that cannot be read or merged, and 3 for replicas
// missing without Partial, when nothing is written.
int RunMergeCommand(const TMergeCommand& command, const char* programName);

// Runs the sweep on threads from makeThread and writes its table; returns the exit code,
// having said what went wrong on standard error.
int RunSweepCommand(const TSweepCommand& command, const char* programName,
                    const TSweepRun::TThreadMaker& makeThread = TSweepRun::MakeThread);
