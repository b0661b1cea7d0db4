#pragma once

// The time the displays go by: the wall clock and the screen's refresh, or, where no
// clock should decide the picture, a fixed time per frame and a 60 Hz screen.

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
