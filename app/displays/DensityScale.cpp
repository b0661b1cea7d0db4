#include "DensityScale.h"

#include "NumberText.h"
#include "PictureLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr int Steps = RampSteps - 1; // the ramp's entries above its black bottom

static_assert(RampSteps == 32, "the thresholds are searched in five halvings");

// The histogram's buckets: a count's bit width, then the four bits below its leading one.
constexpr int BitsBelowLeadingOne = 4;
constexpr int BucketsPerOctave = 1 << BitsBelowLeadingOne;
constexpr int Buckets = 33 * BucketsPerOctave;

int BucketOf(std::uint32_t count)
{
    const int width = std::bit_width(count);
    const std::uint64_t leading = (std::uint64_t{count} << (32 - width)) >> (31 - BitsBelowLeadingOne);
    return width * BucketsPerOctave + static_cast<int>(leading & (BucketsPerOctave - 1));
}

// The lowest count of a bucket; for one that no count falls in, the next that some does.
std::uint64_t LowestOf(int bucket)
{
    const int width = bucket / BucketsPerOctave, below = bucket % BucketsPerOctave;
    if (width == 0)
        return 0;
    return std::max<std::uint64_t>(std::uint64_t{1} << (width - 1),
                                   (static_cast<std::uint64_t>(BucketsPerOctave + below) << width) >>
                                       (BitsBelowLeadingOne + 1));
}

} // namespace

const char* ScaleKindName(TDensityScaleKind kind)
{
    switch (kind) {
    case TDensityScaleKind::Linear:
        return "linear";
    case TDensityScaleKind::Gamma:
        return "gamma";
    case TDensityScaleKind::Log:
        break;
    }
    return "log";
}

std::optional<TDensityScaleKind> ScaleKindNamed(std::string_view name)
{
    for (const TDensityScaleKind kind : {TDensityScaleKind::Log, TDensityScaleKind::Linear, TDensityScaleKind::Gamma})
        if (name == ScaleKindName(kind))
            return kind;
    return std::nullopt;
}

bool DecadesValid(double decades)
{
    return decades >= MinDecades && decades <= MaxDecades;
}

std::string DescribeMapping(const TDensityMapping& mapping)
{
    if (mapping.Kind == TDensityScaleKind::Log)
        return "log scale over " + ShortestText(mapping.Decades) + " decades";
    return std::string(ScaleKindName(mapping.Kind)) + " scale";
}

// A count c shows at step 1 + floor((Steps - 1) f(c)), at most Steps, f the share of the
// scale it reaches: log(c / bottom) / log(top / bottom) for the log scale, c / top for the
// linear one and (c / top)^GammaExponent for gamma. So step s begins where f reaches
// (s - 1) / (Steps - 1), and top itself is always the first count at the top step.
TDensityScale::TDensityScale(const TDensityMapping& mapping, std::uint32_t top)
{
    top = std::max(top, 1u);
    steps_.rampFirst = static_cast<std::uint8_t>(RampFirst);
    steps_.background = static_cast<std::uint8_t>(BackgroundIndex);
    const double decades = mapping.Decades;
    for (int s = 1; s <= Steps; ++s) {
        const double share = static_cast<double>(s - 1) / (Steps - 1);
        double from = top;
        switch (mapping.Kind) {
        case TDensityScaleKind::Log:
            from = top * std::pow(10.0, -decades * (1 - share));
            break;
        case TDensityScaleKind::Linear:
            from = top * share;
            break;
        case TDensityScaleKind::Gamma:
            from = top * std::pow(share, 1 / GammaExponent);
            break;
        }
        steps_.at[static_cast<std::size_t>(s)] =
            s == Steps ? top : std::clamp(static_cast<std::uint32_t>(std::min(std::ceil(from), 4294967295.0)), 1u, top);
    }
    steps_.at[0] = 0;
    bottom_ = mapping.Kind == TDensityScaleKind::Log ? top * std::pow(10.0, -decades)
                                                       : static_cast<double>(steps_.at[2] > 1 ? steps_.at[2] - 1 : 1);
}

std::uint32_t TDensityScale::IndexRow(const std::uint32_t* counts, std::uint8_t* indices, int n) const
{
    return IndexByThresholds(counts, indices, static_cast<std::uint32_t>(n), steps_);
}

std::uint32_t TopOfCounts(const std::vector<std::uint32_t>& counts, std::size_t stride)
{
    // Four histograms side by side, so that runs of equal counts do not wait on one
    // another's increments.
    std::vector<std::uint32_t> histogram(4 * Buckets);
    const std::size_t n = counts.size();
    std::uint32_t largest = 0;
    if (stride > 1) {
        std::size_t i = 0;
        for (; i + 3 * stride < n; i += 4 * stride)
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const std::uint32_t count = counts[i + lane * stride];
                ++histogram[lane * Buckets + static_cast<std::size_t>(BucketOf(count))];
                largest = std::max(largest, count);
            }
        for (; i < n; i += stride) {
            ++histogram[static_cast<std::size_t>(BucketOf(counts[i]))];
            largest = std::max(largest, counts[i]);
        }
    }
    std::uint64_t lit = 0;
    for (std::size_t lane = 0; lane < 4; ++lane)
        for (int b = 1; b < Buckets; ++b)
            lit += histogram[lane * Buckets + static_cast<std::size_t>(b)];
    if (lit < MinSampledLit) {
        // Too few lit pixels in the sample to rank them: all of them, the empty ones
        // passed over, which a picture so sparse makes cheap.
        std::fill(histogram.begin(), histogram.end(), 0u);
        largest = 0;
        lit = 0;
        for (const std::uint32_t count : counts)
            if (count != 0) {
                ++histogram[static_cast<std::size_t>(BucketOf(count))];
                largest = std::max(largest, count);
                ++lit;
            }
    }
    if (largest == 0)
        return 0;
    std::array<std::uint64_t, Buckets> merged{};
    for (int b = 1; b < Buckets; ++b)
        for (std::size_t lane = 0; lane < 4; ++lane)
            merged[static_cast<std::size_t>(b)] += histogram[lane * Buckets + static_cast<std::size_t>(b)];
    const auto rank = static_cast<std::uint64_t>(std::ceil(lit * (TopPercentile / 100)));
    std::uint64_t below = 0;
    for (int b = 1; b < Buckets; ++b) {
        const std::uint64_t here = merged[static_cast<std::size_t>(b)];
        if (below + here >= rank && here != 0) {
            const double lowest = static_cast<double>(LowestOf(b));
            const double beyond = b + 1 < Buckets ? static_cast<double>(LowestOf(b + 1)) : 4294967296.0;
            const double at = lowest + (beyond - lowest) * ((static_cast<double>(rank - below) - 0.5) / here);
            return std::clamp(static_cast<std::uint32_t>(std::min(at, 4294967295.0)), 1u, largest);
        }
        below += here;
    }
    return largest;
}
