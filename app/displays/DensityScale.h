#pragma once

// The density display's scale: which ramp step a count shows at. The top of the ramp is
// anchored at a high percentile of the lit pixels' counts, not at the single busiest
// pixel, so that the picture keeps its look however long it has gathered: a handful of
// pixels where every trace crosses no longer pushes the rest down the ramp. Below the
// top the steps run down on a logarithmic scale over a chosen number of decades, or
// linearly, or on a gamma curve, and every lit pixel shows at least at the ramp's first
// step.

#include "StepIndexPaths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TDensityScaleKind { Log, Linear, Gamma };

struct TDensityMapping {
    TDensityScaleKind Kind = TDensityScaleKind::Log;
    // The log scale's bottom, the ramp's first step, this many decades below the top.
    double Decades = 3;

    bool operator==(const TDensityMapping&) const = default;
};

// The decades the picture menu offers, and the range the snapshot and the settings take.
inline constexpr double DecadesChoices[] = {2, 3, 4, 5};
inline constexpr double MinDecades = 1;
inline constexpr double MaxDecades = 9;
// The share of lit pixels below the top of the ramp, in per cent.
inline constexpr double TopPercentile = 99.5;
// The gamma scale shows a count at the share (count / top)^GammaExponent of the ramp.
inline constexpr double GammaExponent = 1 / 2.2;

// "log", "linear", "gamma": the snapshot's --scale values and the settings' words.
const char* ScaleKindName(TDensityScaleKind kind);
std::optional<TDensityScaleKind> ScaleKindNamed(std::string_view name);
// Whether decades lie from MinDecades to MaxDecades.
bool DecadesValid(double decades);
// e.g. "log scale over 3 decades", "linear scale": for saved pictures' descriptions.
std::string DescribeMapping(const TDensityMapping& mapping);

class TDensityScale {
public:
    // top at least 1: the smallest count shown at the top of the ramp.
    TDensityScale(const TDensityMapping& mapping, std::uint32_t top);

    // BackgroundIndex for 0, else from RampFirst + 1 up to RampLast for top and above.
    int IndexOf(std::uint32_t count) const { return StepIndexOf(count, steps_); }
    // The indices of n counts, by the fastest path this processor runs; returns the
    // largest count.
    std::uint32_t IndexRow(const std::uint32_t* counts, std::uint8_t* indices, int n) const;

    const StepThresholds& Thresholds() const { return steps_; }
    // The count the ramp's first step stands for: counts at or below it show there.
    // For the log scale top / 10^decades, which may be below one unit of count.
    double Bottom() const { return bottom_; }

private:
    StepThresholds steps_;
    double bottom_ = 0;
};

// The count at the TopPercentile-th percentile of the counts above 0 (by rank, the
// smallest count with at least that share of the lit counts at or below it), found to
// within a sixteenth of an octave from a histogram and interpolated within it, at most the
// largest count; 0 when no count is above 0. Of every stride-th count only, from the
// first, when stride is above 1 and that sample holds at least MinSampledLit lit counts;
// of every count otherwise.
std::uint32_t TopOfCounts(const std::vector<std::uint32_t>& counts, std::size_t stride = 1);
// The stride a render takes the top's counts at: a histogram of every count would cost a
// render more than the rest of it together, and a sample of some 29,000 pixels, every
// column in turn since the stride does not divide the picture's width, puts the top
// within a few per cent of the whole picture's.
inline constexpr std::size_t TopSampleStride = 7;
// Enough lit counts that the percentile falls ten counts from the sample's top.
inline constexpr std::uint64_t MinSampledLit = 2000;
