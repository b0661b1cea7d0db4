#include "SweepRun.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

std::thread TSweepRun::MakeThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

TSweepRun::TSweepRun(const TChannelSettings& base, const TSweepRange& range, const TSweepLimits& limits,
                     std::uint64_t seed, int jobs, const TThreadMaker& makeThread)
    : base_(base), range_(range), limits_(limits), seed_(seed), values_(SweepValues(range)),
      points_(values_.size()), complete_(values_.size(), false)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto asked = static_cast<std::size_t>(jobs > 0 ? jobs : cores);
    wanted_ = static_cast<int>(std::min(asked, values_.size()));
    threads_.reserve(static_cast<std::size_t>(wanted_));
    std::string refused;
    for (int t = 0; t < wanted_; ++t) {
        {
            const std::lock_guard lock(mutex_);
            ++running_;
        }
        try {
            threads_.push_back(makeThread([this] { Work(); }));
            ++workers_;
        } catch (const std::system_error& error) {
            // The workers already made share the points among themselves.
            const std::lock_guard lock(mutex_);
            --running_;
            refused = error.what();
            break;
        } catch (...) {
            cancel_ = true;
            for (std::thread& thread : threads_)
                thread.join();
            throw;
        }
    }
    const std::lock_guard lock(mutex_);
    if (workers_ == 0 && wanted_ > 0)
        failure_ = "no thread could be made for the sweep: " + refused;
    if (--running_ == 0)
        ended_.notify_all();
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
        for (std::size_t i; !cancel_ && (i = next_++) < values_.size();) {
            TSweepPoint point = MeasurePoint(SettingsAt(base_, range_.Axis, values_[i]), limits_,
                                             SweepPointSeed(seed_, range_.Axis, values_[i]), cancel_, bitsDone_);
            const std::lock_guard lock(mutex_);
            complete_[i] = point.Complete;
            points_[i] = std::move(point);
            if (complete_[i])
                ++pointsDone_;
        }
    } catch (const std::exception& error) {
        // The curve would have a hole: none of it is worth going on for.
        cancel_ = true;
        const std::lock_guard lock(mutex_);
        if (failure_.empty())
            failure_ = std::string("the sweep failed: ") + error.what();
    }
    WorkerEnded();
}

void TSweepRun::WorkerEnded()
{
    const std::lock_guard lock(mutex_);
    if (--running_ == 0)
        ended_.notify_all();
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

std::vector<TSweepPoint> TSweepRun::CompletePoints() const
{
    const std::lock_guard lock(mutex_);
    std::vector<TSweepPoint> complete;
    for (std::size_t i = 0; i < points_.size(); ++i)
        if (complete_[i])
            complete.push_back(points_[i]);
    return complete;
}
