#pragma once

// The time the displays go by: the wall clock and the screen's refresh, or, where no
// clock should decide the picture, a fixed time per frame and a 60 Hz screen; and the
// pacing of a display that renders less often than it draws.

#include <cstdint>
#include <functional>
#include <optional>

class TDisplayClock {
public:
    // refreshInterval tells the seconds between two refreshes of the picture's screen.
    explicit TDisplayClock(std::function<double()> refreshInterval);

    // From now on time advances by seconds for every frame, and the screen refreshes 60
    // times a second of that time.
    void SetFrameTime(double seconds);
    // Counts a frame; the run loop calls it as each frame begins.
    void FrameStarts();

    // Seconds since some fixed moment.
    double Now() const;
    double RefreshInterval() const;

private:
    std::function<double()> refreshInterval_;
    std::optional<double> frameTime_;
    std::uint64_t frames_ = 0;
};

// When a display that gathers frames renders them: once a refresh of the screen, and at
// least every so many frames, whatever the clock does.
class TRenderPacing {
public:
    explicit TRenderPacing(std::uint32_t maxFramesBetweenRenders) : maxFrames_(maxFramesBetweenRenders) {}

    // Counts a frame drawn at now; true when a render is due: a refresh interval (as the
    // clock gives it, a screen's) has passed since the last render, or none was made yet,
    // or the most frames have been drawn since. A clock that went back behind the last
    // render starts the interval again from its new time.
    bool RenderDue(double now, double refreshInterval);
    // A render at now; returns the seconds since the last render, 0 for the first and
    // below 0 when the clock went back.
    double Rendered(double now);
    // No render made yet.
    void Reset();

private:
    std::uint32_t maxFrames_;
    std::optional<double> lastRender_;
    std::uint32_t framesSinceRender_ = 0;
};
