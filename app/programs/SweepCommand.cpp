#include "SweepCommand.h"

#include "NumberText.h"
#include "SafeFile.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include <unistd.h>

namespace {

// A count: a whole number from 1 up.
std::optional<std::int64_t> CountOf(const std::string& text)
{
    const std::optional<std::int64_t> value = WholeNumberFromText<std::int64_t>(text);
    return value && *value >= 1 ? value : std::nullopt;
}

// "1.2e6 bits/s"-like numbers for the progress line.
std::string Short(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

} // namespace

std::optional<std::string> ReadSweepOption(std::string_view option, const std::string& value, TSweepCommand& command)
{
    if (option == "--bits") {
        const std::optional<std::int64_t> bits = CountOf(value);
        if (!bits)
            return "--bits must be a whole number from 1 up, not \"" + value + "\"";
        command.Limits.Bits = *bits;
    } else if (option == "--errors") {
        const std::optional<std::int64_t> errors = CountOf(value);
        if (!errors)
            return "--errors must be a whole number from 1 up, not \"" + value + "\"";
        command.Limits.Errors = *errors;
    } else if (option == "--format") {
        if (value != "csv" && value != "json")
            return "--format must be csv or json, not \"" + value + "\"";
        command.Json = value == "json";
    } else if (option == "--jobs") {
        const std::optional<std::int64_t> jobs = CountOf(value);
        if (!jobs || *jobs > 1024)
            return "--jobs must be a whole number from 1 to 1024, not \"" + value + "\"";
        command.Jobs = static_cast<int>(*jobs);
    } else if (option == "--out") {
        if (value.empty())
            return std::string("--out needs a file name");
        command.Out = value;
    }
    return std::nullopt;
}

int RunSweepCommand(const TSweepCommand& command, const char* programName, const TSweepRun::TThreadMaker& makeThread)
{
    std::string why;
    if (!command.Out.empty() && !CanSaveFile(command.Out, why)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", programName, command.Out.c_str(), why.c_str());
        return 2;
    }
    TSweepRun run(command.Base, command.Range, command.Limits, command.Seed, command.Jobs, makeThread);
    if (run.Workers() < run.WorkersWanted() && run.Workers() > 0)
        std::fprintf(stderr, "%s: only %d of %d threads could be made; the sweep goes on with %d\n", programName,
                     run.Workers(), run.WorkersWanted(), run.Workers());
    // A line on a terminal, kept up to date, for runs that take longer than a second. It
    // wakes when the sweep ends, not at its next update: a short sweep would otherwise wait
    // out a fifth of a second for nothing.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    while (!run.WaitFor(std::chrono::milliseconds(200))) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!terminal || seconds < 1)
            continue;
        const auto bitsDone = static_cast<double>(run.BitsDone());
        const double rate = bitsDone / seconds;
        const double left = rate > 0 ? (static_cast<double>(run.BitsPlanned()) - bitsDone) / rate : 0;
        std::fprintf(stderr, "\r%zu of %zu points, %s bits/s, %s s left   ", run.PointsDone(), run.PointCount(),
                     Short(rate).c_str(), Short(std::max(0.0, left)).c_str());
        std::fflush(stderr);
        shown = true;
    }
    if (shown)
        std::fprintf(stderr, "\n");
    if (const std::string failure = run.Failure(); !failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", programName, failure.c_str());
        return 2;
    }
    const std::vector<TSweepPoint> results = run.CompletePoints();

    const std::string table = command.Json ? SweepJson(results) : SweepCsv(results);
    if (command.Out.empty()) {
        std::fwrite(table.data(), 1, table.size(), stdout);
        return 0;
    }
    if (!SaveBytesToFile(command.Out, table, why)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", programName, command.Out.c_str(), why.c_str());
        return 2;
    }
    return 0;
}
