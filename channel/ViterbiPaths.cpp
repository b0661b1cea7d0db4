#include "ViterbiPaths.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#ifdef PATH_CHOICE_X86
#include <immintrin.h>
#endif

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

// The plain path: the trellis worked on in locals, which the compiler keeps in registers
// for the whole run.
int RunPlain(float* metric, std::uint64_t* survivor, int best, const float* samples, std::size_t count,
             std::int8_t* decided, int depth)
{
    std::array<float, 8> metrics;
    std::array<std::uint64_t, 8> survivors;
    std::memcpy(metrics.data(), metric, sizeof metrics);
    std::memcpy(survivors.data(), survivor, sizeof survivors);
    TTrellis trellis = LoadTrellis(metrics, survivors);
    for (std::size_t i = 0; i < count; ++i) {
        float y, scale;
        Condition(samples[i], y, scale);
        best = AdvanceTrellis(y, scale, trellis);
        if (decided) {
            std::uint64_t path;
            const char* paths = reinterpret_cast<const char*>(trellis.Survivors.data());
            std::memcpy(&path, paths + sizeof path * static_cast<std::size_t>(best), sizeof path);
            decided[i] = NrzOf(path, depth);
        }
    }
    StoreTrellis(trellis, metrics, survivors);
    std::memcpy(metric, metrics.data(), sizeof metrics);
    std::memcpy(survivor, survivors.data(), sizeof survivors);
    return best;
}

#ifdef PATH_CHOICE_X86

// The AVX2 path: the eight metrics in one vector and the survivors in two, with the plain
// path's products, sums and comparisons lane for lane (this file is built without fused
// multiply-adds), so that every metric and every decision, ties included, is the same.
// The lowest metric is found on the two halves exactly as the plain path finds it.
// Eight lanes: low's four, then high's.
__attribute__((target("avx2"), always_inline)) inline __m256 Lanes(TFloat4 low, TFloat4 high)
{
    return _mm256_set_m128(std::bit_cast<__m128>(high), std::bit_cast<__m128>(low));
}

__attribute__((target("avx2"))) int RunAvx2(float* metric, std::uint64_t* survivor, int best,
                                            const float* samples, std::size_t count, std::int8_t* decided, int depth)
{
    const __m256 zero = Lanes(ZeroLow, ZeroHigh), zeroSquared = Lanes(ZeroLowSquared, ZeroHighSquared);
    const __m256 one = Lanes(OneLow, OneHigh), oneSquared = Lanes(OneLowSquared, OneHighSquared);
    // Predecessors: state s comes from s / 2 and s / 2 + 4.
    const __m256i fromZero = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i fromOne = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256i newBits = _mm256_setr_epi64x(0, 1, 0, 1);

    __m256 metrics = _mm256_loadu_ps(metric);
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(survivor));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(survivor + 4));
    TFloat4 lowest = LowestOf(std::bit_cast<TFloat4>(_mm256_castps256_ps128(metrics)),
                              std::bit_cast<TFloat4>(_mm256_extractf128_ps(metrics, 1)));
    for (std::size_t i = 0; i < count; ++i) {
        float y, scale;
        Condition(samples[i], y, scale);
        const __m256 twoY = _mm256_set1_ps(2.0f * y), scales = _mm256_set1_ps(scale);
        const __m256 viaZero =
            _mm256_add_ps(_mm256_permutevar8x32_ps(metrics, fromZero),
                          _mm256_sub_ps(_mm256_mul_ps(zeroSquared, scales), _mm256_mul_ps(zero, twoY)));
        const __m256 viaOne =
            _mm256_add_ps(_mm256_permutevar8x32_ps(metrics, fromOne),
                          _mm256_sub_ps(_mm256_mul_ps(oneSquared, scales), _mm256_mul_ps(one, twoY)));
        // A tie goes to the predecessor whose bit n-3 is 0.
        const __m256 viaOneWins = _mm256_cmp_ps(viaOne, viaZero, _CMP_LT_OQ);
        const __m256 next = _mm256_blendv_ps(viaZero, viaOne, viaOneWins);

        // States 0 to 3 from survivors 0, 0, 1, 1 or 4, 4, 5, 5; states 4 to 7 from 2, 2,
        // 3, 3 or 6, 6, 7, 7.
        const __m256i wins = _mm256_castps_si256(viaOneWins);
        const __m256i winsLow = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(wins));
        const __m256i winsHigh = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(wins, 1));
        const __m256i nextLow = _mm256_blendv_epi8(_mm256_permute4x64_epi64(low, 0x50),
                                                   _mm256_permute4x64_epi64(high, 0x50), winsLow);
        const __m256i nextHigh = _mm256_blendv_epi8(_mm256_permute4x64_epi64(low, 0xfa),
                                                    _mm256_permute4x64_epi64(high, 0xfa), winsHigh);
        low = _mm256_or_si256(_mm256_slli_epi64(nextLow, 1), newBits);
        high = _mm256_or_si256(_mm256_slli_epi64(nextHigh, 1), newBits);

        const __m128 lowestLanes = std::bit_cast<__m128>(lowest);
        metrics = _mm256_sub_ps(next, _mm256_set_m128(lowestLanes, lowestLanes));
        lowest = LowestOf(std::bit_cast<TFloat4>(_mm256_castps256_ps128(metrics)),
                          std::bit_cast<TFloat4>(_mm256_extractf128_ps(metrics, 1)));
        const __m128 newLowest = std::bit_cast<__m128>(lowest);
        const int atLowest =
            _mm256_movemask_ps(_mm256_cmp_ps(metrics, _mm256_set_m128(newLowest, newLowest), _CMP_EQ_OQ));
        best = std::countr_zero(static_cast<unsigned>(atLowest));
        if (decided) {
            // Bit depth of every survivor at once, in the sign bits.
            const int toSign = 63 - depth;
            const int bits = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(low, toSign))) |
                             _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(high, toSign))) << 4;
            decided[i] = static_cast<std::int8_t>((bits >> best & 1) * 2 - 1);
        }
    }
    _mm256_storeu_ps(metric, metrics);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(survivor), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(survivor + 4), high);
    return best;
}

#endif // PATH_CHOICE_X86

constexpr Path<TViterbiPath, TViterbiRun> kPaths[] = {
    {TViterbiPath::Plain, "Plain", &RunPlain, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {TViterbiPath::Avx2, "Avx2", &RunAvx2, ProcessorFeatures::Avx | ProcessorFeatures::Avx2},
#endif
};

PathChoice<TViterbiPath, TViterbiRun>& Paths()
{
    static PathChoice<TViterbiPath, TViterbiRun> paths("Viterbi", kPaths);
    return paths;
}

} // namespace

PathChoice<TViterbiPath, TViterbiRun>& ViterbiPaths()
{
    return Paths();
}

int RunViterbi(float* metric, std::uint64_t* survivor, int best, const float* samples, std::size_t count,
               std::int8_t* decided, int depth)
{
    return Paths().Current().function(metric, survivor, best, samples, count, decided, depth);
}

