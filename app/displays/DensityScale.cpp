#include "DensityScale.h"

#include "PictureLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Steps = RampSteps - 1; // the ramp's entries above its black bottom

static_assert(RampSteps == 32, "the search halves the thresholds five times");

} // namespace

// A count c shows at step 1 + floor((Steps - 1) ln(c / smallest) / ln(largest /
// smallest)): the scale is anchored at the smallest count shown, one step above black,
// and reaches the top of the ramp at the largest, so the rarest paths are dim and the
// commonest bright whatever the counts are. Counts all alike show at the top.
TDensityScale::TDensityScale(std::uint32_t smallest, std::uint32_t largest)
{
    const double range = std::log(static_cast<double>(largest) / smallest);
    thresholds_[1] = smallest;
    for (int s = 2; s <= Steps; ++s) {
        const double above = smallest * std::exp((s - 1) * range / (Steps - 1));
        thresholds_[s] = std::min(largest, static_cast<std::uint32_t>(std::ceil(above)));
    }
    if (largest == smallest)
        thresholds_.fill(smallest);
    thresholds_[0] = 0;

    // Each bucket from its lowest count to its highest; the index changes only at a
    // threshold, so the first threshold above the lowest count that changes it is where
    // the bucket's second index begins.
    constexpr std::uint64_t AboveEveryCount = std::uint64_t{1} << 32;
    for (int width = 0; width <= 32; ++width)
        for (int below = 0; below < BucketsPerOctave; ++below) {
            const std::uint64_t lowest =
                (static_cast<std::uint64_t>(BucketsPerOctave + below) << width) >> (BitsBelowLeadingOne + 1);
            if (BucketOf(static_cast<std::uint32_t>(lowest)) != width * BucketsPerOctave + below)
                continue; // a narrow count's bucket that no count falls in
            const int spread = width - BitsBelowLeadingOne - 1; // counts a bucket holds, as a power of 2
            const std::uint64_t highest = spread > 0 ? lowest + (std::uint64_t{1} << spread) - 1 : lowest;
            TBucket& bucket = buckets_[static_cast<std::size_t>(width * BucketsPerOctave + below)];
            bucket.Index = IndexOf(static_cast<std::uint32_t>(lowest));
            bucket.NextIndexFrom = AboveEveryCount;
            for (const std::uint32_t threshold : thresholds_)
                if (threshold > lowest && threshold <= highest && IndexOf(threshold) != bucket.Index) {
                    bucket.NextIndexFrom = threshold;
                    break;
                }
            if (IndexOf(static_cast<std::uint32_t>(highest)) > bucket.Index + 1)
                quick_ = false;
        }
}

int TDensityScale::IndexOf(std::uint32_t count) const
{
    if (count == 0)
        return BackgroundIndex;
    // The number of thresholds above the first that count reaches, in five halvings.
    int step = 0;
    for (int half = 16; half > 0; half /= 2)
        if (count >= thresholds_[static_cast<std::size_t>(step + half)])
            step += half;
    return RampFirst + std::max(1, step);
}

void TDensityScale::IndexRow(const std::uint32_t* counts, std::uint8_t* indices, int count) const
{
    if (quick_) {
        for (int x = 0; x < count; ++x)
            indices[x] = static_cast<std::uint8_t>(QuickIndexOf(counts[x]));
    } else {
        for (int x = 0; x < count; ++x)
            indices[x] = static_cast<std::uint8_t>(IndexOf(counts[x]));
    }
}
