#pragma once

// A sweep measured in the background: worker threads take the points one after another,
// each the next not yet begun, while the one who started it reads the bits and points
// done for a progress display, takes the points completed so far, or cancels. The
// command line and the window both run their sweeps through it.

#include "Sweep.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Which of a sweep's tasks, each a replica of a point, a run measures, and how it gives
// them. The tasks are numbered from 0 point by point, and within a point replica by
// replica; shard I of N (I from 1) takes those whose number is I - 1 more than a multiple
// of N, so the N shards share the tasks out, each to exactly one.
struct TSweepShare {
    TReplicaRange Replicas;
    std::uint32_t Shard = 1, Shards = 1;
    // One row a point, its replicas pooled, or a row each replica.
    bool Pool = true;
};

// What a run tells as it goes, each from whichever thread it happens on, never under the
// run's lock (so a handler may read the run): TaskEnded as each task ends, complete or cut
// short; Over once, when the sweep is over and Finished says so. A window hands them on to
// its own thread; they must not destroy the run.
struct TSweepEvents {
    std::function<void()> TaskEnded;
    std::function<void()> Over;
};

class TSweepRun {
public:
    // Starts a thread running body; throws std::system_error, as std::thread does, when
    // the system gives no more threads.
    using TThreadMaker = std::function<std::thread(std::function<void()> body)>;
    static std::thread MakeThread(std::function<void()> body);

    // Starts measuring every point of range over base on jobs threads, one for every core
    // when jobs is 0 or less, and never more than there are points. When the system
    // refuses a thread, the sweep goes on with those it has; with none, it is over at once
    // and Failure says why.
    TSweepRun(const TChannelSettings& base, const TSweepRange& range, const TSweepLimits& limits, std::uint64_t seed,
              int jobs, const TThreadMaker& makeThread = MakeThread, const TSweepShare& share = {},
              TSweepEvents events = {});
    // Cancels what is left and waits for the workers to stop.
    ~TSweepRun();
    TSweepRun(const TSweepRun&) = delete;
    TSweepRun& operator=(const TSweepRun&) = delete;

    // Every point under way stops at its next check, and no other begins.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }
    // No worker measures any more: every point is complete, or the sweep was cancelled or
    // failed.
    bool Finished() const;
    // Waits until Finished, or for wait at most; says whether it is.
    bool WaitFor(std::chrono::milliseconds wait);
    void Wait();

    // The tasks the run measures: one a point when it has one replica and one shard.
    std::size_t PointCount() const { return tasks_.size(); }
    // Every task's bits: the most the sweep can take.
    std::int64_t BitsPlanned() const { return static_cast<std::int64_t>(tasks_.size()) * limits_.Bits; }
    std::int64_t BitsDone() const { return bitsDone_; }
    std::size_t PointsDone() const { return pointsDone_; }
    // The threads made, and those asked for.
    int Workers() const { return workers_; }
    int WorkersWanted() const { return wanted_; }
    // Why the sweep could not be measured; empty when nothing went wrong.
    std::string Failure() const;

    // The points complete so far, in the order of the range. A point that a cancel cut
    // short is never among them.
    std::vector<TSweepPoint> CompletePoints() const { return Rows(false); }
    // The rows: a point's replicas pooled in one, or each in its own, as the share says;
    // in the order of the range and, within a point, of the replicas. With incomplete,
    // the tasks a cancel cut short are among them, and a point some of whose replicas are
    // not measured yet pools those that are; without, a row is only of complete tasks and
    // a pooled row only of a point whose every replica is complete.
    std::vector<TSweepPoint> Rows(bool incomplete) const;

private:
    void Work();
    void WorkerEnded();

    const TChannelSettings base_;
    const TSweepRange range_;
    const TSweepLimits limits_;
    const std::uint64_t seed_;
    const std::vector<double> values_;
    const TSweepShare share_;
    const TSweepEvents events_;
    struct TTask {
        std::size_t Point;
        std::uint32_t Replica;
    };
    const std::vector<TTask> tasks_;
    int wanted_ = 0;
    int workers_ = 0;

    std::atomic<bool> cancel_ = false;
    std::atomic<std::int64_t> bitsDone_ = 0;
    std::atomic<std::size_t> pointsDone_ = 0;
    std::atomic<std::size_t> next_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    // Workers still running, and one more while the constructor is still making them, so
    // that the first to end cannot take the sweep for over before the last has begun.
    int running_ = 1;
    std::vector<TSweepPoint> points_;
    std::vector<bool> complete_, measured_;
    std::string failure_;
    std::vector<std::thread> threads_;
};
