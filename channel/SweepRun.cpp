/*
 * Runs a sweep's tasks on worker threads. The constructor turns the range and share into a list of
 * (point, replica) tasks, then starts workers. Each worker claims the next task number from an
 * atomic counter, measures it, and stores the result in that task's own slot under the mutex.
 * running_ counts live workers plus the constructor until it has made them all; whichever
 * decrement brings it to zero wakes waiters and calls Over outside the lock. Rows may read the
 * slots at any time, pooling a point's replicas when the share asks, and the destructor cancels
 * and joins every worker.
 */
#include "SweepRun.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace {

template <typename TTask>
std::vector<TTask> TasksOf(std::size_t points, const TSweepShare& share)
{
    std::vector<TTask> tasks;
    const std::uint64_t replicas = share.Replicas.Count();
    // A Shards of 0 is taken as 1, so the step is never zero.
    const std::uint64_t shards = std::max<std::uint32_t>(1, share.Shards);
    for (std::uint64_t t = share.Shard - 1; t < points * replicas; t += shards)
        tasks.push_back({static_cast<std::size_t>(t / replicas),
                         static_cast<std::uint32_t>(share.Replicas.First + t % replicas)});
    return tasks;
}

} // namespace

std::thread TSweepRun::MakeThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

TSweepRun::TSweepRun(const TChannelSettings& base, const TSweepRange& range, const TSweepLimits& limits,
                     std::uint64_t seed, int jobs, const TThreadMaker& makeThread, const TSweepShare& share,
                     TSweepEvents events)
    : base_(base), range_(range), limits_(limits), seed_(seed), values_(SweepValues(range)), share_(share),
      events_(std::move(events)), tasks_(TasksOf<TTask>(values_.size(), share)), points_(tasks_.size()), complete_(tasks_.size(), false),
      measured_(tasks_.size(), false)
{
    // hardware_concurrency may return 0, hence the floor of 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto asked = static_cast<std::size_t>(jobs > 0 ? jobs : cores);
    // The run never makes more threads than tasks. With no tasks, wanted_ is 0, no thread is made,
    // and the sweep is over by the end of the constructor with no failure.
    wanted_ = static_cast<int>(std::min(asked, tasks_.size()));
    threads_.reserve(static_cast<std::size_t>(wanted_));
    std::string refused;
    for (int t = 0; t < wanted_; ++t) {
        {
            // Counted before the thread exists, so a worker that ends at once still finds running_
            // above zero.
            const std::lock_guard lock(mutex_);
            ++running_;
        }
        try {
            threads_.push_back(makeThread([this] { Work(); }));
            ++workers_;
        } catch (const std::system_error& error) {
            // The workers already made share the points among themselves.
            const std::lock_guard lock(mutex_);
            // Takes back the count of the thread that was not made and stops making more.
            --running_;
            refused = error.what();
            break;
        } catch (...) {
            // A half-built object gets no destructor, so the workers already made are cancelled
            // and joined here before the exception goes on.
            cancel_ = true;
            for (std::thread& thread : threads_)
                thread.join();
            throw;
        }
    }
    bool over = false;
    {
        const std::lock_guard lock(mutex_);
        if (workers_ == 0 && wanted_ > 0)
            failure_ = "no thread could be made for the sweep: " + refused;
        // Drops the constructor's own count; if every worker has already ended, this is the
        // decrement that ends the sweep.
        over = --running_ == 0;
        if (over)
            ended_.notify_all();
    }
    if (over && events_.Over)
        events_.Over();
}

TSweepRun::~TSweepRun()
{
    cancel_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void TSweepRun::Work()
{
    try {
        // next_++ hands each task number to one worker only. A cancel stops the claiming, and a
        // number past the end ends the loop.
        for (std::size_t i; !cancel_ && (i = next_++) < tasks_.size();) {
            const double value = values_[tasks_[i].Point];
            TSweepPoint point = MeasurePoint(SettingsAt(base_, range_.Axis, value), limits_,
                                             SweepPointSeed(seed_, range_.Axis, value), cancel_, bitsDone_,
                                             tasks_[i].Replica);
            {
                // Each task has its own slot, so results sit in task order whatever order the
                // workers finish in.
                const std::lock_guard lock(mutex_);
                complete_[i] = point.Complete;
                measured_[i] = true;
                points_[i] = std::move(point);
                // pointsDone_ counts complete tasks, so with several replicas it is not a count of
                // points.
                if (complete_[i])
                    ++pointsDone_;
            }
            if (events_.TaskEnded)
                events_.TaskEnded();
        }
    } catch (const std::exception& error) {
        // The curve would have a hole: none of it is worth going on for.
        cancel_ = true;
        const std::lock_guard lock(mutex_);
        // Only the first failure is kept.
        if (failure_.empty())
            failure_ = std::string("the sweep failed: ") + error.what();
    }
    // Reached after a caught failure too, so that worker's count still leaves running_.
    WorkerEnded();
}

void TSweepRun::WorkerEnded()
{
    bool over = false;
    {
        const std::lock_guard lock(mutex_);
        over = --running_ == 0;
        if (over)
            ended_.notify_all();
    }
    // Over is called after the lock is released, so a handler may call back into the run.
    if (over && events_.Over)
        events_.Over();
}

bool TSweepRun::Finished() const
{
    const std::lock_guard lock(mutex_);
    return running_ == 0;
}

bool TSweepRun::WaitFor(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, wait, [this] { return running_ == 0; });
}

void TSweepRun::Wait()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return running_ == 0; });
}

std::string TSweepRun::Failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

std::vector<TSweepPoint> TSweepRun::Rows(bool incomplete) const
{
    const std::lock_guard lock(mutex_);
    std::vector<TSweepPoint> rows;
    for (std::size_t i = 0; i < tasks_.size();) {
        // The tasks of one point follow one another.
        std::size_t end = i;
        // whole stays true only if every task of this point in this run is complete; an unmeasured
        // task counts as not complete.
        bool whole = true;
        while (end < tasks_.size() && tasks_[end].Point == tasks_[i].Point)
            whole = whole && complete_[end++];
        std::optional<TSweepPoint> pooled;
        for (; i < end; ++i) {
            // Skips tasks not yet measured and, without incomplete, those a cancel cut short.
            if (!measured_[i] || !(complete_[i] || incomplete))
                continue;
            if (!share_.Pool)
                rows.push_back(points_[i]);
            else if (!pooled)
                pooled = points_[i];
            else
                PoolPoint(*pooled, points_[i]);
        }
        // For example, with replicas 0:2 and replica 1 cut short, there is no row for the point
        // without incomplete; with it, all three are pooled and marked not Complete.
        if (pooled && (whole || incomplete)) {
            pooled->Complete = pooled->Complete && whole;
            rows.push_back(std::move(*pooled));
        }
    }
    return rows;
}
