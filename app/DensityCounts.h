#pragma once

// The density display's counts: every trace adds a hit to each pixel it covers, the hits
// decay with a half-life, and a render writes them into the picture on the persistence
// ramp, on a logarithmic scale relative to the largest count.

#include "RowTable.h"

#include <cstdint>
#include <optional>
#include <vector>

class TDensityCounts {
public:
    // What one hit adds to a count. Counts keep eight bits below a whole hit, so that the
    // decay can take a fraction of a hit off and a lone trace fades out over a few
    // half-lives instead of vanishing at the first step down.
    static constexpr std::uint32_t HitUnit = 256;
    // A render that finds a count above this halves them all; the picture stays as it was,
    // its scale being relative to the largest count. Between two renders a count gains at
    // most HitUnit a trace, and a render comes at least every MaxFramesBetweenRenders
    // frames of TracesPerFrame traces, so no count passes 2^31 + 2^16 * 15 * 2^8 < 2^32:
    // the counts cannot overflow at any rate of traces, whatever the persistence.
    static constexpr std::uint32_t HalvingThreshold = 1u << 31;
    static constexpr std::uint32_t MaxFramesBetweenRenders = 1u << 16;

    TDensityCounts();

    // The counts' half-life in seconds, above 0; empty: they never fade. Anything else
    // throws std::invalid_argument and changes nothing.
    void SetPersistence(std::optional<double> halfLife);
    static void CheckPersistence(std::optional<double> halfLife);
    std::optional<double> Persistence() const { return halfLife_; }

    // The counts' row table, row 0 at the bottom of the picture, for CountLine.
    CountTable Rows() { return rows_.data(); }
    // The count of pixel (x, y), in hit units.
    std::uint32_t Count(int x, int y) const;
    // No hits anywhere, and the next render starts the clock.
    void Clear();

    // Notes a trace of the window of Wave starting at windowStart. A frame only notes its
    // traces: their hits are counted at the next render, all the traces of one window at
    // once, which is what makes a frame cheap whatever the rate.
    void AddTrace(int windowStart);
    // Counts the traces noted so far; due before Wave changes, since a window's trace is
    // drawn from it.
    void CountTraces();

    // Notes a frame drawn; true when the picture should be rendered now: a refresh
    // interval has passed since the last render (or none was made yet), or so many frames
    // have that the counts must be looked at.
    bool FrameDrawn(double now, double refreshInterval);
    // Decays the counts by the time since the last render (none at the first) and writes
    // the picture's indices: 0 where there is no count, else the ramp from RampFirst + 1
    // for the smallest count up to RampLast for the largest, on a log scale.
    void Render(RowTable picture, double now);

    // The ramp index a count shows as, when the largest count is largest.
    static int IndexFor(std::uint32_t count, std::uint32_t largest);

private:
    void Decay(double now);

    std::vector<std::uint32_t> counts_;
    std::vector<CountRow> rows_;
    // Traces noted since they were last counted, by window.
    std::vector<std::uint32_t> tracesOfWindow_;
    std::optional<double> halfLife_ = 1.0;
    std::optional<double> lastRender_;
    std::uint32_t framesSinceRender_ = 0;
};
