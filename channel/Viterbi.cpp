#include "Viterbi.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// The trellis as two vectors of four metrics (states 0-3 and 4-7) and four vectors of two
// survivors (states 0 and 1, 2 and 3, 4 and 5, 6 and 7). The compiler's generic vectors
// give one branch-free path on every processor (SSE2 on x86-64, NEON on AArch64): a plain
// loop over the states compiles to branches, which the noisy decisions mispredict half
// the time, and costs twice as long.
using TFloat4 = float __attribute__((vector_size(16)));
using TInt4 = std::int32_t __attribute__((vector_size(16)));
using TWord2 = std::uint64_t __attribute__((vector_size(16)));

struct TTrellis {
    TFloat4 Low, High;
    // The lowest of the eight metrics, in every lane.
    TFloat4 Lowest;
    std::array<TWord2, 4> Survivors;
};

// State s (bit 0 the newest) is reached from s / 2 and from s / 2 + 4, which differ only in
// the bit leaving the window, bit n-3. With b = (x + 1) / 2 the branch's level
// (x[n] + x[n-1] - x[n-2] - x[n-3]) / 2 is b[n] + b[n-1] - b[n-2] - b[n-3].
constexpr float Level(int state, int oldestBit)
{
    return static_cast<float>((state & 1) + (state >> 1 & 1) - (state >> 2 & 1) - oldestBit);
}

constexpr TFloat4 Levels(int first, int oldestBit)
{
    return TFloat4{Level(first, oldestBit), Level(first + 1, oldestBit), Level(first + 2, oldestBit),
                   Level(first + 3, oldestBit)};
}

constexpr TFloat4 ZeroLow = Levels(0, 0), ZeroHigh = Levels(4, 0);
constexpr TFloat4 OneLow = Levels(0, 1), OneHigh = Levels(4, 1);
constexpr TFloat4 ZeroLowSquared = ZeroLow * ZeroLow, ZeroHighSquared = ZeroHigh * ZeroHigh;
constexpr TFloat4 OneLowSquared = OneLow * OneLow, OneHighSquared = OneHigh * OneHigh;

// Samples are held to +-100, fifty times the largest level: no channel the program models
// comes near, and it bounds the renormalised metrics (their spread at most three bits' worth
// of branch metrics, their lowest within one bit's worth of 0: 4 * 8 * 100 in all) where a
// float still resolves a thousandth, whatever arrives.
constexpr float SampleLimit = 100.0f;

// A state that cannot be the start: infinite, so it loses every comparison until a real
// path reaches it, three bits later.
constexpr float Excluded = std::numeric_limits<float>::infinity();

// Both lanes from one lane of a survivor pair.
template <int Lane>
TWord2 Spread(TWord2 pair)
{
    return __builtin_shufflevector(pair, pair, Lane, Lane);
}

// The 64-bit masks of two states from their two lanes of a 32-bit mask.
template <int First>
TWord2 WideMask(TInt4 mask)
{
    return std::bit_cast<TWord2>(__builtin_shufflevector(mask, mask, First, First, First + 1, First + 1));
}

TWord2 Select(TWord2 whenSet, TWord2 whenClear, TWord2 mask)
{
    return (whenSet & mask) | (whenClear & ~mask);
}

// The lowest of eight metrics, in every lane.
TFloat4 LowestOf(TFloat4 low, TFloat4 high)
{
    TFloat4 lowest = low < high ? low : high;
    const TFloat4 halvesSwapped = __builtin_shufflevector(lowest, lowest, 2, 3, 0, 1);
    lowest = halvesSwapped < lowest ? halvesSwapped : lowest;
    const TFloat4 neighboursSwapped = __builtin_shufflevector(lowest, lowest, 1, 0, 3, 2);
    return neighboursSwapped < lowest ? neighboursSwapped : lowest;
}

// The first of the eight states whose metric is lowest.
int FirstAt(TFloat4 lowest, TFloat4 low, TFloat4 high)
{
    const TInt4 atLowest = ((low == lowest) & TInt4{1, 2, 4, 8}) | ((high == lowest) & TInt4{16, 32, 64, 128});
    const TInt4 halves = atLowest | __builtin_shufflevector(atLowest, atLowest, 2, 3, 0, 1);
    const TInt4 all = halves | __builtin_shufflevector(halves, halves, 1, 0, 3, 2);
    return std::countr_zero(static_cast<unsigned>(all[0]));
}

// One add-compare-select over the 16 branches; returns the best state. The squared
// distance (y - level)^2 is y^2 - 2 y level + level^2, and y^2 is the same on every branch,
// so it is left out. scale is 1, or 0 for an erasure (with y 0), when every branch costs
// the same.
inline int AdvanceTrellis(float y, float scale, TTrellis& trellis)
{
    const float twoY = 2.0f * y;
    const TFloat4 low = trellis.Low, high = trellis.High;
    const TFloat4 viaZeroLow =
        __builtin_shufflevector(low, low, 0, 0, 1, 1) + (ZeroLowSquared * scale - ZeroLow * twoY);
    const TFloat4 viaZeroHigh =
        __builtin_shufflevector(low, low, 2, 2, 3, 3) + (ZeroHighSquared * scale - ZeroHigh * twoY);
    const TFloat4 viaOneLow =
        __builtin_shufflevector(high, high, 0, 0, 1, 1) + (OneLowSquared * scale - OneLow * twoY);
    const TFloat4 viaOneHigh =
        __builtin_shufflevector(high, high, 2, 2, 3, 3) + (OneHighSquared * scale - OneHigh * twoY);
    // A tie goes to the predecessor whose bit n-3 is 0.
    const TInt4 oneLow = viaOneLow < viaZeroLow;
    const TInt4 oneHigh = viaOneHigh < viaZeroHigh;
    const TFloat4 nextLow = oneLow ? viaOneLow : viaZeroLow;
    const TFloat4 nextHigh = oneHigh ? viaOneHigh : viaZeroHigh;

    // States 2k and 2k + 1 come from survivor k or k + 4; the survivor moves up a place and
    // takes the new bit, which is the state's bit 0.
    const std::array<TWord2, 4>& from = trellis.Survivors;
    const TWord2 newBits = {0, 1};
    trellis.Survivors = {
        Select(Spread<0>(from[2]), Spread<0>(from[0]), WideMask<0>(oneLow)) << 1 | newBits,
        Select(Spread<1>(from[2]), Spread<1>(from[0]), WideMask<2>(oneLow)) << 1 | newBits,
        Select(Spread<0>(from[3]), Spread<0>(from[1]), WideMask<0>(oneHigh)) << 1 | newBits,
        Select(Spread<1>(from[3]), Spread<1>(from[1]), WideMask<2>(oneHigh)) << 1 | newBits,
    };

    // The lowest of the metrics the bit started from is subtracted, so that the lowest new
    // metric is how far the best path moved in one bit, and the metrics stay within the
    // spread above however long the stream. Subtracting the new lowest instead would hold
    // every bit up until the eight new metrics had been compared; this one was found while
    // the add-compare-select ran.
    trellis.Low = nextLow - trellis.Lowest;
    trellis.High = nextHigh - trellis.Lowest;
    trellis.Lowest = LowestOf(trellis.Low, trellis.High);
    // The first state with the lowest metric gives the decisions.
    return FirstAt(trellis.Lowest, trellis.Low, trellis.High);
}

// A sample that is not a number carries no information (an erasure): every branch then
// costs the same. Others are held to the limit.
inline void Condition(float sample, float& y, float& scale)
{
    const bool usable = std::isfinite(sample);
    const float held = sample < -SampleLimit ? -SampleLimit : (sample > SampleLimit ? SampleLimit : sample);
    y = usable ? held : 0.0f;
    scale = usable ? 1.0f : 0.0f;
}

TTrellis LoadTrellis(const std::array<float, 8>& metric, const std::array<std::uint64_t, 8>& survivor)
{
    TTrellis trellis;
    std::memcpy(&trellis.Low, metric.data(), sizeof trellis.Low);
    std::memcpy(&trellis.High, metric.data() + 4, sizeof trellis.High);
    trellis.Lowest = LowestOf(trellis.Low, trellis.High);
    std::memcpy(trellis.Survivors.data(), survivor.data(), sizeof trellis.Survivors);
    return trellis;
}

void StoreTrellis(const TTrellis& trellis, std::array<float, 8>& metric, std::array<std::uint64_t, 8>& survivor)
{
    std::memcpy(metric.data(), &trellis.Low, sizeof trellis.Low);
    std::memcpy(metric.data() + 4, &trellis.High, sizeof trellis.High);
    std::memcpy(survivor.data(), trellis.Survivors.data(), sizeof trellis.Survivors);
}

inline std::int8_t NrzOf(std::uint64_t path, int back)
{
    return static_cast<std::int8_t>(static_cast<int>(path >> back & 1) * 2 - 1);
}

} // namespace

void TViterbiDetector::Reset()
{
    Metric.fill(0.0f);
    Survivor.fill(0);
    Taken = 0;
    Best = 0;
}

void TViterbiDetector::ResetKnowing(int previous1, int previous2, int previous3)
{
    const auto bit = [](int x) { return x > 0 ? 1 : 0; };
    const int known = bit(previous1) | bit(previous2) << 1 | bit(previous3) << 2;
    Metric.fill(Excluded);
    Metric[static_cast<std::size_t>(known)] = 0.0f;
    // The start's bits sit in the survivors like decided ones but are never given out: only
    // the bits of samples taken are.
    Survivor.fill(static_cast<std::uint64_t>(known));
    Taken = 0;
    Best = known;
}

std::optional<int> TViterbiDetector::Push(float sample)
{
    TTrellis trellis = LoadTrellis(Metric, Survivor);
    float y, scale;
    Condition(sample, y, scale);
    Best = AdvanceTrellis(y, scale, trellis);
    StoreTrellis(trellis, Metric, Survivor);
    if (Taken <= Depth && ++Taken <= Depth)
        return std::nullopt;
    return NrzOf(Survivor[static_cast<std::size_t>(Best)], Depth);
}

std::size_t TViterbiDetector::Push(std::span<const float> samples, std::span<std::int8_t> decided)
{
    if (decided.size() < samples.size())
        throw std::invalid_argument("TViterbiDetector::Push: no room for the decisions");
    // The trellis is worked on in locals, which the compiler keeps in registers for the
    // whole run.
    TTrellis trellis = LoadTrellis(Metric, Survivor);
    int best = Best;
    const auto advance = [&](float sample) {
        float y, scale;
        Condition(sample, y, scale);
        best = AdvanceTrellis(y, scale, trellis);
    };
    const auto decision = [&] {
        std::uint64_t path;
        const char* survivors = reinterpret_cast<const char*>(trellis.Survivors.data());
        std::memcpy(&path, survivors + sizeof path * static_cast<std::size_t>(best), sizeof path);
        return NrzOf(path, Depth);
    };
    std::size_t taken = 0, written = 0;
    // The first Depth samples of a stream give no decision yet.
    for (; taken < samples.size() && Taken <= Depth; ++taken) {
        advance(samples[taken]);
        if (++Taken > Depth)
            decided[written++] = decision();
    }
    for (; taken < samples.size(); ++taken) {
        advance(samples[taken]);
        decided[written++] = decision();
    }
    StoreTrellis(trellis, Metric, Survivor);
    Best = best;
    return written;
}

std::size_t TViterbiDetector::Flush(std::span<std::int8_t> decided)
{
    if (decided.size() < static_cast<std::size_t>(Depth))
        throw std::invalid_argument("TViterbiDetector::Flush: no room for the decisions");
    const int held = Taken <= Depth ? Taken : Depth;
    for (int back = held - 1, i = 0; back >= 0; --back, ++i)
        decided[static_cast<std::size_t>(i)] = NrzOf(Survivor[static_cast<std::size_t>(Best)], back);
    Reset();
    return static_cast<std::size_t>(held);
}
