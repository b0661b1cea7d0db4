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

bool TRenderPacing::RenderDue(double now, double refreshInterval)
{
    ++framesSinceRender_;
    if (!lastRender_)
        return true;
    // Waiting for the clock to come back to the last render would hold the picture still
    // for as long as it went back.
    if (now < *lastRender_)
        lastRender_ = now;
    return now - *lastRender_ >= refreshInterval || framesSinceRender_ >= maxFrames_;
}

double TRenderPacing::Rendered(double now)
{
    const double since = lastRender_ ? now - *lastRender_ : 0.0;
    lastRender_ = now;
    framesSinceRender_ = 0;
    return since;
}

void TRenderPacing::Reset()
{
    lastRender_.reset();
    framesSinceRender_ = 0;
}
