#include "SweepCommand.h"

#include "NumberText.h"
#include "SafeFile.h"
#include "TargetCrossing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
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

// Whether out (standard output when empty) can be written, said when not.
bool CanWriteOutput(const std::string& out, const char* programName)
{
    std::string why;
    if (out.empty() || CanSaveFile(out, why))
        return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName, out.c_str(), why.c_str());
    return false;
}

// Writes text to out, or to standard output when out is empty; false, having said why,
// when it could not. A name for standard output is written to it as it stands.
bool WriteOutput(const std::string& out, const std::string& text, const char* programName)
{
    if (out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    std::string why;
    if (SaveBytesToFile(out, text, why))
        return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName, out.c_str(), why.c_str());
    return false;
}

// Where the curve of points crosses target, a line a detector and a gain, beside the table
// written to out: never into the table's own stream.
void SayCrossings(const std::vector<TSweepPoint>& points, TSweepAxis axis, std::optional<double> target,
                  const std::string& out)
{
    if (!target)
        return;
    std::FILE* stream = out.empty() || NamesStandardOutput(out) ? stderr : stdout;
    for (const std::string& line : CrossingLines(points, axis, *target))
        std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

} // namespace

int UsableCpus()
{
    // The CPUs this process may run on: a batch scheduler's allocation or taskset's mask,
    // not every core of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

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
        if (value != "csv" && value != "json" && value != "jsonl")
            return "--format must be csv, json or jsonl, not \"" + value + "\"";
        command.Format = value == "csv" ? TSweepFormat::Csv : value == "json" ? TSweepFormat::Json : TSweepFormat::Jsonl;
    } else if (option == "--jobs") {
        const std::optional<std::int64_t> jobs = CountOf(value);
        if (!jobs || *jobs > 1024)
            return "--jobs must be a whole number from 1 to 1024, not \"" + value + "\"";
        command.Jobs = static_cast<int>(*jobs);
    } else if (option == "--replica" || option == "--replicas") {
        std::string why;
        const std::optional<TReplicaRange> replicas = ParseReplicas(value, why);
        if (!replicas || (option == "--replica" && replicas->Count() != 1))
            return std::string(option) + (option == "--replica" ? " must be one whole number from 0, not \"" + value + "\""
                                                                 : ": " + why);
        command.Share.Replicas = *replicas;
    } else if (option == "--shard") {
        const std::size_t slash = value.find('/');
        const auto shard = WholeNumberFromText<std::uint32_t>(std::string_view(value).substr(0, slash));
        const auto shards = slash == std::string::npos ? std::nullopt
                                                       : WholeNumberFromText<std::uint32_t>(value.substr(slash + 1));
        if (!shard || !shards || *shard < 1 || *shard > *shards)
            return "--shard must be I/N with I from 1 to N, not \"" + value + "\"";
        command.Share.Shard = *shard;
        command.Share.Shards = *shards;
        command.Share.Pool = false;
    } else if (option == "--target") {
        const std::optional<double> target = NumberFromText(value);
        if (!target || !(*target > 0 && *target < 1))
            return "--target must be an error rate above 0 and below 1, as 1e-4, not \"" + value + "\"";
        command.Target = *target;
    } else if (option == "--log") {
        command.Log = true;
    } else if (option == "--out") {
        if (value.empty())
            return std::string("--out needs a file name");
        command.Out = value;
    }
    return std::nullopt;
}

int RunSweepCommand(const TSweepCommand& command, const char* programName, const TSweepRun::TThreadMaker& makeThread)
{
    if (!CanWriteOutput(command.Out, programName))
        return 2;
    // SIGINT and SIGTERM are held back in this thread and the workers it makes, and taken
    // by a thread of their own, which cancels the sweep: what it measured is still written.
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    TSweepRun run(command.Base, command.Range, command.Limits, command.Seed,
                  command.Jobs > 0 ? command.Jobs : UsableCpus(), makeThread, command.Share);
    std::atomic<bool> over = false;
    std::atomic<int> caught = 0;
    std::thread watcher([&] {
        int number = 0;
        if (sigwait(&ending, &number) == 0 && !over) {
            caught = number;
            run.Cancel();
        }
    });
    if (run.Workers() < run.WorkersWanted() && run.Workers() > 0)
        std::fprintf(stderr, "%s: only %d of %d threads could be made; the sweep goes on with %d\n", programName,
                     run.Workers(), run.WorkersWanted(), run.Workers());
    // A line on a terminal, kept up to date, for runs that take longer than a second; or,
    // asked for, a line in a log as each task completes. It wakes when the sweep ends, not
    // at its next update: a short sweep would otherwise wait out a fifth of a second for
    // nothing.
    const bool terminal = isatty(STDERR_FILENO) == 1 && !command.Log;
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    std::size_t logged = 0;
    const auto log = [&] {
        for (const std::size_t done = run.PointsDone(); command.Log && logged < done;)
            std::fprintf(stderr, "%s: %zu of %zu tasks done\n", programName, ++logged, run.PointCount());
        std::fflush(stderr);
    };
    while (!run.WaitFor(std::chrono::milliseconds(200))) {
        log();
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
    log();
    over = true;
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    const int endedBy = caught;
    // Whatever signal came once the watcher stopped stays held until the table is saved
    // (the save holds it back too), then takes its default course.
    const auto finish = [&](int code) {
        if (endedBy != 0 && command.EndBySignal) {
            std::signal(endedBy, SIG_DFL);
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            std::raise(endedBy);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return code;
    };
    if (shown)
        std::fprintf(stderr, "\n");
    if (const std::string failure = run.Failure(); !failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", programName, failure.c_str());
        return finish(2);
    }
    // Stopped by a signal, the tasks under way are rows too, not complete, with the bits
    // they reached: a merge pools them like any other.
    const std::vector<TSweepPoint> results = run.Rows(endedBy != 0);
    const int code = endedBy != 0 ? 128 + endedBy : 0;

    const TSweepInfo info{command.Range, command.Seed, command.Share.Replicas, command.Limits, command.Version};
    const std::string table = SweepTable(results, info, command.Format);
    if (endedBy != 0)
        std::fprintf(stderr, "%s: interrupted; the rows measured are written, those cut short marked incomplete\n",
                     programName);
    if (!WriteOutput(command.Out, table, programName))
        return finish(2);
    if (command.Share.Pool)
        SayCrossings(run.CompletePoints(), command.Range.Axis, command.Target, command.Out);
    return finish(code);
}

int RunMergeCommand(const TMergeCommand& command, const char* programName)
{
    if (!CanWriteOutput(command.Out, programName))
        return 2;
    std::vector<std::pair<std::string, std::string>> tables;
    for (const std::string& file : command.Files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", programName, file.c_str());
            return 2;
        }
        tables.emplace_back(file, text.str());
    }
    const TSweepMerge merge = MergeSweepTables(tables);
    if (!merge.Failure.empty()) {
        std::fprintf(stderr, "%s: cannot merge: %s\n", programName, merge.Failure.c_str());
        return 2;
    }
    for (const std::string& missing : merge.Missing)
        std::fprintf(stderr, "%s: %s\n", programName, missing.c_str());
    if (!merge.Missing.empty() && !command.Partial) {
        std::fprintf(stderr, "%s: replicas are missing; --partial writes the points found\n", programName);
        return 3;
    }
    if (!WriteOutput(command.Out, SweepTable(merge.Points, merge.Info, command.Format), programName))
        return 2;
    std::vector<TSweepPoint> complete;
    for (const TSweepPoint& point : merge.Points)
        if (point.Complete)
            complete.push_back(point);
    SayCrossings(complete, merge.Info.Range.Axis, command.Target, command.Out);
    return 0;
}
