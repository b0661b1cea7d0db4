#pragma once

// The density display's counts: every trace adds a hit to each pixel it covers, the hits
// decay with a half-life, and a render writes them into the picture on the persistence
// ramp, on the scale of DensityScale.h.

#include "DensityScale.h"
#include "RowTable.h"

#include <cstdint>
#include <optional>
#include <vector>

class TDensityCounts {
public:
    // What one hit adds to a count while the clock has not moved. Counts keep eight bits
    // below a whole hit, so that a lone trace fades out over a few half-lives instead of
    // vanishing at the first step down.
    static constexpr std::uint32_t HitUnit = 256;
    // The counts do not fade one by one: a new hit weighs more instead, HitUnit times
    // 2^(t / half-life), t the time the clock has run since the weight was last HitUnit.
    // Once the weight reaches twice HitUnit, every count is halved (to the nearest unit,
    // ties to even, so as often up as down) and the weight back to HitUnit. A count is so
    // rounded once per half-life, not once per render, and fades as its half-life says
    // however often the picture is rendered; a render that halves nothing touches no count
    // but to show it.
    //
    // A render that finds a count above HalvingThreshold halves them all; the picture stays
    // as it was, its scale being relative to the counts' own percentile. Between two renders a count
    // gains at most the weight, under 2^9, a trace, and a render comes at least every
    // MaxFramesBetweenRenders frames of TracesPerFrame traces (the display's pacing sees to
    // it), so no count passes
    // 3 * 2^30 + 2^16 * 15 * 2^9 < 2^32: the counts cannot overflow at any rate of traces,
    // whatever the persistence.
    static constexpr std::uint32_t HalvingThreshold = 3u << 30;
    static constexpr std::uint32_t MaxFramesBetweenRenders = 1u << 16;

    TDensityCounts();

    // The counts' half-life in seconds, above 0; empty: they never fade. Anything else
    // throws std::invalid_argument and changes nothing.
    void SetPersistence(std::optional<double> halfLife);
    static void CheckPersistence(std::optional<double> halfLife);
    std::optional<double> Persistence() const { return halfLife_; }

    // How counts map to the ramp from the next render on.
    void SetMapping(const TDensityMapping& mapping) { mapping_ = mapping; }
    const TDensityMapping& Mapping() const { return mapping_; }

    // What the ramp's ends stood for at the last render, in hits: the smallest count shown
    // at its top step, the count its first step stands for (counts at or below it show
    // there) and the busiest pixel's count. Empty when nothing was lit.
    struct TScaleReading {
        double TopHits;
        double BottomHits;
        double BusiestHits;
    };
    std::optional<TScaleReading> LastScale() const { return lastScale_; }

    // The counts' row table, row 0 at the bottom of the picture, for CountLine; a hit adds
    // the weight of the last render there, HitUnit until the clock has moved.
    CountTable Rows() { return rows_.data(); }
    // The count of pixel (x, y) at the last render, HitUnit a hit, to the nearest unit.
    std::uint32_t Count(int x, int y) const;
    // No hits anywhere, and no time faded.
    void Clear();

    // Notes a trace of the window of a waveform starting at sample windowStart (of
    // FirstWindowStart, FirstWindowStart + 10, ...). A frame only notes its traces: their
    // hits are counted at the next render, all the traces of one window at once, which is
    // what makes a frame cheap whatever the rate.
    void AddTrace(int windowStart);
    // Counts the traces noted so far, windows of waveform.
    void CountTraces(const float* waveform);
    // Counts a trace of a window of samples at once: a stream's, whose windows come once.
    void CountTraceNow(const float* samples);

    // Fades the counts by fadeSeconds (none when it is not above 0), counts the traces
    // noted since the last render, windows of waveform (which may be null when none
    // were noted), at full strength, and writes the picture's indices: 0 where there is
    // no count, else the ramp on the mapping's scale, its top at the TopPercentile-th
    // percentile of the counts above 0 (TopOfCounts).
    void Render(RowTable picture, double fadeSeconds, const float* waveform);

private:
    void Fade(double seconds);
    void HalveCounts(int times);

    std::vector<std::uint32_t> counts_;
    std::vector<CountRow> rows_;
    // Traces noted since they were last counted, by window.
    std::vector<std::uint32_t> tracesOfWindow_;
    std::optional<double> halfLife_ = 1.0;
    // The half-lives the clock has run since the weight of a hit was last HitUnit, under
    // 1, and that weight, HitUnit * 2^halfLives_.
    double halfLives_ = 0;
    double hitWeight_ = HitUnit;
    TDensityMapping mapping_;
    std::optional<TScaleReading> lastScale_;
};
