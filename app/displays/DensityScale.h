#pragma once

// The density display's log scale: the ramp step a count shows at, when the counts above
// 0 run from the smallest to the largest. A render looks up every pixel of the picture,
// so beside the plain search of the scale's thresholds there is a quicker table of the
// same answers, which a render uses wherever it is exact.

#include <array>
#include <bit>
#include <cstdint>

class TDensityScale {
public:
    // smallest at least 1 and at most largest.
    TDensityScale(std::uint32_t smallest, std::uint32_t largest);

    // The picture index of count: BackgroundIndex for 0, else the ramp from RampFirst + 1
    // for the smallest count up to RampLast for the largest, found by a search of the
    // thresholds.
    int IndexOf(std::uint32_t count) const;

    // Whether QuickIndexOf gives IndexOf's answer for every count: so when the scale
    // steps at most once within each sixteenth of an octave of counts, as a scale
    // spanning at least a sevenfold range does.
    bool HasQuickIndex() const { return quick_; }
    // IndexOf's answer by a table of buckets, a sixteenth of an octave of counts each,
    // which holds the index of the bucket's lowest count and the count within it where
    // the next index begins.
    int QuickIndexOf(std::uint32_t count) const
    {
        const TBucket& bucket = buckets_[BucketOf(count)];
        return bucket.Index + static_cast<int>(count >= bucket.NextIndexFrom);
    }

    // The indices of count counts, quickly wherever that is exact.
    void IndexRow(const std::uint32_t* counts, std::uint8_t* indices, int count) const;

private:
    static constexpr int BitsBelowLeadingOne = 4;
    static constexpr int BucketsPerOctave = 1 << BitsBelowLeadingOne;
    static constexpr int Buckets = 33 * BucketsPerOctave; // bit widths 0 to 32

    // The count's bit width, and the four bits below its leading one.
    static int BucketOf(std::uint32_t count)
    {
        const int width = std::bit_width(count);
        // The leading one to bit 31, then the bits below it down to bit 0.
        const std::uint64_t leading = (std::uint64_t{count} << (32 - width)) >> (31 - BitsBelowLeadingOne);
        return width * BucketsPerOctave + static_cast<int>(leading & (BucketsPerOctave - 1));
    }

    struct TBucket {
        std::uint64_t NextIndexFrom; // above every count when the index is the same throughout
        int Index;
    };

    // Entry s (1 to the ramp's steps above black) is the smallest count that shows at
    // RampFirst + s or above; entry 0 is 0.
    std::array<std::uint32_t, 32> thresholds_{};
    std::array<TBucket, Buckets> buckets_{};
    bool quick_ = true;
};
