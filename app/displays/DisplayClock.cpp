#include "DisplayClock.h"

#include <chrono>

TDisplayClock::TDisplayClock(std::function<double()> refreshInterval) : refreshInterval_(std::move(refreshInterval)) {}

void TDisplayClock::SetFrameTime(double seconds)
{
    frameTime_ = seconds;
}

void TDisplayClock::FrameStarts()
{
    ++frames_;
}

double TDisplayClock::Now() const
{
    if (frameTime_)
        return static_cast<double>(frames_) * *frameTime_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double TDisplayClock::RefreshInterval() const
{
    return frameTime_ ? 1.0 / 60 : refreshInterval_();
}
